#include "registration_tool/register_tool.h"

#include <cstdio>
#include <exception>
#include <memory>

#include "ascom_server/class_factories.h"
#include "ascom_server/type_library.h"
#include "foundations/logs/log_folder.h"
#include "foundations/settings/hardware_settings.h"
#include "platform/user_prompt.h"

namespace zarvik::regtool {
namespace {

// No window: messages go to standard error, questions are answered No.
class StandardErrorPrompt final : public platform::UserPrompt {
public:
    bool askYesNo(const std::string& text) override {
        std::fprintf(stderr, "%s\n", text.c_str());
        return false;
    }
    void showMessage(const std::string& text, platform::MessageKind) override {
        std::fprintf(stderr, "%s\n", text.c_str());
    }
};

std::string FolderOf(const std::string& file) {
    const auto slash = file.find_last_of('/');
    return slash == std::string::npos ? std::string("./") : file.substr(0, slash + 1);
}

}  // namespace

std::string RegistrationFailureText(const std::string& cause) {
    return "A échoué d'enregistrer l'objet COM dans la base de registres : [" + cause + "]";
}

bool RegisterComServerAndAscomDriver(const std::string& folder) {
    // Kept whole as one text value: blanks and quotes in the folder survive.
    const std::string target = folder + ControlProgramFileName;
    ascom::TComServer& server = ascom::ComServer();
    try {
        for (const ascom::ClassInfo& info : ascom::Classes()) {
            const auto cls = static_cast<ascom::ClassIndex>(&info - ascom::Classes().data());
            // Freed on every path, also when a step raises.
            auto factory = std::make_unique<ascom::TAutoObjectRegister>(server, cls, nullptr);
            factory->SoftwarepathName = target;
            factory->UpdateRegistry(true);
            if (cls == ascom::ClassIndex::Telescope)
                factory->Register_ASCOM(std::string(ascom::AscomDeviceType), std::string(info.ProgId),
                                        std::string(ascom::AscomDriverDescription));
            factory->FixEXENAME(std::string(info.Guid), target);
        }
    } catch (const std::exception& e) {
        platform::userPrompt().showMessage(RegistrationFailureText(e.what()));
        return false;
    }
    return true;
}

int RegisterToolMain(const std::string& ownProgramFile) {
    StandardErrorPrompt prompt;
    platform::setUserPrompt(&prompt);
    // The settings unit's start: the log folder and both axes' records.
    InitLogFolder();
    LoadAxisHardwareSettingsAtStartup();

    ascom::TComServer& server = ascom::ComServer();
    server.UIInteractive = false;
    // The standard registration names the registering program; each class's
    // local server is then made the control program.
    server.ServerFileName = ownProgramFile;
    const bool registered = RegisterComServerAndAscomDriver(FolderOf(ownProgramFile));

    // The settings unit's end: a running control program may have saved newer
    // axis values since the start, so only the missing ones are written.
    SaveMissingAxisHardwareSettingsAtExit();
    platform::setUserPrompt(nullptr);
    return registered ? 0 : 1;
}

}  // namespace zarvik::regtool
