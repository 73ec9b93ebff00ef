#pragma once
// Reading of the pointing-model coefficient files ("*.cor") that the outside
// analysis tool writes. Lines may end in CR LF or LF; numbers use "." whatever
// the process locale. Every failure raises EPointingModelFile carrying the
// complete text the user sees.

#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundations/records/mount_records.h"
#include "axis_control/pointing_model/pointing_terms_altaz.h"
#include "axis_control/pointing_model/pointing_terms_eq.h"

namespace zarvik {

class EPointingModelFile : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

inline constexpr long kLegacyEqMagic = 789955491;
inline constexpr long kVersionedEqMagic = 789955496;
inline constexpr long kAltazMagic = 77952497;

inline constexpr const char* kEqReadErrorText = "Erreur de lecture sur le fichier de modèle de pointage : ";
inline constexpr const char* kEqLegacyVersionText =
    "Le fichier contenant les coefficients de modèle de pointage n'est pas de la bonne version : ";
inline constexpr const char* kEqVersionedVersionFormat =
    "la version du fichier modele de pointage (%s) n'est pas de la bonne version !";
inline constexpr const char* kAltazReadErrorText = "Erreur de lecture sur le fichier de modèle de pointage : ";
inline constexpr const char* kAltazMagicText = "Bad Magic Number, file version error !";
inline constexpr const char* kAltazTermFormat = "Bad Tpoint term %s <> %s";

// An equatorial coefficient file as read: the 15 terms in Coefs (site fields
// left at 0), the mount type and the model's name.
struct TEqCoefficientFile {
    TModelMountType Type_Model = TModelMountType::EQ_FORK_Mount;
    TParamBasePOM_EQ Coefs;
    bool Versioned = false;
};

// The 15 terms in the order the files hold them, with the names the load log
// uses.
struct TEqTermSlot {
    const char* Name;
    double TParamBasePOM_EQ::*Field;
};
extern const TEqTermSlot kEqFileTermOrder[15];

// The first MaxLines lines of a text file without their line ends (CR LF or
// LF). Raises EPointingModelFile with a short reason when the file cannot be
// opened or read.
std::vector<std::string> ReadTextLines(const std::string& FileName, std::size_t MaxLines);

// The versioned layout from its lines; FileName only goes into the version
// error text. Raises with the bare reason (not yet prefixed).
TEqCoefficientFile ReadModelTermsV2(const std::vector<std::string>& Lines, const std::string& FileName);

// The legacy layout from its lines. Raises with the bare reason.
TEqCoefficientFile ReadModelTermsLegacy(const std::vector<std::string>& Lines);

// Reads an equatorial coefficient file of either layout. Raises
// EPointingModelFile with kEqReadErrorText + FileName + " : " + reason.
TEqCoefficientFile ReadEqCoefficientFile(const std::string& FileName);

// Reads an alt-azimuth coefficient file into the coefficients of Table (built
// by BuildAltazTermTable). Raises EPointingModelFile with kAltazReadErrorText +
// FileName + " : " + reason, as the equatorial files; Table may then hold some
// of the file's values.
void ReadAltazCoefFile(const std::string& FileName, TAparam_Altaz& Table);

}  // namespace zarvik
