// Hand-written catalogue lines for the minor-body tests, built column by
// column (1-based columns as the Minor Planet Center's formats give them).
#pragma once

#include <string>

namespace zarvik::minor_test {

class FixedColumns {
public:
    explicit FixedColumns(std::size_t width) : line_(width, ' ') {}
    // Writes text from column first on.
    FixedColumns& Put(std::size_t first, const std::string& text) {
        line_.replace(first - 1, text.size(), text);
        return *this;
    }
    // Right-aligned so that the text ends in column last.
    FixedColumns& PutRight(std::size_t last, const std::string& text) { return Put(last + 1 - text.size(), text); }
    std::string str() const { return line_; }

private:
    std::string line_;
};

struct AsterFields {
    std::string number = "00001";
    std::string h = "3.34";
    std::string g = "0.15";
    std::string epoch = "K2352";
    std::string m = "60.07966";
    std::string peri = "73.42937";
    std::string node = "80.25475";
    std::string incl = "10.58790";
    std::string e = "0.0791182";
    std::string n = "0.21429254";
    std::string a = "2.7660512";
    std::string u = "0";
    std::string obs = "7330";
    std::string opp = "125";
    std::string arc = "1801-2024";
    std::string rms = "0.80";
    std::string flags = "0000";
    std::string readable = "(1)";  // right-aligned in 167–174
    std::string name = "Ceres";    // from column 176
};

// One 202-character MPCORB.DAT record (no line feed).
inline std::string AsterRecord(const AsterFields& f) {
    FixedColumns c(202);
    c.Put(1, f.number).PutRight(13, f.h).PutRight(19, f.g).Put(21, f.epoch).PutRight(35, f.m).PutRight(46, f.peri);
    c.PutRight(57, f.node).PutRight(68, f.incl).PutRight(79, f.e).PutRight(91, f.n).PutRight(103, f.a).Put(106, f.u);
    c.Put(108, "E2024-V47").PutRight(122, f.obs).PutRight(126, f.opp).Put(128, f.arc).PutRight(141, f.rms);
    c.Put(143, "M-v").Put(147, "30k").Put(151, "MPCLINUX").Put(162, f.flags).PutRight(174, f.readable);
    c.Put(176, f.name).Put(195, "20241101");
    return c.str();
}

struct CometFields {
    std::string year = "2005", month = "07", day = "15.1234";
    std::string q = "0.190615", e = "1.000019", peri = "155.9756", node = "283.1908", incl = "143.6528";
    std::string epoch = "20050715";
    std::string h = "8.0", k = "4.0";
    std::string name = "C/2005 L1 (Sondage)";
};

// One CometEls.txt line (no line feed).
inline std::string CometLine(const CometFields& f) {
    FixedColumns c(160);
    c.Put(5, "C").Put(6, "2005L1").Put(15, f.year).Put(20, f.month).Put(23, f.day).PutRight(39, f.q);
    c.PutRight(49, f.e).PutRight(59, f.peri).PutRight(69, f.node).PutRight(79, f.incl).Put(82, f.epoch);
    c.PutRight(95, f.h).PutRight(100, f.k).Put(103, f.name).Put(160, "");
    std::string s = c.str();
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

}  // namespace zarvik::minor_test
