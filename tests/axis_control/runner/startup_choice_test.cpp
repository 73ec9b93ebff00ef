// The start-up the command thread runs, rule by rule, and the reset policy.
#include <gtest/gtest.h>

#include <string>

#include "axis_control/runner/startup_choice.h"

namespace zarvik::test {
namespace {

using R = TStartupRun;

// The text in what is printed when a row fails, so it should state the situation that the flags
// encode.
struct Case {
    const char* what;
    TStartupFacts facts;
    R expected;
};

// Five bools in a row are easy to swap, and the compiler would not notice; keep the order of the
// column header in the table below. AltAzMount is not set here, so a test that needs it sets it
// afterwards.
TStartupFacts F(TstartupMountScheme s, bool reset, bool parked, bool phased, bool absolute, bool accel) {
    TStartupFacts f;
    f.Scheme = s;
    f.ResetBothAxes = reset;
    f.WasParked = parked;
    f.BothPhased = phased;
    f.AbsoluteEncoders = absolute;
    f.Accelerometers = accel;
    return f;
}

// Several facts often hold at once, and the rows fix which one wins. Marks and last-error schemes
// win even with reset, parked, rings and accelerometers all set. A phasing request beats being
// parked. Absolute rings beat both unparking and resuming. Accelerometers take over when phasing
// is lost or both axes were reset, but not from a mount that can resume; with an unknown scheme
// they come last if it was parked.
TEST(StartupChoice, FirstRuleThatHoldsWins) {
    //                                scheme              reset  parked phased absolute accel
    const Case cases[] = {
        {"powered, phased, unpark scheme", F(Use_Unpark, false, false, true, false, false), R::Resume},
        {"powered, phased, absolute scheme", F(Use_Absolute, false, false, true, false, false), R::Resume},
        {"resume even with accelerometers", F(Use_Unpark, false, false, true, false, true), R::Resume},
        {"marker lost on one drive", F(Use_Unpark, false, false, false, false, false), R::InvalidConfiguration},
        {"one drive reset, marker lost, accelerometers", F(Use_Unpark, false, false, false, false, true),
         R::AccelerometersFirst},
        {"parked", F(Use_Unpark, false, true, true, false, false), R::Unpark},
        {"parked after a reset", F(Use_Unpark, true, true, false, false, false), R::Unpark},
        {"parked with absolute rings", F(Use_Unpark, false, true, true, true, false), R::AbsoluteEncoders},
        {"marks", F(Use_Marks, false, false, true, false, false), R::MarksOrRecovery},
        {"last error", F(Use_recoveryError, true, true, false, true, true), R::MarksOrRecovery},
        {"phasing asked", F(Do_Perform_Phasing, false, true, true, false, true), R::AutoPhasing},
        {"both reset, not parked", F(Use_Unpark, true, false, true, false, false), R::AutoPhasing},
        {"both reset, not parked, accelerometers", F(Use_Unpark, true, false, true, false, true),
         R::AccelerometersFirst},
        {"unknown scheme, accelerometers", F(Unknow_startup, false, false, false, false, true),
         R::AccelerometersFirst},
        {"accelerometer scheme while parked", F(Use_Acceleros, false, true, false, false, true),
         R::AccelerometersFirst},
        {"absolute scheme, rings, not parked", F(Use_Absolute, false, false, true, true, false), R::AbsoluteEncoders},
        {"absolute rings beat accelerometers when parked", F(Use_Absolute, false, true, false, true, true),
         R::AbsoluteEncoders},
        {"parked, unknown scheme, accelerometers", F(Unknow_startup, false, true, false, false, true),
         R::AccelerometersLast},
        {"unknown scheme, nothing", F(Unknow_startup, false, false, true, false, false), R::InvalidConfiguration},
        {"accelerometer scheme without the box", F(Use_Acceleros, false, false, true, false, false),
         R::InvalidConfiguration},
        {"absolute scheme without rings, reset", F(Use_Absolute, true, false, true, false, false),
         R::InvalidConfiguration},
    };
    // Some rows differ by a single fact, which shows a rule's effect. With the unpark scheme,
    // phased drives resume; losing the phasing makes the configuration invalid; adding
    // accelerometers to that gives AccelerometersFirst. EXPECT lets the remaining rows run after a
    // failure.
    for (const auto& c : cases) EXPECT_EQ(ChooseStartup(c.facts), c.expected) << c.what;
}

// A refused start-up names the setting to change and what fits this mount.
TEST(StartupChoice, ARefusalSaysWhatToChoose) {
    // Apart from the mount kind, these facts equal those of the "box off" row. Both are refused
    // alike, but the hint must speak of the mount first: telling the user to enable the module
    // would not help here.
    TStartupFacts altaz = F(Use_Acceleros, false, false, true, false, false);
    altaz.AltAzMount = true;
    const struct {
        const char* what;
        TStartupFacts facts;
        const char* says;
    } cases[] = {
        {"box scheme on an alt-azimuth mount", altaz, "Une monture altazimutale ne peut démarrer avec le module"},
        {"box scheme, box off", F(Use_Acceleros, false, false, true, false, false), "qui n'est pas activé"},
        {"absolute scheme without rings", F(Use_Absolute, true, false, true, false, false),
         "demande des codeurs absolus"},
        {"no scheme", F(Unknow_startup, false, false, true, false, false), "Aucun mode de démarrage n'est choisi"},
        {"phasing lost, not parked", F(Use_Unpark, false, false, false, false, false),
         "choisissez « Executer un \"phasing\" des axes »"},
    };
    for (const auto& c : cases) {
        // A hint has meaning only for a refused start-up, so the refusal is asserted first. A
        // failure here ends the whole test, not just the row.
        ASSERT_EQ(ChooseStartup(c.facts), R::InvalidConfiguration) << c.what;
        const std::string hint = StartupRefusalHint(c.facts);
        // Only a fragment is searched for, so the rest of the sentence can be reworded without
        // breaking the row. The check after it requires the path to the setting in each of these
        // hints.
        EXPECT_NE(hint.find(c.says), std::string::npos) << c.what << ": " << hint;
        EXPECT_NE(hint.find("Configuration > « Mode de démarrage de la monture »"), std::string::npos) << c.what;
    }
}

// The three forced schemes are those that ChooseStartup sends to phasing, marks or recovery on the
// scheme alone. The others can depend on what the drives still hold, such as their phasing, which
// a forced reset could destroy. An unknown scheme belongs with them, so having chosen nothing does
// not force a reset.
TEST(StartupChoice, ResetPolicyOfEachScheme) {
    EXPECT_EQ(ResetPolicyFor(Do_Perform_Phasing), ForceReset);
    EXPECT_EQ(ResetPolicyFor(Use_Marks), ForceReset);
    EXPECT_EQ(ResetPolicyFor(Use_recoveryError), ForceReset);
    EXPECT_EQ(ResetPolicyFor(Unknow_startup), AutoReset);
    EXPECT_EQ(ResetPolicyFor(Use_Unpark), AutoReset);
    EXPECT_EQ(ResetPolicyFor(Use_Acceleros), AutoReset);
    EXPECT_EQ(ResetPolicyFor(Use_Absolute), AutoReset);
}

}  // namespace
}  // namespace zarvik::test
