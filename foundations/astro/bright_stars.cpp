/*
 * Supplies a fixed catalogue of bright stars and turns an entry's sexagesimal place into radians.
 * The loader stores hours or degrees, minutes and seconds as separate numbers, and the two
 * converters join them on request in double precision. The converters read only the entry they are
 * given, so one filled elsewhere under the same sign rule converts the same way. The places stay
 * as catalogued: no precession, nutation or proper motion is applied here.
 */
#include "foundations/astro/bright_stars.h"

#include "foundations/astro/angle_units.h"

namespace zarvik {

// Assignment drops whatever the list held, so a second call gives the same rows and not a longer
// list; references and iterators into the old content must not be kept across the call.
void LoadBrightStars(TTNameStarInfo& list) {
    // Rows are filled by position in the order the fields are declared: seven of the nine are
    // floats, so two swapped numbers would still compile. Nothing sorts the rows, so a new star
    // has to be placed by hand at its magnitude; equal ones, such as Mirfak and Dubhe at 1.8,
    // simply stand side by side.
    list = {
        {"Alpha Canis Majoris", "Sirius", -1.46f, 6, 45, 9, -16, -42, -58},
        {"Alpha Carinae", "Canopus", -0.73f, 6, 23, 57, -52, -41, -44},
        {"Alpha Centauri", "Rigil Kentaurus", -0.29f, 14, 39, 37, -60, -50, -2},
        {"Alpha Bo\u00f6tis", "Arcturus", -0.05f, 14, 15, 40, 19, 10, 56},
        {"Alpha Lyrae", "Vega", 0.03f, 18, 36, 56, 38, 47, 1},
        {"Alpha Aurigae", "Capella", 0.07f, 5, 16, 41, 45, 59, 53},
        {"Beta Orionis", "Rigel", 0.15f, 5, 14, 32.3f, -8, -12, -5.9f},
        // Right ascension from the J2000 catalogue.
        {"Alpha Canis Minoris", "Procyon", 0.36f, 7, 39, 18.12f, 5, 13, 30},
        {"Alpha Eridani", "Achernar", 0.45f, 1, 37, 42.84f, -57, -14, -12.31f},
        {"Alpha Orionis", "Betelgeuse", 0.55f, 5, 55, 10, 7, 24, 26},
        {"Beta Centauri", "Hadar", 0.61f, 14, 3, 49.4f, -60, -22, -22.92f},
        {"Alpha Aquilae", "Altair", 0.77f, 19, 50, 46, 8, 52, 2},
        {"Alpha Crucis", "Acrux", 0.79f, 12, 26, 35.89f, -63, -5, -56.7f},
        {"Alpha Tauri", "Aldebaran", 0.86f, 4, 35, 55, 16, 30, 33},
        {"Alpha Scorpii", "Antares", 0.95f, 16, 29, 24, -26, -25, -55},
        {"Alpha Virginis", "Spica", 0.97f, 13, 25, 12, -11, -9, -41},
        {"Beta Geminorum", "Pollux", 1.14f, 7, 45, 19, 28, 1, 34},
        {"Alpha Piscis Austrini", "Fomalhaut", 1.15f, 22, 57, 39, -29, -37, -20},
        {"Alpha Cygni", "Deneb", 1.24f, 20, 41, 26, 45, 16, 49},
        {"Beta Crucis", "Mimosa", 1.26f, 12, 47, 43.26f, -59, -41, -19.57f},
        {"Alpha Leonis", "Regulus", 1.36f, 10, 8, 22.3f, 11, 58, 1.95f},
        {"Epsilon Canis Majoris", "Adhara", 1.5f, 6, 58, 37.6f, -28, -58, -19},
        {"Alpha Geminorum", "Castor", 1.58f, 7, 34, 35.8f, 31, 53, 18.6f},
        {"Lambda Scorpii", "Shaula", 1.62f, 17, 33, 36.52f, -37, -6, -13.76f},
        {"Gamma Crucis", "Gacrux", 1.63f, 12, 31, 9.95f, -57, -6, -47.584f},
        {"Gamma Orionis", "Bellatrix", 1.64f, 5, 25, 8, 6, 20, 59},
        {"Beta Tauri", "Elnath", 1.66f, 5, 26, 17.51f, 28, 36, 26.82f},
        {"Beta Carinae", "Miaplacidus", 1.67f, 9, 13, 11.97f, -69, -43, -1.94f},
        {"Epsilon Orionis", "Alnilam", 1.69f, 5, 36, 12.8f, -1, -12, -6.9f},
        {"Alpha Gruis", "Alnair", 1.74f, 22, 8, 13.98f, -46, -57, -39.5f},
        {"Zeta Orionis", "Alnitak", 1.75f, 5, 40, 45.526f, -1, -56, -34.26f},
        {"Epsilon Ursae Majoris", "Alioth", 1.77f, 12, 54, 1.63f, 55, 57, 35.4f},
        {"Alpha Persei", "Mirfak", 1.8f, 3, 24, 19.37f, 49, 51, 40.25f},
        // Right ascension from the J2000 catalogue.
        {"Alpha Ursae Majoris", "Dubhe", 1.8f, 11, 3, 43.67f, 61, 45, 4},
        {"Gamma Velorum", "Regor", 1.81f, 8, 9, 31.95f, -47, -20, -11.7f},
        {"Delta Canis Majoris", "Wezen", 1.83f, 7, 8, 23.48f, -26, -23, -35.54f},
        {"Epsilon Sagittarii", "Kaus Australis", 1.84f, 18, 24, 10.31f, -34, -23, -4.62f},
        {"Eta Ursae Majoris", "Alkaid", 1.86f, 13, 47, 32.43f, 49, 18, 47.8f},
        {"Theta Scorpii", "Sargas", 1.86f, 17, 37, 19.129f, -42, -59, -52.18f},
        {"Epsilon Carinae", "Avior", 1.87f, 8, 22, 30.83f, -59, -30, -34.14f},
        {"Beta Aurigae", "Menkalinan", 1.9f, 5, 59, 31.723f, 44, 56, 50.75f},
        {"Alpha Trianguli Australis", "Atria", 1.92f, 16, 48, 39.89f, -69, -1, -39.79f},
        {"Gamma Geminorum", "Alhena", 1.93f, 6, 37, 42.71f, 16, 23, 57.41f},
        {"Alpha Pavonis", "Peacock", 1.93f, 20, 25, 38.857f, -56, -44, -6.32f},
        {"Delta Velorum", "Koo She", 1.95f, 8, 44, 42.226f, -54, -42, -31.76f},
        {"Beta Canis Majoris", "Mirzam", 1.98f, 6, 22, 41.98f, -17, -57, -21.3f},
        {"Alpha Hydrae", "Alphard", 1.98f, 9, 27, 35.243f, -8, -39, -30.96f},
        {"Alpha Ursae Minoris", "Polaris", 1.99f, 2, 31, 49.09f, 89, 15, 50.8f},
    };
}

double StarRightAscension(const TNameStarInfo& star) {
    // Sirius: 6 + 45/60 + 9/3600 = 6.7525 h, which is 101.2875° at 15° an hour.
    return HoursToRad(static_cast<double>(star.RAh) + star.RAm / 60.0 + star.RAs / 3600.0);
}

double StarDeclination(const TNameStarInfo& star) {
    // The parts are summed with their own signs: Sirius gives −16 − 42/60 − 58/3600 = −16.7161°.
    // With the sign on the degrees alone it would come out as −15.2839°, well over a degree too
    // far north.
    return (static_cast<double>(star.DecD) + star.DecM / 60.0 + star.DecS / 3600.0) * kDegToRad;
}

}  // namespace zarvik
