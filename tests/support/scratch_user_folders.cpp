// Every test program runs with its own empty documents and configuration
// folders, so no test ever writes logs, traces or settings into the user's
// real ones. The folder is removed when the program ends.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

class ScratchUserFolders {
public:
    ScratchUserFolders() {
        char pattern[] = "/tmp/zarvik_tests_XXXXXX";
        if (const char* dir = ::mkdtemp(pattern)) {
            root_ = dir;
            const auto docs = root_ / "documents", config = root_ / "config";
            std::error_code ec;
            std::filesystem::create_directories(docs, ec);
            std::filesystem::create_directories(config, ec);
            ::setenv("XDG_DOCUMENTS_DIR", docs.c_str(), 1);
            ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
            ::unsetenv("ZARVIK_SETTINGS_DB");
        }
    }
    ~ScratchUserFolders() {
        std::error_code ec;
        if (!root_.empty()) std::filesystem::remove_all(root_, ec);
    }

private:
    std::filesystem::path root_;
};

const ScratchUserFolders scratchUserFolders;

}  // namespace
