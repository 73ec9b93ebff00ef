/*
 * Reads the element sets and the reference passes from the fixtures folder afresh at each call, so
 * tests share no state and may alter what they get.
 */
#include "pass_test_support.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace zarvik::pass_test {

TElemSat FixtureElements(const std::string& name) {
    std::ifstream in(Fixture("pass_elements.tle"));
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    // A set is a name line and two element lines. An incomplete group at the end is ignored, and a
    // file that can't be opened gives no lines and so ends in the throw.
    for (std::size_t i = 0; i + 2 < lines.size(); i += 3) {
        if (lines[i] != name) continue;
        TElemSat elem;
        ConvertTLEToElemSat(Three_line{lines[i], lines[i + 1], lines[i + 2]}, elem, 0.0);
        return elem;
    }
    throw std::runtime_error("no element set " + name);
}

std::vector<GoldenPass> GoldenPasses() {
    std::ifstream in(Fixture("pass_golden.csv"));
    std::vector<GoldenPass> passes;
    std::string line;
    std::getline(in, line);  // header
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        GoldenPass p;
        std::string cell;
        std::getline(fields, p.satellite, ',');
        // Cells are matched by position, so this order must stay that of the file's columns.
        double* numbers[] = {&p.riseJd, &p.maxJd, &p.setJd, &p.maxElevationDeg, &p.riseRate, &p.setRate, &p.maxSpeed};
        for (double* n : numbers) {
            std::getline(fields, cell, ',');
            *n = std::stod(cell);
        }
        passes.push_back(p);
    }
    return passes;
}

}  // namespace zarvik::pass_test
