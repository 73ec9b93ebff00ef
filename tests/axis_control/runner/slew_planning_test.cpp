// Slew arithmetic: pier side, way round, travel over the pole, alt-azimuth
// lead, find-home fold, pre-positioning ramp and manual-motion acceptance.
#include "axis_control/runner/slew_planning.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include <erfa.h>

#include "foundations/astro/angle_units.h"

namespace zarvik::test {
namespace {

// Stands for an unknown angle, elevation or speed. Comparisons such as < and > are false with it,
// so a bare limit check would let it through; the tests below pin down what each helper does
// instead.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// For results of a few additions on small angles. Cases with large counts or longer sums use 1e-9
// instead.
constexpr double kTol = 1e-12;

TEST(SlewPlanning, SortByMagnitudeKeepsTiesInOrderAndLeavesTheOtherWaySecond) {
    // The direct difference is 0.7 - 1.0 = -0.3 rad and the other way round is 2π - 0.3. The sort
    // works in place and returns the smallest, so c[1] must be read after the call.
    auto c = AngleCandidates(0.7, 1.0);
    EXPECT_NEAR(SortByMagnitude(c), -0.3, kTol);
    EXPECT_NEAR(c[1], kTwoPi - 0.3, kTol);
    // π and -π have equal magnitude, so only a stable order decides: the one listed first wins and
    // the other stays second, ahead of 3π. An unstable sort could reverse a half-turn move.
    std::array<double, 3> tie{kPi, -kPi, 3 * kPi};
    EXPECT_EQ(SortByMagnitude(tie), kPi);
    EXPECT_EQ(tie[1], -kPi);
}

TEST(SlewPlanning, ElevationLimitAcceptsTheLimitAndRefusesBelowWithBothElevations) {
    const double limit = 10.0 * kDegToRad;
    // The limit itself is accepted, and an empty result means no refusal. With the first argument
    // false the check is off, so even -0.5 rad, below the horizon, passes.
    EXPECT_FALSE(ElevationRefusal(true, limit, limit));
    EXPECT_FALSE(ElevationRefusal(false, -0.5, limit));
    const auto below = ElevationRefusal(true, 9.9 * kDegToRad, limit);
    ASSERT_TRUE(below);
    EXPECT_EQ(below->French, "La coordonnée de pointage sollicité est en dessous de la hauteur limite (9.9°<10.0°) !");
    // An unknown elevation is refused, though NaN < limit is false.
    EXPECT_TRUE(ElevationRefusal(true, kNaN, limit));
}

// Clearances are signed minutes of hour angle, negative east of the meridian, while hourAngle is
// in radians. The field flips says whether the clearance rule returns a side at all; flip and side
// are what the full decision must then give.
struct PierCase {
    const char* name;
    TGermanSide current;
    double hourAngle;
    int eastMin, westMin;
    bool flips;
    TFlipFashion flip;
    TGermanSide side;
};

TEST(SlewPlanning, PierSideOfADestinationFollowsTheClearances) {
    // From the west the mount flips once the hour angle reaches westMin; from the east, once it is
    // below eastMin. So 29 minutes against a clearance of 30 stays and 30 flips, while -20 against
    // -20 stays and -21 flips. With both clearances zero, the meridian itself belongs to the east
    // side. An unknown hour angle flips from either known side, and an unknown side never flips
    // here.
    const PierCase cases[] = {
        {"west, meridian, no clearance", WestSideOfPier, 0.0, 0, 0, true, FlipWest_2_East, EastSideOfPier},
        {"east, meridian, no clearance", EastSideOfPier, 0.0, 0, 0, false, NoFlip, EastSideOfPier},
        {"east, just east of the meridian", EastSideOfPier, -1e-9, 0, 0, true, FlipEast_2_West, WestSideOfPier},
        {"west, east of the meridian", WestSideOfPier, -0.5, 0, 0, false, NoFlip, WestSideOfPier},
        {"west, inside the west clearance", WestSideOfPier, MinutesToHourAngle(29), 0, 30, false, NoFlip, WestSideOfPier},
        {"west, at the west clearance", WestSideOfPier, MinutesToHourAngle(30), 0, 30, true, FlipWest_2_East, EastSideOfPier},
        {"east, at the east clearance", EastSideOfPier, MinutesToHourAngle(-20), -20, 0, false, NoFlip, EastSideOfPier},
        {"east, past the east clearance", EastSideOfPier, MinutesToHourAngle(-21), -20, 0, true, FlipEast_2_West, WestSideOfPier},
        {"west, unknown hour angle", WestSideOfPier, kNaN, 0, 0, true, FlipWest_2_East, EastSideOfPier},
        {"east, unknown hour angle", EastSideOfPier, kNaN, 0, 0, true, FlipEast_2_West, WestSideOfPier},
        {"unknown side", UnknowSideOfPier, 1.0, 0, 0, false, NoFlip, UnknowSideOfPier},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto d = DestinationPierSideFor(c.current, c.hourAngle, c.eastMin, c.westMin);
        ASSERT_EQ(bool(d), c.flips);
        // With no side imposed and no flip forced, the full decision must reduce to the clearance
        // rule tested just above.
        const TPierDecision all = DecideGermanFlip(c.current, false, UnknowSideOfPier, false, c.hourAngle, c.eastMin, c.westMin);
        EXPECT_EQ(all.Flip, c.flip);
        EXPECT_EQ(all.Side, c.side);
    }
}

TEST(SlewPlanning, ImposedSideThenForcedFlipOverrideTheClearances) {
    // Imposed side equal to the current one: no flip whatever the clearances say.
    auto d = DecideGermanFlip(WestSideOfPier, true, WestSideOfPier, true, 0.5, 0, 0);
    // Both other rules ask for a flip here: the hour angle of 0.5 rad is past a zero west
    // clearance, and the forced flag is set. The imposed side outranks them.
    EXPECT_EQ(d.Flip, NoFlip);
    EXPECT_EQ(d.Side, WestSideOfPier);
    // At 0.5 rad the clearances would keep the east side, so this flip comes from the imposed side
    // alone.
    d = DecideGermanFlip(EastSideOfPier, true, WestSideOfPier, false, 0.5, 0, 0);
    EXPECT_EQ(d.Flip, FlipEast_2_West);
    EXPECT_EQ(d.Side, WestSideOfPier);
    // The same position with nothing imposed: now only the forced flag causes the flip.
    d = DecideGermanFlip(EastSideOfPier, false, UnknowSideOfPier, true, 0.5, 0, 0);
    EXPECT_EQ(d.Flip, FlipEast_2_West);
    // A forced flip from an unknown side is handled as if the mount were on the west, so it ends
    // on a known side, the east.
    d = DecideGermanFlip(UnknowSideOfPier, false, UnknowSideOfPier, true, 0.5, 0, 0);
    EXPECT_EQ(d.Flip, FlipWest_2_East);
    EXPECT_EQ(d.Side, EastSideOfPier);
}

// Expected travels are signed radians. On a flip, dDec is the whole path over the pole, not the
// difference of the two declinations.
struct TravelCase {
    const char* name;
    TEquatorialTravelInput in;
    double dRA, dDec;
};

// The target pair comes before the current pair, and the destination hour angle before the current
// one; all are doubles, so a swap would compile. The cable fields keep their defaults, and the
// fork test below sets them itself.
TEquatorialTravelInput Travel(TMountType m, TFlipFashion f, bool south, bool dir2, double ra, double dec, double cra,
                              double cdec, double hd, double hc) {
    TEquatorialTravelInput i;
    i.Mount = m;
    i.Flip = f;
    i.SouthernSite = south;
    i.Axis2DirPositif = dir2;
    i.TargetRA = ra;
    i.TargetDec = dec;
    i.CurrentRA = cra;
    i.CurrentDec = cdec;
    i.DestinationHourAngle = hd;
    i.CurrentHourAngle = hc;
    return i;
}

// Way round and flips over both hemispheres and all three mount kinds.
TEST(SlewPlanning, WayRoundAndTravelOverThePole) {
    // Hour angle falls as right ascension rises. From 3.0 to 3.3 rad the short way of -0.3 would
    // cross π, so a fork goes round by 2π - 0.3, while a German mount without a flip still takes
    // -0.3. A northern flip from declination 0.3 to 0.5 travels π - 0.3 - 0.5 = 2.342 rad; the
    // southern one is its mirror, -2.342. East to west, the short way is -0.158 rad; a turn is
    // added when the hour angles lie beyond 6 h on opposite sides, as -2.5 and 2.0 do, but not for
    // -2.5 and 1.0.
    const TravelCase cases[] = {
        {"fork near +12h takes the long way", Travel(Equatorial_ForkMount, NoFlip, false, true, 0.7, 0.2, 1.0, 0.1, 3.3, 3.0),
         kTwoPi - 0.3, 0.1},
        {"fork away from 12h takes the short way", Travel(Equatorial_ForkMount, NoFlip, false, true, 0.7, 0.2, 1.0, 0.1, 1.3, 1.0),
         -0.3, 0.1},
        {"fork, southern site, same rule", Travel(Equatorial_ForkMount, NoFlip, true, true, 0.7, -0.2, 1.0, -0.1, 3.3, 3.0),
         kTwoPi - 0.3, -0.1},
        {"german without flip takes the short way", Travel(Equatorial_GermanMount, NoFlip, false, true, 0.7, 0.2, 1.0, 0.1, 3.3, 3.0),
         -0.3, 0.1},
        {"german west to east, north", Travel(Equatorial_GermanMount, FlipWest_2_East, false, true, 1.0, 0.5, 1.2, 0.3, 0.2, 0.0),
         1.0 + kPi - 1.2, 0.2 + kPi - 1.0},
        {"german west to east, axis 2 reversed, sense forced", Travel(Equatorial_GermanMount, FlipWest_2_East, false, false, 1.0, 0.5, 1.2, 0.3, 0.2, 0.0),
         1.0 + kPi - 1.2 - kTwoPi, 0.2 + kPi - 1.0},
        {"german east to west, north, sense forced", Travel(Equatorial_GermanMount, FlipEast_2_West, false, true, 2.0, 0.5, 5.3, 0.3, 2.0, -2.5),
         2.0 - kPi + kTwoPi - 5.3 + kTwoPi, 0.2 + kPi - 1.0},
        {"german east to west, sides not both beyond 6h: short way", Travel(Equatorial_GermanMount, FlipEast_2_West, false, true, 2.0, 0.5, 5.3, 0.3, 1.0, -2.5),
         2.0 - kPi + kTwoPi - 5.3, 0.2 + kPi - 1.0},
        {"german west to east, south", Travel(Equatorial_GermanMount, FlipWest_2_East, true, true, 1.0, -0.5, 1.2, -0.3, 0.2, 0.0),
         1.0 + kPi - 1.2, -0.2 - 2.0 * (-0.5 + kPi / 2)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto t = EquatorialTravel(c.in);
        EXPECT_NEAR(t.dRA, c.dRA, 1e-9);
        EXPECT_NEAR(t.dDec, c.dDec, 1e-9);
    }
}

// A fork whose cables let its hour-angle axis turn past ±12 h takes the short
// way across 12 h below the pole when its arrival, and the move after it,
// stay within that range; never beyond it, counted from where the axis
// stands (not from the hour angle read, folded into ±12 h).
TEST(SlewPlanning, ForkAcrossTwelveHoursWithinItsCables) {
    const double h = kPi / 12.0;  // one hour of hour angle
    // Read at −11.7 h; the place 0.6 h (9°) away across 12 h below the pole
    // (right ascension +0.6 h), or 0.6 h back towards the meridian (−0.6 h).
    const double cur = 1.0, curHA = -11.7 * h;
    // Marks the axis's own position as unknown; those rows are then reckoned from the hour angle
    // read, -11.7 h.
    const double nan = std::nan("");
    // The fields low and high are the hour-angle span still to be covered after arrival. Going 0.6
    // h from -11.7 h arrives at -12.3 h: allowed with 1 h of room, refused with 0.2 h, and refused
    // again if a later -0.8 h would reach -13.1 h. An axis standing at 12.3 h would wind to 12.9
    // h, past 12.5 h, so it goes back round. One already outside its range at 12.5 h goes to -10.9
    // h rather than 13.1 h.
    struct {
        const char* name;
        double shortWay, axis, beyond, low, high, dRA;
    } cases[] = {
        {"no turn past 12 h: the long way", 0.6 * h, nan, 0.0, 0.0, 0.0, 0.6 * h - kTwoPi},
        {"an hour past 12 h allowed: the short way", 0.6 * h, nan, 1.0 * h, 0.0, 0.0, 0.6 * h},
        {"too little room past 12 h: the long way", 0.6 * h, nan, 0.2 * h, 0.0, 0.0, 0.6 * h - kTwoPi},
        {"the pass after the arrival winds past the cables: the long way", 0.6 * h, nan, 1.0 * h, -0.8 * h, 0.0,
         0.6 * h - kTwoPi},
        {"the pass after the arrival unwinds: the short way", 0.6 * h, nan, 1.0 * h, 0.0, 3.0 * h, 0.6 * h},
        {"the axis stands wound past 12 h, the short way winds it further: the long way", -0.6 * h, 12.3 * h,
         0.5 * h, 0.0, 0.0, -0.6 * h + kTwoPi},
        {"the axis stands wound past 12 h, the short way unwinds it", 0.6 * h, 12.3 * h, 0.5 * h, 0.0, 0.0, 0.6 * h},
        {"the axis wound past its cables: the way that unwinds most", -0.6 * h, 12.5 * h, 0.2 * h, 0.0, 0.0,
         -0.6 * h + kTwoPi},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        double target = cur + c.shortWay;
        NormalizeAngle2Pi(target);
        // The hour angle moves against the right ascension, hence the minus sign. It is passed
        // unfolded, so 0.6 h gives -12.3 h and not +11.7 h.
        TEquatorialTravelInput in =
            Travel(Equatorial_ForkMount, NoFlip, false, true, target, 0.2, cur, 0.1, curHA - c.shortWay, curHA);
        in.AxisHourAngle = c.axis;
        in.HourAngleBeyond12h = c.beyond;
        in.SpanAfterLow = c.low;
        in.SpanAfterHigh = c.high;
        const auto t = EquatorialTravel(in);
        EXPECT_NEAR(t.dRA, c.dRA, 1e-9);
        EXPECT_NEAR(t.dDec, 0.1, 1e-9);
    }
}

TEST(SlewPlanning, AzimuthNeverCrossesNorth) {
    struct {
        double from, to, travel;
    } cases[] = {{350, 10, -340}, {10, 350, 340}, {100, 120, 20}, {120, 100, -20}, {0, 359, 359}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.from);
        // The call takes the destination first, the reverse of the table's order. From 350° to 10°
        // the answer is the plain difference, -340°, not the shorter +20° through north.
        EXPECT_NEAR(AzimuthTravel(c.to * kDegToRad, c.from * kDegToRad) * kRadToDeg, c.travel, 1e-9);
    }
}

TEST(SlewPlanning, AltazLeadAddsTheSkyMotionUntilTheMoveTimeSettles) {
    // The target drifts 0.01° per second in azimuth (across north) and -0.005°
    // per second in elevation; the move takes 10 s plus 1 s per 1000 counts.
    const THorizontalShift start{kTwoPi - 0.001 * kDegToRad, 0.5};
    // The azimuth starts 0.001° short of a full turn and folds to zero after 0.1 s. The lead must
    // therefore take the drift as a wrapped difference; a plain one would read nearly -360°, or
    // about -3.6 million counts.
    auto place = [&](double s) {
        THorizontalShift p{start.Azimuth + 0.01 * s * kDegToRad, start.Elevation - 0.005 * s * kDegToRad};
        NormalizeAngle2Pi(p.Azimuth);
        return p;
    };
    auto time = [](double counts) { return 10.0 + std::fabs(counts) / 1000.0; };
    // At this scale the drift is 100 counts per second in azimuth and -50 in elevation.
    const double degPerCount = 1e-4;
    const auto lead = AltazLeadIteration(1000.0, 500.0, true, time, place, start, degPerCount, degPerCount);
    EXPECT_TRUE(lead.Converged);
    // Fixed point: t = 10 + (1000 + 100 t)/1000 -> t = 11/0.9.
    const double t = 11.0 / 0.9;
    // The time settles at 12.22 s, giving about 2222 azimuth counts and -111 elevation counts. One
    // second of error in the time changes the next estimate by only 0.1 s, so few passes are
    // needed.
    EXPECT_NEAR(lead.AzimuthCounts, 1000.0 + 100.0 * t, 2.0);
    EXPECT_NEAR(lead.ElevationCounts, 500.0 - 50.0 * t, 2.0);
    EXPECT_LT(lead.Iterations, 20);
    // A move time that never settles stops at the bound.
    int n = 0;
    // Gives 1 and 0 in turn whatever the counts, so the time has no fixed point to settle on.
    auto wild = [&](double) { return double(++n % 2); };
    const auto bounded = AltazLeadIteration(0.0, 0.0, false, wild, place, start, degPerCount, degPerCount, 7);
    EXPECT_FALSE(bounded.Converged);
    EXPECT_EQ(bounded.Iterations, 7);
}

TEST(SlewPlanning, FindHomeOffsetTakesTheSmallestOfThreeTurns) {
    // Counts per turn. The offset is the count difference, moved by a turn when that makes it
    // smaller: -400,000 - 700,000 = -1,100,000 becomes -100,000. At exactly half a turn the
    // unmoved difference is kept, so the sign stays positive.
    const std::uint32_t n = 1'000'000;
    const double k = kTwoPi / n;
    EXPECT_NEAR(FindHomeAxisOffset(1500, 1000, n), 500 * k, kTol);
    EXPECT_NEAR(FindHomeAxisOffset(1000 + n - 100, 1000, n), -100 * k, kTol);  // wrapped past the turn
    EXPECT_NEAR(FindHomeAxisOffset(-400'000, 700'000, n), -100'000 * k, 1e-9);
    EXPECT_NEAR(FindHomeAxisOffset(500'000, 0, n), 500'000 * k, kTol);  // a tie: the first one
    // Counts near the 32-bit limits do not overflow.
    EXPECT_NEAR(FindHomeAxisOffset(2'147'483'000, -2'147'483'000, 4'294'967'295u), -1295 * kTwoPi / 4'294'967'295.0,
                1e-9);
}

TEST(SlewPlanning, FindHomeFoldTable) {
    // The tag names the branch taken. Up to -270° a turn is added (-280 gives 80), and from 270°
    // one is removed. Above -270° up to -90° the result is -180° minus the angle (-100 gives -80);
    // from 90° to below 270° it is 180° minus the angle (100 gives 80). Exactly ±90° counts as
    // flipped although the declination is unchanged, whereas ±270° does not.
    struct {
        double g_deg;
        double dec_deg;
        bool flip;
        int tag;
    } cases[] = {
        {-280, 80, false, 1}, {-270, 90, false, 1}, {-269, 89, true, 2}, {-100, -80, true, 2}, {-90, -90, true, 2},
        {-89, -89, false, 0}, {30, 30, false, 0},   {89.9, 89.9, false, 0}, {90, 90, true, 3},  {100, 80, true, 3},
        {269, -89, true, 3},  {270, -90, false, 4}, {280, -80, false, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.g_deg);
        const TFoldedHome f = FoldFindHomeDeclination(4.0, c.g_deg * kDegToRad, WestSideOfPier);
        EXPECT_NEAR(f.Dec * kRadToDeg, c.dec_deg, 1e-9);
        EXPECT_EQ(f.Flip, c.flip);
        EXPECT_EQ(f.Tag, c.tag);
        EXPECT_EQ(f.Side, c.flip ? EastSideOfPier : WestSideOfPier);
        // A flip moves the place by 12 h: 4.0 + π = 7.142, folded back to 0.858 rad. Right
        // ascension and side must change together, or the place would describe the wrong tube
        // position.
        EXPECT_NEAR(f.RA, c.flip ? 4.0 + kPi - kTwoPi : 4.0, 1e-12);
    }
    // With no known side there is no opposite, so a fold must not invent one.
    EXPECT_EQ(OppositeSide(UnknowSideOfPier), UnknowSideOfPier);
}

TEST(SlewPlanning, PrePositionRampOffsetIsSignedAndZeroForAnAxisAtRest) {
    // The time is 100 / 50 = 2 and stays positive when both signs are reversed below; only the
    // offset takes the direction of motion.
    auto r = PrePositionRampOffset(100.0, 50.0, 100.0);
    EXPECT_DOUBLE_EQ(r.RampTime, 2.0);
    EXPECT_DOUBLE_EQ(r.Offset, 100.0);
    r = PrePositionRampOffset(-100.0, -50.0, 100.0);
    EXPECT_DOUBLE_EQ(r.RampTime, 2.0);
    EXPECT_DOUBLE_EQ(r.Offset, -100.0);
    // At rest the ratio would be 0/0. Zeros must come back for that and for an unknown speed, so
    // that no NaN reaches a target position.
    for (double v : {0.0, kNaN}) {
        r = PrePositionRampOffset(v, 0.0, 0.0);
        EXPECT_EQ(r.RampTime, 0.0);
        EXPECT_EQ(r.Offset, 0.0);
    }
}

// The lowest elevation of a travel, against the hour-angle-to-horizon
// conversion of the reference library at the places where it falls.
TEST(SlewPlanning, LowestElevationOnTravelFollowsBothAxesAtTheirSpeeds) {
    const double phi = 0.8;
    const auto reference = [&](double h, double d) {
        double az = 0.0, el = 0.0;
        eraHd2ae(h, d, phi, &az, &el);
        return el;
    };
    const double deg = kDegToRad;
    // The hour angle alone, under the pole: lowest there.
    EXPECT_NEAR(LowestElevationOnTravel(phi, 0.0, 60 * deg, kPi, 0.0, 1.0, 1.0), reference(kPi, 60 * deg), 1e-9);
    // Over the pole: the declination axis past +90° is the place 12 h round.
    EXPECT_NEAR(LowestElevationOnTravel(phi, 0.0, 60 * deg, 0.0, 60 * deg, 1.0, 1.0), reference(kPi, 60 * deg), 1e-9);
    // The axis stands at 170° and does not move. That is declination 10° seen 12 h round, so a
    // position past the pole has to be folded before its elevation is taken.
    EXPECT_NEAR(LowestElevationOnTravel(phi, 0.0, 170 * deg, 0.0, 0.0, 1.0, 1.0), reference(kPi, 10 * deg), 1e-9);
    // From the equator on the meridian to the pole and 6 h round: a fast
    // hour-angle axis takes the tube low, a fast declination axis does not.
    const double lowFast1 = LowestElevationOnTravel(phi, 0.0, 0.0, kPi / 2, kPi / 2, 10.0, 1.0);
    // The hour-angle axis ends its 90° while the ten times slower declination axis has covered
    // only 9°, and the elevation is lowest at that moment.
    EXPECT_NEAR(lowFast1, reference(kPi / 2, 9 * deg), 0.2 * deg);
    const double lowFast2 = LowestElevationOnTravel(phi, 0.0, 0.0, kPi / 2, kPi / 2, 1.0, 10.0);
    // With the speeds exchanged the declination climbs first, and no point of the travel is lower
    // than the start.
    EXPECT_NEAR(lowFast2, reference(0.0, 0.0), 1e-9);
    // An unknown start must give an unknown result, not a believable elevation.
    EXPECT_TRUE(std::isnan(LowestElevationOnTravel(phi, kNaN, 0.0, 0.0, 0.0, 1.0, 1.0)));
}

TEST(SlewPlanning, ManualMotionOnlyWhileTrackingStoppedOrMovingByHand) {
    for (TGlobalStatus s : {Gstat_Tracking, Gstat_Stopped, Gstat_PaddleActive})
        EXPECT_FALSE(ManualMotionRefusal(s, 60.0, 18000.0)) << int(s);
    // The speed is well inside the limit, so the status alone causes these refusals.
    for (TGlobalStatus s : {Gstat_Parked, Gstat_ParkingTo, Gstat_SlewingTo, Gstat_Homing, Gstat_OFFLINE,
                            Gstat_Break_Emergency, Gstat_TrackSatellite})
        EXPECT_TRUE(ManualMotionRefusal(s, 60.0, 18000.0)) << int(s);
    // The limit applies to the magnitude and includes the limit itself, in either direction. NaN
    // needs a refusal of its own, since it never compares as greater than the limit.
    EXPECT_FALSE(ManualMotionRefusal(Gstat_Tracking, -18000.0, 18000.0));
    EXPECT_TRUE(ManualMotionRefusal(Gstat_Tracking, 18000.5, 18000.0));
    EXPECT_TRUE(ManualMotionRefusal(Gstat_Tracking, kNaN, 18000.0));
    EXPECT_TRUE(ManualMotionRefusal(Gstat_Tracking, std::numeric_limits<double>::infinity(), 18000.0));
}

}  // namespace
}  // namespace zarvik::test
