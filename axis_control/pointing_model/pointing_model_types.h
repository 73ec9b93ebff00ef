#pragma once
// Coefficients of the equatorial pointing model as the status snapshot carries
// them. Kept apart from the model so the shared records can include it without
// pulling in the model's machinery.

#include <string>

namespace zarvik {

// Site and the 15 terms of an equatorial model, all in radians (longitude
// positive west). NameModel is at most 39 characters.
struct TParamBasePOM_EQ {
    double Latitude = 0.0;
    double Longitude = 0.0;
    double IH = 0.0;
    double ID = 0.0;
    double NP = 0.0;
    double CH = 0.0;
    double ME = 0.0;
    double MA = 0.0;
    double FO = 0.0;
    double DAF = 0.0;
    double TF = 0.0;
    double DAB = 0.0;
    double DNP = 0.0;
    double HCEC = 0.0;
    double HCES = 0.0;
    double DCEC = 0.0;
    double DCES = 0.0;
    std::string NameModel;
};

}  // namespace zarvik
