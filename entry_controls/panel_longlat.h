#pragma once
// TPanelLongLat: a site typed as place, latitude, longitude (degrees, minutes,
// whole seconds and a hemisphere box), altitude and country.
//
// The angles are split on their magnitude, the sign living in the hemisphere
// box alone, so southern and western sites keep their value. Hundredths of a
// second are not shown; they are kept when the angle is read back unedited.
#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>

#include "entry_controls/number_edit.h"

namespace zarvik {

// An angle in sexagesimal parts; the sign is Positif alone.
struct THexa {
    std::uint8_t deg = 0, min = 0, sec = 0, sec100 = 0;
    bool Positif = true;
    friend bool operator==(const THexa&, const THexa&) = default;
};

// Latitude: Positif = north. Longitude: Positif = west.
struct TSiteGeo {
    std::string NomLieu;
    std::string Pays;
    double Altitude = 0.0;  // metres
    THexa Latitude;
    THexa Longitude;
};

// The magnitude of an angle (radians) in whole degrees, minutes, seconds and
// rounded hundredths, carried so no part reaches 60 (or 100); Positif when
// the angle is above zero.
THexa HexaFromRadians(double angle_rad);
// (deg + min/60 + sec/3600 + sec100/360000) in radians, negated when not Positif.
double RadiansFromHexa(const THexa& h);

class TPanelLongLat : public QFrame {
    Q_OBJECT
public:
    explicit TPanelLongLat(QWidget* parent = nullptr);

    // Fills the boxes (whole seconds, altitude rounded to metres).
    void setSiteGeo(const TSiteGeo& site);
    // Built from the boxes. A seconds box holding 60 carries into the minute;
    // the hundredths of the site last set are kept for an angle whose boxes
    // still show it, else 0.
    TSiteGeo SiteGeo();
    // The boxes' angles in radians (longitude positive west).
    double latitude();
    double longitude();
    bool ReadOnly() const { return FReadOnly; }
    void setReadOnly(bool readOnly);

    QLineEdit *EditLieu, *EditPays;
    TNumberEdit *EditLatDeg, *EditLatMin, *EditLatSec, *EditLongDeg, *EditLongMin, *EditLongSec, *EditAltitude;
    QCheckBox *CheckBoxNord, *CheckBoxEst;

signals:
    // Kept for the forms that connect to it; the boxes do not fire it.
    void OnChange();

private:
    THexa ReadAngle(TNumberEdit* d, TNumberEdit* m, TNumberEdit* s, bool positif, const THexa& shown) const;

    TSiteGeo FSiteGeo;
    bool FReadOnly = false;
};

}  // namespace zarvik
