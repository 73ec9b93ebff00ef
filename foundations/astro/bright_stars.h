#pragma once
// The 48 brightest stars (visual magnitude −1.46 to 1.99), J2000 places, for
// choosing a go-to target by name.
#include <string>
#include <vector>

namespace zarvik {

struct TNameStarInfo {
    std::string NameOff;  // Greek letter and constellation in the genitive
    std::string Alias;    // common name, shown in the target list
    float Magnitude;      // visual
    // Right ascension: hours + minutes/60 + seconds/3600.
    float RAh, RAm, RAs;
    // Declination: degrees + minutes/60 + seconds/3600; a southern place
    // carries its sign on all three parts.
    float DecD, DecM, DecS;
};

using TTNameStarInfo = std::vector<TNameStarInfo>;

// Replaces the content of list with the 48 stars by increasing magnitude.
void LoadBrightStars(TTNameStarInfo& list);

// Right ascension and declination of an entry, in radians.
double StarRightAscension(const TNameStarInfo& star);
double StarDeclination(const TNameStarInfo& star);

}  // namespace zarvik
