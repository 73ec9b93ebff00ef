// The main window's refresh computed from constructed snapshots.
#include <gtest/gtest.h>

#include <cmath>

#include "control_panel/main_window/main_refresh.h"
#include "foundations/astro/angle_texts.h"
#include "foundations/astro/angle_units.h"

namespace zarvik {
namespace {

TRefreshInputs LoopsOn(TMountType Mount) {
    TRefreshInputs in;
    in.Astro.TypeMount = Mount;
    in.Axis1.OperatingMode.PositionLoopEnabled = in.Axis2.OperatingMode.PositionLoopEnabled = true;
    in.Axis1.OperatingMode.CurrentControlEnabled = in.Axis2.OperatingMode.CurrentControlEnabled = true;
    return in;
}

TEST(MainRefresh, EquatorialErrorsAndTheLoopsThatGiveThem) {
    struct Case {
        bool loop1, loop2;
        int faultAxis;  // the axis whose drive is silent while its fault is handled
        const char *ra, *dec, *total;
    };
    // cos(60°) × 10 = 5; hypot(5, 12) = 13.
    const Case cases[] = {
        {true, true, 0, "10.00\"", "12.00\"", "13.00\""},
        {false, true, 0, "??", "12.00\"", "??"},
        {true, false, 0, "10.00\"", "??", "??"},
        {false, false, 0, "??", "??", "??"},
        // The silent axis's last reading is not shown as its error.
        {true, true, 1, "??", "12.00\"", "??"},
        {true, true, 2, "10.00\"", "??", "??"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.loop1 << c.loop2 << " fault " << c.faultAxis);
        TRefreshInputs in = LoopsOn(Equatorial_ForkMount);
        in.Axis1.OperatingMode.PositionLoopEnabled = c.loop1;
        in.Axis2.OperatingMode.PositionLoopEnabled = c.loop2;
        in.FaultAxis = c.faultAxis;
        // At 60 degrees the scaling is visible in the total: without it, hypot(10, 12) would give
        // 15.62 instead of 13.
        in.Astro.Delta_Apparent = 60.0 * kDegToRad;
        in.Astro.Err_Alpha_Apparent = 10.0;
        in.Astro.Err_Delta_Apparent = 12.0;
        const TRefreshView v = ComputeRefresh(in);
        EXPECT_EQ(v.ErrRA, c.ra);
        EXPECT_EQ(v.ErrDEC, c.dec);
        EXPECT_EQ(v.ErrTotal, c.total);
        EXPECT_FALSE(v.ErrAltzVisible);
        EXPECT_FALSE(v.AltAzCaptions);
    }
}

// The line reads as raw azimuth error in brackets, then that error times the cosine of the
// elevation, then the elevation error. An invalid target and a zero ValueSec both read as
// inactive, whatever the errors are.
TEST(MainRefresh, AltAzimuthTargetLine) {
    struct Case {
        bool valid;
        double valueSec, errAz, errElv, elevationDeg;
        const char* text;
    };
    // The rows place the limit between 450, which is still shown, and 500, which is refused. It
    // applies to the size of either part, so an elevation error of -500 is refused too. In the
    // third row 20 × cos(60°) gives the 10.0 shown.
    const Case cases[] = {
        {false, 10.0, 1.0, 1.0, 0.0, "Non Actif"},
        {true, 0.0, 1.0, 1.0, 0.0, "Non Actif"},
        {true, 10.0, 20.0, -3.0, 60.0, "[20.0\"] 10.0\" | -3.0\""},
        {true, 10.0, 500.0, 0.0, 0.0, "Trop loin !"},
        // The projection, not the raw azimuth error, is held against the limit.
        {true, 10.0, 900.0, 0.0, 60.0, "[900.0\"] 450.0\" | 0.0\""},
        {true, 10.0, 0.0, -500.0, 0.0, "Trop loin !"},
    };
    for (const Case& c : cases) {
        TRefreshInputs in = LoopsOn(Altaz_Mount);
        in.Astro.TargetCpt.ValidTarget = c.valid;
        in.Astro.TargetCpt.ValueSec = c.valueSec;
        in.Astro.ErrAZarcsec = c.errAz;
        in.Astro.ErrELVarcsec = c.errElv;
        in.Astro.HauteurApp = c.elevationDeg * kDegToRad;
        const TRefreshView v = ComputeRefresh(in);
        EXPECT_EQ(v.ErrAltz, c.text) << c.errAz << " " << c.errElv;
        EXPECT_TRUE(v.ErrAltzVisible);
        EXPECT_TRUE(v.AltAzCaptions);
    }
}

// As with the equatorial pair, the azimuth error itself stays unprojected at 10.00 and only the
// total uses the projection: hypot(10 × 0.5, 12) = 13.
TEST(MainRefresh, AltAzimuthErrorsUseTheElevationProjection) {
    TRefreshInputs in = LoopsOn(Altaz_Mount);
    in.Astro.HauteurApp = 60.0 * kDegToRad;
    in.Astro.Err_AzimuthApp = 10.0;
    in.Astro.Err_HauteurApp = 12.0;
    TRefreshView v = ComputeRefresh(in);
    EXPECT_EQ(v.ErrAz, "10.00\"");
    EXPECT_EQ(v.ErrElv, "12.00\"");
    EXPECT_EQ(v.ErrTotal, "13.00\"");
    in.Axis2.OperatingMode.PositionLoopEnabled = false;
    v = ComputeRefresh(in);
    EXPECT_EQ(v.ErrElv, "??");
    EXPECT_EQ(v.ErrTotal, "??");
    // The azimuth drive silent while its fault is handled.
    in.Axis2.OperatingMode.PositionLoopEnabled = true;
    // Both loops are enabled again by now, so the fault is the only reason left for the azimuth
    // error to be unknown.
    in.FaultAxis = 1;
    v = ComputeRefresh(in);
    EXPECT_EQ(v.ErrAz, "??");
    EXPECT_EQ(v.ErrElv, "12.00\"");
    EXPECT_EQ(v.ErrTotal, "??");
}

// The two pairs differ by 0.01 rad in each coordinate, so showing the wrong one changes the text.
// Expected values go through the same text helpers, which leaves the choice of pair under test and
// not the format.
TEST(MainRefresh, EquinoxSwitchChoosesThePairShown) {
    TRefreshInputs in = LoopsOn(Equatorial_ForkMount);
    in.Astro.Alpha_Apparent = 1.0;
    in.Astro.Delta_Apparent = 0.5;
    in.Astro.Alpha2000 = 0.99;
    in.Astro.Delta2000 = 0.49;
    EXPECT_EQ(ComputeRefresh(in).RA, RadToHMSText(1.0));
    EXPECT_EQ(ComputeRefresh(in).DEC, RadToDMSText(0.5));
    in.Equinox2000 = true;
    EXPECT_EQ(ComputeRefresh(in).RA, RadToHMSText(0.99));
    EXPECT_EQ(ComputeRefresh(in).DEC, RadToDMSText(0.49));
}

// Above five degrees the read-out keeps the skin's text colour: a fixed black
// would vanish on the dark skins.
TEST(MainRefresh, ElevationTurnsRedBelowFiveDegrees) {
    TRefreshInputs in = LoopsOn(Equatorial_ForkMount);
    // Five degrees is about 0.0872664626 rad. This value and the next one bracket the switch
    // closely: 0.0872664611 still has the default colour, 0.0872664 is already red.
    in.Astro.HauteurApp = 0.0872664611;
    EXPECT_EQ(ComputeRefresh(in).ElevationColour, TReadoutColour::Default);
    in.Astro.HauteurApp = 0.0872664;
    EXPECT_EQ(ComputeRefresh(in).ElevationColour, TReadoutColour::Red);
    in.Astro.HauteurApp = -0.3;
    EXPECT_EQ(ComputeRefresh(in).ElevationColour, TReadoutColour::Red);
}

TEST(MainRefresh, SpeedsPowerAndAxisStates) {
    TRefreshInputs in = LoopsOn(Altaz_Mount);
    // The two rates differ so that the text reveals which one was used: axis 1 shows the azimuth
    // rate on an alt-azimuth mount and the right ascension rate on an equatorial one. Until
    // SpeedValid is set, neither axis shows a speed.
    in.Astro.VitesseApp_AZ_app = 1e-4;
    in.Astro.VitesseApp_RA_app = 7e-5;
    TRefreshView v = ComputeRefresh(in);
    EXPECT_EQ(v.Axis1Speed, "??");
    EXPECT_EQ(v.Axis2Speed, "??");
    in.Astro.SpeedValid = true;
    v = ComputeRefresh(in);
    EXPECT_EQ(v.Axis1Speed, AngularSpeedText(1e-4));
    in.Astro.TypeMount = Equatorial_GermanMount;
    EXPECT_EQ(ComputeRefresh(in).Axis1Speed, AngularSpeedText(7e-5));

    // The bold limit includes 1.0 itself; 0.99 stays plain.
    in.Axis1.WATTS = 1.0;
    in.Axis2.WATTS = 0.99;
    v = ComputeRefresh(in);
    EXPECT_TRUE(v.Watt1Bold);
    EXPECT_FALSE(v.Watt2Bold);
    EXPECT_NE(v.Watt1, "??");
    // A power figure is shown only while that axis's current control runs, even though WATTS still
    // holds 0.99.
    in.Axis2.OperatingMode.CurrentControlEnabled = false;
    EXPECT_EQ(ComputeRefresh(in).Watt2, "??");

    in.Axis1.AxisStatus = Axis_TrackingSat;
    // A status without a name of its own must still give a text.
    in.Axis2.AxisStatus = static_cast<TAxisStatus>(200);
    v = ComputeRefresh(in);
    EXPECT_EQ(v.Axis1State, "Axes en suivi de satellite");
    EXPECT_EQ(v.Axis2State, "??????");
}

TEST(MainRefresh, GermanSideFlipButtonAndPointingModel) {
    struct Case {
        TGermanSide side;
        const char* text;
        TReadoutColour colour;
    };
    const Case cases[] = {{EastSideOfPier, "[Tube Est]", TReadoutColour::Red},
                          {WestSideOfPier, "[Tube Ouest]", TReadoutColour::Lime},
                          {UnknowSideOfPier, "???", TReadoutColour::Blue},
                          {BothSideofPier, "???", TReadoutColour::Blue}};
    for (const Case& c : cases) {
        TRefreshInputs in = LoopsOn(Equatorial_GermanMount);
        in.Astro.GermanSideCurrent = c.side;
        const TRefreshView v = ComputeRefresh(in);
        EXPECT_TRUE(v.GermanPosVisible);
        EXPECT_EQ(v.GermanPos, c.text);
        EXPECT_EQ(v.GermanPosColour, c.colour);
    }
    TRefreshInputs in = LoopsOn(Equatorial_GermanMount);
    in.Astro.AllowFlipImmediate = true;
    // FlipEnabled has three outcomes: true, false, and empty when the mount is not a German one. A
    // flip in progress overrides the permission to flip.
    EXPECT_EQ(ComputeRefresh(in).FlipEnabled, std::optional<bool>(true));
    in.FlipBusy = true;
    EXPECT_EQ(ComputeRefresh(in).FlipEnabled, std::optional<bool>(false));
    // AllowFlipImmediate and FlipBusy are still set here, so the mount type alone empties the
    // button state and hides the side.
    in.Astro.TypeMount = Equatorial_ForkMount;
    EXPECT_FALSE(ComputeRefresh(in).FlipEnabled.has_value());
    EXPECT_FALSE(ComputeRefresh(in).GermanPosVisible);

    EXPECT_EQ(ComputeRefresh(in).PointingModel, "Modèle de pointage inactif");
    in.Astro.PointingModelEnabled = true;
    in.Astro.PointingModelEnabledSpeed = true;
    EXPECT_EQ(ComputeRefresh(in).PointingModel, "Modèle de pointage actif, + vitesses");
}

TEST(MainRefresh, OnlyTheStoppedStateBlinks) {
    TRefreshInputs in = LoopsOn(Equatorial_ForkMount);
    in.GlobalStatus = Gstat_Stopped;
    // An even timer count shows the text and an odd one blanks it.
    in.TimerCpt = 2;
    EXPECT_EQ(ComputeRefresh(in).GlobalStatus, "Stoppé");
    in.TimerCpt = 3;
    EXPECT_EQ(ComputeRefresh(in).GlobalStatus, "");
    // The count is still 3, the blank phase, so a text here proves that this state does not blink.
    in.GlobalStatus = Gstat_Tracking;
    EXPECT_EQ(ComputeRefresh(in).GlobalStatus, "En cours de suivi sidéral");
    in.GlobalStatus = Gstat_Unknown;
    EXPECT_EQ(ComputeRefresh(in).GlobalStatus, "Etat inconnu !");
    // Every state of the mount has its own name, none reads unknown.
    const struct {
        TGlobalStatus status;
        const char* text;
    } named[] = {{Gstat_Break_Emergency, "Freinage d'urgence"},
                 {Gstat_FindHome, "Recherche des marques (find home) en cours"},
                 {Gstat_DisConnecting, "Déconnexion en cours..."},
                 {Gstat_AboutSlewingTo, "Départ du pointage..."},
                 {Gstat_LowElevationSidTrack, "Suivi sidéral stoppé : télescope trop bas !"}};
    for (const auto& n : named) {
        in.GlobalStatus = n.status;
        EXPECT_EQ(ComputeRefresh(in).GlobalStatus, n.text);
    }
    // The walk needs the enumerators to be contiguous with Gstat_Unknown last; a state added after
    // it would escape the check. Searching for "nconnu" matches the word with either a capital or
    // a small first letter.
    for (int s = Gstat_OFFLINE; s < Gstat_Unknown; ++s)
        EXPECT_EQ(GlobalStatusToStr(static_cast<TGlobalStatus>(s)).find("nconnu"), std::string::npos) << s;
}

// A lost alt-azimuth target, rates kept from a failed update and a place
// beyond the axes' reach are told in the state's place while the mount tracks.
TEST(MainRefresh, TrackingRemarksTakeTheStatesPlace) {
    TRefreshInputs in = LoopsOn(Altaz_Mount);
    in.GlobalStatus = Gstat_Tracking;
    in.Speed.Note = TTrackingNote::TargetLost;
    EXPECT_EQ(ComputeRefresh(in).GlobalStatus, "Suivi : cible perdue !");
    in.Speed.Note = TTrackingNote::KeptRates;
    EXPECT_EQ(ComputeRefresh(in).GlobalStatus, "Suivi : vitesses conservées");
    in.Speed.Note = TTrackingNote::OutOfReach;
    EXPECT_EQ(ComputeRefresh(in).GlobalStatus, "Suivi : objet hors d'atteinte des axes");
    in.Speed.Note = TTrackingNote::None;
    EXPECT_EQ(ComputeRefresh(in).GlobalStatus, "En cours de suivi sidéral");
    // The remark is set again before leaving the tracking state, to show that it is ignored while
    // slewing.
    in.Speed.Note = TTrackingNote::TargetLost;
    in.GlobalStatus = Gstat_SlewingTo;
    EXPECT_EQ(ComputeRefresh(in).GlobalStatus, GlobalStatusToStr(Gstat_SlewingTo));
}

// A sidereal rate hides the object group and leaves Objects empty. A custom rate shows the group
// with its two speeds, to three decimals, and dashes where an object's data would be.
TEST(MainRefresh, ObjectReadoutsFollowTheRateKind) {
    TRefreshInputs in = LoopsOn(Equatorial_ForkMount);
    in.Speed.TypeSpeed = Sidereal_Speed;
    TRefreshView v = ComputeRefresh(in);
    EXPECT_EQ(v.ObjectsVisible, std::optional<bool>(false));
    EXPECT_FALSE(v.Objects.has_value());

    in.Speed.TypeSpeed = Custom_speed;
    in.Speed.RA_speed = 1.23456;
    in.Speed.DEC_speed = -0.5;
    v = ComputeRefresh(in);
    // A fatal check is needed, since the lines below dereference the optional.
    ASSERT_TRUE(v.Objects.has_value());
    EXPECT_EQ(v.ObjectsVisible, std::optional<bool>(true));
    EXPECT_EQ(v.Objects->Name, "-");
    EXPECT_EQ(v.Objects->RA, "-");
    EXPECT_EQ(v.Objects->DistDEC, "-");
    EXPECT_FALSE(v.Objects->DistanceHints);
    EXPECT_EQ(v.Objects->SpeedRA, "1.235");
    EXPECT_EQ(v.Objects->SpeedDEC, "-0.500");

    struct Case {
        TSpeedvariable kind;
        const char* name;
    };
    // ObjectName is "Ceres" for all three kinds, so the Moon and Sun rows prove that their fixed
    // names win over it.
    for (const Case& c : {Case{Moon_Speed, "LUNE"}, Case{Sun_Speed, "SOLEIL"}, Case{AsterCom_Speed, "Ceres"}}) {
        in.Speed.TypeSpeed = c.kind;
        in.Speed.ObjectName = "Ceres";
        // Object just west of 0h, mount just east of it: the distance wraps.
        in.Speed.RA2000 = kTwoPi - 0.01;
        in.Speed.DEC2000 = 0.2;
        in.Astro.Alpha2000 = 0.01;
        in.Astro.Delta2000 = 0.25;
        v = ComputeRefresh(in);
        ASSERT_TRUE(v.Objects.has_value());
        EXPECT_EQ(v.Objects->Name, c.name);
        EXPECT_EQ(v.Objects->RA, RadToHMSText(kTwoPi - 0.01));
        // The plain difference is 0.01 - (2π - 0.01), about -6.26 rad; taken the short way round
        // it is 0.02.
        EXPECT_EQ(v.Objects->DistRA, AngleAutoUnitText(0.02));
        EXPECT_EQ(v.Objects->DistDEC, AngleAutoUnitText(0.05));
        EXPECT_TRUE(v.Objects->DistanceHints);
    }
}

TEST(MainRefresh, PulseGuideButtonWhileNoPulseRuns) {
    TRefreshInputs in = LoopsOn(Equatorial_ForkMount);
    EXPECT_TRUE(ComputeRefresh(in).PulseGuideEnabled);
    in.PulseGuiding = true;
    EXPECT_FALSE(ComputeRefresh(in).PulseGuideEnabled);
}

}  // namespace
}  // namespace zarvik
