#pragma once
// The controller network dialog's side of the network set-up, in plain texts:
// the address panels and the network utilities each name an IPv4 type of
// their own, so the two meet only here.
#include <functional>
#include <string>
#include <vector>

namespace zarvik {

// One active adapter: its description, first address and first subnet mask
// ("0.0.0.0" when it has none).
struct TIPChangerAdapter {
    std::string Description;
    std::string Address;
    std::string Mask;
};
using TIPChangerAdapterSource = std::function<std::vector<TIPChangerAdapter>()>;
// The PC's active adapters (GetNetworkAdapters).
std::vector<TIPChangerAdapter> SystemIPChangerAdapters();

// What the dialog's panels hold; index 0 is axis 1.
struct TIPChangerTexts {
    std::string PC, Mask;
    bool Change[2] = {false, false};
    std::string Before[2], After[2];
};

// The OK check: the subnet checks and the new-address checks of the network
// set-up, with their messages. True when the choices are valid.
bool ValidateIPChangerTexts(const TIPChangerTexts& texts);
// The re-addressing procedure (ChangeControllersIP) on these choices; raises
// its errors.
void ChangeControllersIPFromTexts(const TIPChangerTexts& texts);

}  // namespace zarvik
