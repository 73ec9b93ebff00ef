// Every test program of this folder writes its traces into a fresh temporary
// folder, never into the user's documents.
#include <cstdlib>
#include <string>

namespace {

struct TraceFolderInTemp {
    TraceFolderInTemp() {
        char pattern[] = "/tmp/zarvik_motion_link_XXXXXX";
        if (const char* dir = ::mkdtemp(pattern)) ::setenv("XDG_DOCUMENTS_DIR", dir, 1);
    }
};

const TraceFolderInTemp traceFolderInTemp;

}  // namespace
