// The site panel and the date-time panel.
#include <cmath>

#include "entry_controls/panel_datetime.h"
#include "entry_controls/panel_longlat.h"
#include "widget_fixture.h"

namespace zarvik {
namespace {

// Follows angles and dates from their numeric form into text boxes and back. Angles are split into
// degrees, minutes, seconds and hundredths with the sign held apart, and the site panel shows
// those parts without the hundredths. Longitudes in radians count positive to the west, so an
// eastern site has a false sign flag and a negative angle. Dates are days counted from 1899-12-30
// with the time as a fraction, and the date panel keeps its stored value until a recomputation
// reads the boxes.
constexpr double kDeg = M_PI / 180;

using SitePanelTest = testing::WidgetTest;
using DatePanelTest = testing::WidgetTest;

TEST(SiteAngleSplit, MagnitudeSplitAndCarried) {
    struct Case {
        double deg;
        THexa expected;
    };
    // The flag is true only above zero, so 0.0 expects false. For -151.2093 the fraction 0.2093°
    // is 12.558', and 0.558' is 33.48'', which gives 33 s and 48 hundredths.
    const Case cases[] = {
        {48.5, {48, 30, 0, 0, true}},
        // Southern and western angles keep their magnitude, the sign apart.
        {-33.8675, {33, 52, 3, 0, false}},
        {-151.2093, {151, 12, 33, 48, false}},
        // 59.999 s rounds to the next minute, not to 60 s.
        {10 + 59 / 60.0 + 59.9999 / 3600, {11, 0, 0, 0, true}},
        {0.0, {0, 0, 0, 0, false}},
        {-180.0, {180, 0, 0, 0, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.deg);
        const THexa h = HexaFromRadians(c.deg * kDeg);
        EXPECT_EQ(h, c.expected);
        // The tolerance is half a hundredth of an arcsecond, the most that rounding to hundredths
        // can lose.
        EXPECT_NEAR(RadiansFromHexa(h), c.deg * kDeg, 0.005 / 3600 * kDeg);
    }
}

TEST_F(SitePanelTest, WritesShowTheBoxesAndReadsComeBack) {
    TPanelLongLat panel(&window);
    EXPECT_EQ(panel.size(), QSize(219, 125));
    EXPECT_EQ(panel.EditLieu->text(), "Aucun");
    EXPECT_EQ(panel.EditPays->text(), "Aucun");
    TSiteGeo site;
    site.NomLieu = "Pic";
    site.Pays = "France";
    // The box holds whole metres, so 2876.6 is shown as 2877 and also comes back as 2877.
    site.Altitude = 2876.6;
    // No box shows the 37 hundredths, so they can only come back if the panel remembers the value
    // it was given.
    site.Latitude = {42, 56, 12, 37, true};
    site.Longitude = {2, 0, 0, 0, false};  // 2° east
    panel.setSiteGeo(site);
    EXPECT_EQ(panel.EditLatDeg->text(), "42");
    EXPECT_EQ(panel.EditLatMin->text(), "56");
    EXPECT_EQ(panel.EditLatSec->text(), "12");
    EXPECT_TRUE(panel.CheckBoxNord->isChecked());
    EXPECT_TRUE(panel.CheckBoxEst->isChecked());
    EXPECT_EQ(panel.EditAltitude->text(), "2877");
    // The false flag means east, which is negative in radians.
    EXPECT_NEAR(panel.longitude(), -2 * kDeg, 1e-15);

    // Unedited: the hundredths are kept. Edited: they are dropped.
    TSiteGeo back = panel.SiteGeo();
    EXPECT_EQ(back.Latitude, site.Latitude);
    EXPECT_EQ(back.NomLieu, "Pic");
    EXPECT_EQ(back.Altitude, 2877);
    panel.EditLatSec->setText("13");
    back = panel.SiteGeo();
    EXPECT_EQ(back.Latitude, (THexa{42, 56, 13, 0, true}));

    // 60 seconds (or minutes) carry into the next unit.
    panel.EditLatMin->setText("59");
    panel.EditLatSec->setText("60");
    back = panel.SiteGeo();
    // The carry runs through two units: 42° 59' 60'' becomes 42° 60' and then 43° 0'.
    EXPECT_EQ(back.Latitude, (THexa{43, 0, 0, 0, true}));
    EXPECT_NEAR(panel.latitude(), 43 * kDeg, 1e-15);

    panel.setReadOnly(true);
    EXPECT_FALSE(panel.EditLatDeg->isEnabled());
    EXPECT_FALSE(panel.CheckBoxEst->isEnabled());
    panel.setReadOnly(false);
    EXPECT_TRUE(panel.EditAltitude->isEnabled());
}

TEST(PanelDateCodes, EncodeAndDecodeAroundDayZero) {
    EXPECT_DOUBLE_EQ(*EncodePanelDate(1899, 12, 30, 0, 0, 0, 0), 0.0);
    // 1 January 1900 is two days after day zero, and 18 h is three quarters of a day.
    EXPECT_DOUBLE_EQ(*EncodePanelDate(1900, 1, 1, 18, 0, 0, 0), 2.75);
    // Before day zero the time counts away from it.
    EXPECT_DOUBLE_EQ(*EncodePanelDate(1899, 12, 29, 6, 0, 0, 0), -1.25);
    // A day missing from the calendar gives an empty result, so callers must test it before
    // dereferencing.
    EXPECT_FALSE(EncodePanelDate(2025, 2, 30, 0, 0, 0, 0));
    for (const double d : {0.0, 2.75, -1.25, 46000.123456}) {
        const TDateParts p = DecodePanelDate(d);
        // Decoding keeps whole milliseconds. Half of one is about 5.8e-9 day, which the tolerance
        // leaves room for.
        EXPECT_NEAR(*EncodePanelDate(p.year, p.month, p.day, p.hour, p.minute, p.second, p.msec), d, 1e-8);
    }
}

TEST_F(DatePanelTest, ShowsMillisecondsAndRecomputesOnlyWhenAsked) {
    TPanelDateTime panel(&window);
    EXPECT_EQ(panel.size(), QSize(200, 100));
    // The extra 0.1 ms is too fine for the boxes, so it shows whether Date() returns the stored
    // value or one rebuilt from the texts.
    const double date = *EncodePanelDate(2026, 3, 7, 4, 9, 5, 42) + 0.1e-3 / 86400;  // 5.0421 s
    panel.setDate(date);
    EXPECT_EQ(panel.EditJour->text(), "07");
    EXPECT_EQ(panel.EditMois->text(), "03");
    EXPECT_EQ(panel.EditAn->text(), "2026");
    EXPECT_EQ(panel.EditHeure->text(), "04");
    EXPECT_EQ(panel.EditMinutes->text(), "09");
    EXPECT_EQ(panel.EditSecondes->text(), "05.042");
    int exits = 0;
    QObject::connect(&panel, &TPanelDateTime::OnExit, [&exits] { ++exits; });
    panel.EditJour->setText("08");
    // Editing a box changes nothing by itself: the stored date is returned exactly, with its 0.1
    // ms.
    EXPECT_EQ(panel.Date(), date);
    EXPECT_TRUE(panel.Recompute());
    // The date now comes from the boxes and the 0.1 ms is gone. The tolerance of 1e-9 day is 0.086
    // ms, small enough to notice if it were still there.
    EXPECT_NEAR(panel.Date(), *EncodePanelDate(2026, 3, 8, 4, 9, 5, 42), 1e-9);
    EXPECT_EQ(exits, 1);
    // An impossible date: the message, the date unchanged, no exit event.
    const double kept = panel.Date();
    // Month and day are changed one after the other. Only Recompute looks at them together, as 30
    // February.
    panel.EditMois->setText("02");
    panel.EditJour->setText("30");
    EXPECT_FALSE(panel.Recompute());
    EXPECT_EQ(panel.Date(), kept);
    EXPECT_EQ(exits, 1);
    ASSERT_EQ(prompt.messages().size(), 1u);
    EXPECT_EQ(prompt.messages()[0], "Erreur dans la lecture/conversion de la date !!");
}

TEST_F(DatePanelTest, LeavingTheSecondsRecomputes) {
    TPanelDateTime panel(&window);
    panel.move(10, 10);
    // Qt sends focus events only within an active window, so the window must be shown and active
    // before focus is moved.
    ShowActive();
    panel.setDate(*EncodePanelDate(2026, 1, 1, 0, 0, 0, 0));
    panel.EditAn->setText("2027");
    // The seconds box must hold the focus first, because leaving it is what triggers the
    // recomputation.
    panel.EditSecondes->setFocus();
    QTest::qWait(1);
    panel.EditJour->setFocus();
    // Polls while events are processed, as the focus change may be handled only after setFocus
    // returns.
    QTRY_COMPARE(panel.Date(), *EncodePanelDate(2027, 1, 1, 0, 0, 0, 0));
}

TEST_F(DatePanelTest, StartsAndActualInUtc) {
    // The panel starts on the present UTC time.
    const QDateTime before = QDateTime::currentDateTimeUtc();
    TPanelDateTime panel(&window);
    const double day0Ms = QDate(1899, 12, 30).startOfDay(Qt::UTC).msecsTo(before);
    // The panel reads the clock a little after the test does, hence the margin of 5 seconds.
    EXPECT_NEAR(panel.Date(), day0Ms / 86400000.0, 5.0 / 86400);

    // Replaces the clock after construction, so only the button press below reads the fixed time.
    panel.NowUTC = [] { return QDateTime(QDate(2026, 6, 21), QTime(23, 59, 58, 123), Qt::UTC); };
    int exits = 0;
    QObject::connect(&panel, &TPanelDateTime::OnExit, [&exits] { ++exits; });
    panel.ButtonActuel->click();
    // Taking the present time announces the change once, as a successful Recompute does.
    EXPECT_EQ(exits, 1);
    EXPECT_NEAR(panel.Date(), *EncodePanelDate(2026, 6, 21, 23, 59, 58, 123), 1e-9);
    EXPECT_EQ(panel.EditHeure->text(), "23");
    EXPECT_EQ(panel.EditSecondes->text(), "58.123");

    panel.setPanelEnabled(false);
    EXPECT_FALSE(panel.ButtonActuel->isEnabled());
    EXPECT_FALSE(panel.EditSecondes->isEnabled());
    panel.setPanelEnabled(true);
    EXPECT_TRUE(panel.EditJour->isEnabled());
}

}  // namespace
}  // namespace zarvik
