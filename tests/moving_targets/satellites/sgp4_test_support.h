#pragma once
// Element sets for the propagator tests, read from TLE lines.
#include "tests/support/source_path.h"
#include <filesystem>
#include <string>

#include "moving_targets/satellites/tle_elements.h"

namespace zarvik::sgp4_test {

inline std::string Fixture(const char* name) {
    return (zarvik_test::SourcePath(__FILE__).parent_path() / "fixtures" / name).string();
}

// A record as the element store holds it (iflag set), from a name line and
// the two element lines (columns beyond 69 ignored).
TElemSat ElementsOf(const std::string& name, const std::string& line1, const std::string& line2);

}  // namespace zarvik::sgp4_test
