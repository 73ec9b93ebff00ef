/*
 * Checks the bright-star table that LoadBrightStars fills: its size and order by magnitude, the
 * names, the ranges and signs of the sexagesimal parts, and the angles that StarRightAscension and
 * StarDeclination derive from them. Each test loads a list of its own, so they share no state.
 * Several stars are addressed by fixed rank (7, 28, 33, 47), so a change in the order of the table
 * moves expectations in more than one test.
 */
#include "foundations/astro/bright_stars.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>

#include "foundations/astro/angle_units.h"

namespace zarvik {
namespace {

TEST(LoadBrightStars, FortyEightStarsInMagnitudeOrderWithTheirNames) {
    const char* const kAliases[] = {
        "Sirius",     "Canopus",   "Rigil Kentaurus", "Arcturus",       "Vega",       "Capella",  "Rigel",
        "Procyon",    "Achernar",  "Betelgeuse",      "Hadar",          "Altair",     "Acrux",    "Aldebaran",
        "Antares",    "Spica",     "Pollux",          "Fomalhaut",      "Deneb",      "Mimosa",   "Regulus",
        "Adhara",     "Castor",    "Shaula",          "Gacrux",         "Bellatrix",  "Elnath",   "Miaplacidus",
        "Alnilam",    "Alnair",    "Alnitak",         "Alioth",         "Mirfak",     "Dubhe",    "Regor",
        "Wezen",      "Kaus Australis", "Alkaid",     "Sargas",         "Avior",      "Menkalinan", "Atria",
        "Alhena",     "Peacock",   "Koo She",         "Mirzam",         "Alphard",    "Polaris"};
    TTNameStarInfo list(3);  // whatever was there is replaced
    LoadBrightStars(list);
    // An ASSERT, because the loop below indexes kAliases with the list's positions: a 49th star
    // would read past the end of the 48 aliases.
    ASSERT_EQ(list.size(), 48u);
    for (std::size_t i = 0; i < list.size(); ++i) {
        EXPECT_EQ(list[i].Alias, kAliases[i]) << i;
        if (i > 0) {
            EXPECT_LE(list[i - 1].Magnitude, list[i].Magnitude) << i;
        }
    }
    EXPECT_EQ(list[0].NameOff, "Alpha Canis Majoris");
    EXPECT_FLOAT_EQ(list[0].Magnitude, -1.46f);
    EXPECT_EQ(list[3].NameOff, "Alpha Bo\u00f6tis");
    EXPECT_EQ(list[47].NameOff, "Alpha Ursae Minoris");
    EXPECT_FLOAT_EQ(list[47].Magnitude, 1.99f);
    EXPECT_NEAR(StarDeclination(list[47]), (89.0 + 15.0 / 60.0 + 50.8 / 3600.0) * kDegToRad, 1e-9);
}

TEST(LoadBrightStars, PlacesAreConsistentAndSouthernSignsOnEveryPart) {
    TTNameStarInfo list;
    LoadBrightStars(list);
    for (const TNameStarInfo& s : list) {
        EXPECT_GE(s.RAh, 0.0f) << s.Alias;
        EXPECT_LT(s.RAh, 24.0f) << s.Alias;
        EXPECT_LT(s.RAm, 60.0f) << s.Alias;
        EXPECT_LT(s.RAs, 60.0f) << s.Alias;
        // The sign is carried by each part, as with −1, −12, −6.9, and a part that is zero cannot
        // show it. One negative part therefore marks the star as southern, and the others may be
        // zero but not positive.
        const bool south = s.DecD < 0 || s.DecM < 0 || s.DecS < 0;
        if (south) {
            EXPECT_LE(s.DecD, 0.0f) << s.Alias;
            EXPECT_LE(s.DecM, 0.0f) << s.Alias;
            EXPECT_LE(s.DecS, 0.0f) << s.Alias;
        }
        EXPECT_LT(std::abs(s.DecM), 60.0f) << s.Alias;
        EXPECT_LT(std::abs(s.DecS), 60.0f) << s.Alias;
    }
    // Alnilam lies just south of the equator: −1° 12′ 6.9″, all parts negative.
    EXPECT_NEAR(StarDeclination(list[28]), -(1.0 + 12.0 / 60.0 + 6.9 / 3600.0) * kDegToRad, 1e-8);
    // The catalogue right ascensions of Procyon and Dubhe (J2000, to 0.1 s).
    EXPECT_NEAR(StarRightAscension(list[7]), HoursToRad(7.0 + 39.0 / 60.0 + 18.1 / 3600.0), HoursToRad(0.1 / 3600.0));
    EXPECT_NEAR(StarRightAscension(list[33]), HoursToRad(11.0 + 3.0 / 60.0 + 43.7 / 3600.0), HoursToRad(0.1 / 3600.0));
}

TEST(LoadBrightStars, EqualMagnitudesKeepTheirListedOrder) {
    TTNameStarInfo list;
    LoadBrightStars(list);
    const std::pair<const char*, const char*> pairs[] = {
        {"Mirfak", "Dubhe"}, {"Alkaid", "Sargas"}, {"Alhena", "Peacock"}, {"Mirzam", "Alphard"}};
    for (const auto& [first, second] : pairs) {
        std::size_t a = 0, b = 0;
        for (std::size_t i = 0; i < list.size(); ++i) {
            // A name that is not found leaves its index at 0. If the second or both are missing, b
            // is 0 and cannot equal a + 1, so a misspelt alias fails instead of passing unnoticed.
            if (list[i].Alias == first) a = i;
            if (list[i].Alias == second) b = i;
        }
        EXPECT_EQ(b, a + 1) << first;
        EXPECT_EQ(list[a].Magnitude, list[b].Magnitude) << first;
    }
}

}  // namespace
}  // namespace zarvik
