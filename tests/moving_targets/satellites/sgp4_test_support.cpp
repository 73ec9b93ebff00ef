/*
 * Builds one element record from a name and two element lines, keeping columns 1 to 69.
 */
#include "sgp4_test_support.h"

namespace zarvik::sgp4_test {

TElemSat ElementsOf(const std::string& name, const std::string& line1, const std::string& line2) {
    TElemSat elem;
    ConvertTLEToElemSat(Three_line{name, line1.substr(0, 69), line2.substr(0, 69)}, elem, 0.0);
    return elem;
}

}  // namespace zarvik::sgp4_test
