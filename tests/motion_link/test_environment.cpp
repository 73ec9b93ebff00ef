// Every test program of this folder writes its traces into a fresh temporary
// folder, never into the user's documents, and removes it when it ends.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

struct TraceFolderInTemp {
    std::string dir;
    TraceFolderInTemp() {
        char pattern[] = "/tmp/zarvik_motion_link_XXXXXX";
        if (const char* d = ::mkdtemp(pattern)) {
            dir = d;
            ::setenv("XDG_DOCUMENTS_DIR", d, 1);
        }
    }
    ~TraceFolderInTemp() {
        std::error_code ignored;
        if (!dir.empty()) std::filesystem::remove_all(dir, ignored);
    }
};

const TraceFolderInTemp traceFolderInTemp;

}  // namespace
