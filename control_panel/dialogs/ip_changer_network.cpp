/*
 * Turns the dialog's address texts into the record the network set-up works on, then hands it to
 * the check or to the re-addressing. Each call builds its own record through ChoiceOf, so the
 * result of a check is not carried over to the change; the caller has to check first.
 */
#include "control_panel/dialogs/ip_changer_network.h"

#include "motion_link/network_setup/controller_ip_change.h"
#include "motion_link/network_setup/network_utils.h"

namespace zarvik {

namespace {

TChangerIPAddress ChoiceOf(const TIPChangerTexts& t) {
    TChangerIPAddress c;
    c.IP_PC = t.PC;
    // A text that does not parse becomes a default Tip_32, while the text itself is kept beside
    // it. The same holds for the mask and the axis addresses.
    c.IP_PC32 = ParseIPv4(t.PC).value_or(Tip_32{});
    c.Mask_PC = t.Mask;
    c.Mask_PC32 = ParseIPv4(t.Mask).value_or(Tip_32{});
    TIPAddress_X* axes[2] = {&c.Axis1, &c.Axis2};
    for (int n = 0; n < 2; ++n) {
        TIPAddress_X& a = *axes[n];
        a.ChangeAxis = t.Change[n];
        a.IPBefore = t.Before[n];
        a.IpAfter = t.After[n];
        a.IPBefore32 = ParseIPv4(a.IPBefore).value_or(Tip_32{});
        a.IpAfter32 = ParseIPv4(a.IpAfter).value_or(Tip_32{});
    }
    return c;
}

}  // namespace

std::vector<TIPChangerAdapter> SystemIPChangerAdapters() {
    TInfoNetWorkA adapters;
    GetNetworkAdapters(adapters);
    std::vector<TIPChangerAdapter> out;
    for (const TInfoNetWork& a : adapters)
        out.push_back({a.Description, a.AddrIPs.empty() ? "0.0.0.0" : a.AddrIPs.front(),
                       a.SubNets.empty() ? "0.0.0.0" : a.SubNets.front()});
    return out;
}

bool ValidateIPChangerTexts(const TIPChangerTexts& texts) {
    TChangerIPAddress c = ChoiceOf(texts);
    ValidateChangerIPAddress(c);
    return c.Valid;
}

void ChangeControllersIPFromTexts(const TIPChangerTexts& texts) { ChangeControllersIP(ChoiceOf(texts)); }

}  // namespace zarvik
