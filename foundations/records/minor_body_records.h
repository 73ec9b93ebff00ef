#pragma once
// One asteroid or comet and its orbital elements, as the catalogue search
// decodes them from the Minor Planet Center's files and as the minor-body rate
// computer and the command thread pass them along (by value).
//
// Texts keep the capacity of their catalogue columns: the decoder never stores
// more characters than the comment of each field says.
#include <string>

namespace zarvik {

struct TAster_orbit_Data {
    std::string Name;               // up to 18 characters, upper case
    double Semi_Major_axis_a = 0;   // AU
    double Eccentricity_e = 0;
    double Inclinaison_i = 0;       // degrees, J2000
    double Ascending_node_Wo = 0;   // degrees
    double Perihelie_Arg_w_ = 0;    // degrees
    double Elem_Epoch = 0;          // Julian date of the epoch
    double Mean_Anomally_M = 0;     // degrees, at the epoch
    std::string Number;             // up to 8 characters
    float Mag_aster = 20.0f;        // absolute magnitude H
    short NbreObs = 1;
    unsigned char TypeAster = 0;    // flags
    unsigned char Status = 0;       // flags
    short NbreOpp = 0;
    std::string DatesOps;           // up to 9 characters: observed arc
    float ErreurRMS = -1.0f;        // arcseconds
    unsigned char U_Param = 0;      // uncertainty parameter
    float Gslope = 0.15f;           // slope parameter G
    double N_Param = 0;             // mean daily motion, degrees per day; 0 when unknown
};

struct TComet_orbit {
    std::string Name;               // up to 44 characters: designation and name
    double Perihelion_dist = 0;     // AU
    double Eccentricity_e = 0;
    double Inclinaison_i = 0;       // degrees
    double Ascending_node_Wo = 0;   // degrees
    double Perihelie_Arg_w_ = 0;    // degrees
    double Perihelion_date = 0;     // Julian date of the perihelion passage
    double Epoque_Elem = 0;         // the perihelion date, kept for older callers
    // Julian date of the epoch of osculation given by the file; 0 when the
    // line gives none (the perihelion date then stands for it).
    double Osculation_Epoch = 0;
    double AbsoluteMag = 0;
    double Activity_Parameter = 0;  // slope parameter of the comet magnitude law
    bool UnknownMag = false;
};

struct TObjectSysSolar {
    bool IsAster = true;            // true: Aster_orbit_Data; false: Comet_orbit_Data
    TComet_orbit Comet_orbit_Data;
    TAster_orbit_Data Aster_orbit_Data;
};

}  // namespace zarvik
