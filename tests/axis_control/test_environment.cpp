// The test program of this folder writes its logs and traces into a fresh
// temporary folder, never into the user's documents.
#include <cstdlib>

namespace {

struct LogFolderInTemp {
    LogFolderInTemp() {
        char pattern[] = "/tmp/zarvik_axis_control_XXXXXX";
        if (const char* dir = ::mkdtemp(pattern)) ::setenv("XDG_DOCUMENTS_DIR", dir, 1);
    }
};

const LogFolderInTemp logFolderInTemp;

}  // namespace
