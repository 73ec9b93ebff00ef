/*
 * Moves each selected axis controller to its new address in two phases. The first opens a
 * temporary link at the old address, writes the new one and resets the device; the second, after
 * the user has been asked for a power cycle, pings the new address. Failures of the first phase
 * are thrown, while results of the second are only shown to the user. TChangerIPAddress::Valid is
 * not read here, so callers must validate the choice beforehand.
 */
#include "motion_link/network_setup/controller_ip_change.h"

#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <thread>

#include "foundations/helpers/printf_text.h"
#include "motion_link/pmd_ether.h"
#include "platform/ui_text.h"
#include "platform/user_prompt.h"

namespace zarvik {
namespace {

// The dialog's texts in the interface language (printf formats stay formats).
std::string text(const char* french) { return platform::uiText("zarvik::TFormIPchanger", french); }

std::string axisLabel(int axisNumber) {
    return axisNumber == 1 ? text(QT_TRANSLATE_NOOP("zarvik::TFormIPchanger", "axe 1 (Alpha/Azimutal)"))
                           : text(QT_TRANSLATE_NOOP("zarvik::TFormIPchanger", "axe 2 (Delta/Elevation)"));
}

}  // namespace

// The failure text is held back until the link is closed, so that a refused address and a failed
// reset both release the handle before the throw.
void ChangeAxisControllerIP(const TIPAddress_X& axis, int axisNumber) {
    if (!axis.ChangeAxis) return;
    const std::string name = axisLabel(axisNumber);
    PMDAxisHandle handle;
    std::string message;
    if (PMDSetupAxisInterface_Ether(handle, 0, axis.IPBefore, message, name) != 0) {
        // The fallback text is fetched from the handle, so this must come before the handle is
        // freed.
        const std::string linkMessage = message.empty() ? PMDLastMessage(handle) : message;
        PMDFreeAxisInterface(handle);
        throw std::runtime_error(PrintfText(text(QT_TRANSLATE_NOOP("zarvik::TFormIPchanger", "Erreur %s, ouverture impossible : %s")).c_str(), name.c_str(), linkMessage.c_str()));
    }
    // Looked up under the old address, the one the ARP table may know. It serves only the final
    // message and may be empty.
    const std::string mac = GetMACAddress(axis.IPBefore);
    std::string failure;
    bool changed = false;
    // Up to three tries, ending at the first that returns 0. The reset below is sent only after
    // such a success.
    for (int attempt = 0; attempt < 3 && !changed; ++attempt) changed = PMDEther_SetIPAddress(handle, axis.IpAfter32) == 0;
    if (!changed) {
        failure = PrintfText(text(QT_TRANSLATE_NOOP("zarvik::TFormIPchanger", "Le changement d'addresse de %s a échoué !")).c_str(), name.c_str());
    } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        if (PMDEther_ResetDevice(handle) != 0) failure = PrintfText(text(QT_TRANSLATE_NOOP("zarvik::TFormIPchanger", "Le reset de l'axe %s a echoué !")).c_str(), name.c_str());
    }
    PMDCloseAxisInterface_Ether(handle);
    if (!failure.empty()) throw std::runtime_error(failure);
    // Shows the text IpAfter, whereas the device was sent IpAfter32; NewControllerAddressProblem
    // refuses a choice where the two differ.
    platform::showMessageOnMainThread(PrintfText(text(QT_TRANSLATE_NOOP("zarvik::TFormIPchanger", "Le contrôleur (%s  %s) a changé d'addresse IP de %s vers %s !")).c_str(),
                                             mac.c_str(), name.c_str(), axis.IPBefore.c_str(),
                                             axis.IpAfter.c_str()));
}

void VerifyAxisControllerIP(const TChangerIPAddress& choice, const TIPAddress_X& axis, int axisNumber,
                            const PingOnce& pingOnce) {
    if (!axis.ChangeAxis) return;
    // Without a common subnet no ping is sent, and the user is asked to change the PC's address
    // instead.
    if (!IsPCOnControllerSubnet(choice, axis)) {
        platform::showMessageOnMainThread(
            PrintfText(text(QT_TRANSLATE_NOOP("zarvik::TFormIPchanger", "La vérification ne pourra pas s'effectuer car l'adresse IP du PC est %s, et celle du contrôleur "
                   "d'axe n°%d est %s ! SVP changez l'addresse IP du PC !")).c_str(),
                   choice.IP_PC.c_str(), axisNumber, axis.IpAfter.c_str()));
        return;
    }
    TPingResult result;
    PingHost(axis.IpAfter, 2, 54, result, pingOnce);
    // One answer out of the two pings is enough to confirm the address.
    if (result.PacketsReceived <= 0)
        platform::showMessageOnMainThread(PrintfText(text(QT_TRANSLATE_NOOP("zarvik::TFormIPchanger", "Pas de réponse du contrôleur d'axe n°%d à l'adresse %s !")).c_str(), axisNumber,
                                                 axis.IpAfter.c_str()));
    else
        platform::showMessageOnMainThread(PrintfText(text(QT_TRANSLATE_NOOP("zarvik::TFormIPchanger", "Ok, le contrôleur d'axe n°%d a été vérifié avec succés sur %s !")).c_str(),
                                                 axisNumber, axis.IpAfter.c_str()));
}

// A throw for axis 2 comes after axis 1 has been handled, and nothing is rolled back.
void ChangeControllersIP(const TChangerIPAddress& choice, const PingOnce& pingOnce) {
    ChangeAxisControllerIP(choice.Axis1, 1);
    ChangeAxisControllerIP(choice.Axis2, 2);
    if (choice.Axis1.ChangeAxis || choice.Axis2.ChangeAxis)
        platform::showMessageOnMainThread(text(QT_TRANSLATE_NOOP(
            "zarvik::TFormIPchanger",
            "Un cycle ON/OFF doit être effectué sur le contrôleur pour que cette modification soit prise en compte, "
            "SVP faites le maintenant, puis cliquer \"OK\" !")));
    VerifyAxisControllerIP(choice, choice.Axis1, 1, pingOnce);
    VerifyAxisControllerIP(choice, choice.Axis2, 2, pingOnce);
}

}  // namespace zarvik
