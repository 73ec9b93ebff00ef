#pragma once
// SourcePath: the path of a test's own source file, from its __FILE__.
//
// A compiler cache that shares objects between checkouts (ccache's base_dir)
// hands the compiler paths relative to the build folder, its working folder,
// and __FILE__ is then relative too; such a path is taken from the build
// folder, so fixtures beside a test are found either way.
#include <filesystem>

#include "zarvik_build_folder.h"

namespace zarvik_test {

inline std::filesystem::path SourcePath(const char* file)
{
    const std::filesystem::path path(file);
    if (path.is_absolute()) return path;
    return (std::filesystem::path(ZARVIK_BUILD_FOLDER) / path).lexically_normal();
}

}  // namespace zarvik_test
