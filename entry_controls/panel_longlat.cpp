/*
 * Splits angles into sexagesimal parts and joins them again, and moves a site between a record and
 * the panel's boxes. setSiteGeo keeps the record in FSiteGeo and fills the boxes; SiteGeo,
 * latitude and longitude go back from the boxes through ReadAngle, which consults FSiteGeo for the
 * hundredths that have no box. SiteGeo also stores its result there, while latitude and longitude
 * leave the stored site alone. Longitude counts positive to the west, so the Est box is the
 * inverse of Positif wherever it is written or read.
 */
#include "entry_controls/panel_longlat.h"

#include <cmath>

#include "foundations/astro/angle_units.h"

namespace zarvik {

// The sign has to stay apart from the parts because the degrees may be 0: -0.5 degrees becomes
// 180000 hundredths, hence 0° 30' 0" with Positif false, and RadiansFromHexa gives -0.5 degrees
// back. An angle of exactly 0 gets Positif false.
THexa HexaFromRadians(double angle_rad) {
    THexa h;
    h.Positif = angle_rad > 0;
    // Everything in hundredths of a second of arc, rounded once.
    const double hundredths = std::round(std::fabs(angle_rad) * 180.0 / kPi * 360000.0);
    long long n = static_cast<long long>(hundredths);
    h.sec100 = static_cast<std::uint8_t>(n % 100);
    n /= 100;
    h.sec = static_cast<std::uint8_t>(n % 60);
    n /= 60;
    h.min = static_cast<std::uint8_t>(n % 60);
    n /= 60;
    // The degrees stop at 255, the most the byte field holds, instead of wrapping round.
    h.deg = static_cast<std::uint8_t>(std::min<long long>(n, 255));
    return h;
}

double RadiansFromHexa(const THexa& h) {
    const double deg = h.deg + h.min / 60.0 + h.sec / 3600.0 + h.sec100 / 360000.0;
    const double rad = deg * kPi / 180.0;
    return h.Positif ? rad : -rad;
}

namespace {

TNumberEdit* IntBox(QWidget* parent, int x, int y, int w, int lo, int hi, int maxLength, const char* name) {
    auto* box = NewNumberEdit(parent, name, TTypeValue::Int, lo, hi);
    box->setMaxLength(maxLength);
    box->setGeometry(x, y, w, 20);
    return box;
}

// The parent owns the label, so callers may ignore the returned pointer. The 3 pixels lower the
// text towards the middle of a box placed at the same y.
QLabel* Label(QWidget* parent, const QString& text, int x, int y) {
    auto* l = new QLabel(text, parent);
    l->move(x, y + 3);
    l->adjustSize();
    return l;
}

// Text that does not parse counts as 0, so reading the panel does not fail on it.
int IntOf(const TNumberEdit* box) {
    const auto v = ParsePlainInt(box->text().toStdString());
    return v ? *v : 0;
}

}  // namespace

TPanelLongLat::TPanelLongLat(QWidget* parent) : QFrame(parent) {
    setFrameShape(QFrame::StyledPanel);
    setFixedSize(219, 125);
    // Laid out for the dialogs' small font.
    QFont small = font();
    // Set before any child exists: the labels inherit this font, and adjustSize measures their
    // text with it.
    small.setPixelSize(11);
    setFont(small);
    Label(this, tr("Lieu"), 4, 5);
    EditLieu = new QLineEdit(this);
    EditLieu->setObjectName(QStringLiteral("EditLieu"));
    EditLieu->setGeometry(62, 5, 150, 20);
    Label(this, tr("Latitude"), 4, 30);
    EditLatDeg = IntBox(this, 62, 30, 30, 0, 90, 3, "EditLatDeg");
    Label(this, QStringLiteral("°"), 93, 30);
    EditLatMin = IntBox(this, 100, 30, 24, 0, 59, 2, "EditLatMin");
    Label(this, QStringLiteral("'"), 125, 30);
    EditLatSec = IntBox(this, 130, 30, 24, 0, 59, 2, "EditLatSec");
    Label(this, QStringLiteral("\""), 155, 30);
    CheckBoxNord = new QCheckBox(tr("Nord"), this);
    CheckBoxNord->setObjectName(QStringLiteral("CheckBoxNord"));
    CheckBoxNord->move(163, 31);
    Label(this, tr("Longitude"), 4, 54);
    EditLongDeg = IntBox(this, 62, 54, 30, 0, 180, 4, "EditLongDeg");
    Label(this, QStringLiteral("°"), 93, 54);
    EditLongMin = IntBox(this, 100, 54, 24, 0, 59, 2, "EditLongMin");
    Label(this, QStringLiteral("'"), 125, 54);
    EditLongSec = IntBox(this, 130, 54, 24, 0, 59, 2, "EditLongSec");
    Label(this, QStringLiteral("\""), 155, 54);
    CheckBoxEst = new QCheckBox(tr("Est"), this);
    CheckBoxEst->setObjectName(QStringLiteral("CheckBoxEst"));
    CheckBoxEst->move(163, 55);
    Label(this, tr("Altitude (m)"), 4, 79);
    EditAltitude = IntBox(this, 72, 79, 40, -100, 9999, 4, "EditAltitude");
    Label(this, tr("Pays"), 4, 103);
    EditPays = new QLineEdit(this);
    EditPays->setObjectName(QStringLiteral("EditPays"));
    EditPays->setGeometry(62, 101, 150, 20);

    // Comes last because setSiteGeo writes to every box. A default THexa is positive, so the panel
    // starts at 0° with Nord ticked and Est clear.
    TSiteGeo none;
    none.NomLieu = "Aucun";
    none.Pays = "Aucun";
    setSiteGeo(none);
}

void TPanelLongLat::setSiteGeo(const TSiteGeo& site) {
    FSiteGeo = site;
    EditLieu->setText(QString::fromStdString(site.NomLieu));
    EditPays->setText(QString::fromStdString(site.Pays));
    EditLatDeg->setText(QString::number(site.Latitude.deg));
    EditLatMin->setText(QString::number(site.Latitude.min));
    EditLatSec->setText(QString::number(site.Latitude.sec));
    CheckBoxNord->setChecked(site.Latitude.Positif);
    EditLongDeg->setText(QString::number(site.Longitude.deg));
    EditLongMin->setText(QString::number(site.Longitude.min));
    EditLongSec->setText(QString::number(site.Longitude.sec));
    CheckBoxEst->setChecked(!site.Longitude.Positif);
    // The decimals are not recovered later: 12.6 m shows as 13, and SiteGeo then returns 13.
    EditAltitude->setText(QString::number(std::lround(site.Altitude)));
}

// Any minus sign in a box is dropped, since positif alone gives the sign. For example 12° 59' 60"
// totals 46800 seconds and comes back as 13° 0' 0".
THexa TPanelLongLat::ReadAngle(TNumberEdit* d, TNumberEdit* m, TNumberEdit* s, bool positif,
                               const THexa& shown) const {
    // Carried on the total, so 60 seconds (or minutes) reach the next unit.
    long long total = static_cast<long long>(std::abs(IntOf(d))) * 3600 + std::abs(IntOf(m)) * 60 + std::abs(IntOf(s));
    THexa h;
    h.Positif = positif;
    h.sec = static_cast<std::uint8_t>(total % 60);
    h.min = static_cast<std::uint8_t>(total / 60 % 60);
    h.deg = static_cast<std::uint8_t>(std::min<long long>(total / 3600, 255));
    // The hemisphere must match too. With 48° 51' 24.37" stored, untouched boxes return the 37
    // hundredths; typing 25 seconds returns 0 hundredths.
    if (h.deg == shown.deg && h.min == shown.min && h.sec == shown.sec && h.Positif == shown.Positif)
        h.sec100 = shown.sec100;
    return h;
}

TSiteGeo TPanelLongLat::SiteGeo() {
    TSiteGeo s;
    s.NomLieu = EditLieu->text().toStdString();
    s.Pays = EditPays->text().toStdString();
    s.Latitude = ReadAngle(EditLatDeg, EditLatMin, EditLatSec, CheckBoxNord->isChecked(), FSiteGeo.Latitude);
    s.Longitude = ReadAngle(EditLongDeg, EditLongMin, EditLongSec, !CheckBoxEst->isChecked(), FSiteGeo.Longitude);
    s.Altitude = IntOf(EditAltitude);
    // Must follow both ReadAngle calls, which compare with the previous site. Once an edited angle
    // is stored here, typing the old seconds again no longer brings its hundredths back.
    FSiteGeo = s;
    return s;
}

double TPanelLongLat::latitude() {
    return RadiansFromHexa(ReadAngle(EditLatDeg, EditLatMin, EditLatSec, CheckBoxNord->isChecked(), FSiteGeo.Latitude));
}

double TPanelLongLat::longitude() {
    return RadiansFromHexa(
        ReadAngle(EditLongDeg, EditLongMin, EditLongSec, !CheckBoxEst->isChecked(), FSiteGeo.Longitude));
}

// Disabling stops input from the user, while setSiteGeo can still fill the boxes from code.
void TPanelLongLat::setReadOnly(bool readOnly) {
    FReadOnly = readOnly;
    for (QWidget* w : std::initializer_list<QWidget*>{EditLieu, EditPays, EditLatDeg, EditLatMin, EditLatSec,
                                                      EditLongDeg, EditLongMin, EditLongSec, EditAltitude,
                                                      CheckBoxNord, CheckBoxEst})
        w->setEnabled(!readOnly);
}

}  // namespace zarvik
