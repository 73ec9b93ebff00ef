// Drive-fault decoding, the restart budget and the fault texts of the main window.
#include <gtest/gtest.h>

#include "control_panel/main_window/main_faults.h"

namespace zarvik {
namespace {

// Cases set several bits at once to pin the ranking: over-temperature beats commutation and motion
// error, commutation beats a bus voltage fault, and foldback beats motion error. Reordering the
// checks in ControllerFaultText breaks these cases.
TEST(MainFaults, FirstMatchingBitDecidesTheText) {
    struct Case {
        // A plain function pointer, so the lambdas in the table must stay captureless.
        void (*set)(TAxisInfosData&);
        const char* text;
    };
    const Case cases[] = {
        {[](TAxisInfosData& d) {
             d.EventStatus.OvertemperatureFault = d.EventStatus.CommutationError = d.EventStatus.MotionError = true;
         },
         "Contrôleur (AD) : problème de surtempérature !"},
        {[](TAxisInfosData& d) { d.EventStatus.CommutationError = d.EventStatus.BusVoltageFault = true; },
         "Contrôleur (AD) : problème de commutation !"},
        {[](TAxisInfosData& d) {
             // BusVoltageFault opens the voltage branch and the DriveStatus bits only refine its
             // text; with both set, over-voltage is named.
             d.EventStatus.BusVoltageFault = true;
             d.DriveStatus.Overvoltage = d.DriveStatus.Undervoltage = true;
         },
         "Contrôleur (AD) : problème de sur-tension !"},
        {[](TAxisInfosData& d) {
             d.EventStatus.BusVoltageFault = true;
             d.DriveStatus.Undervoltage = true;
         },
         "Contrôleur (AD) : problème de sous-tension !"},
        {[](TAxisInfosData& d) { d.EventStatus.BusVoltageFault = true; },
         "Contrôleur (AD) : problème de tension VBUS* !"},
        {[](TAxisInfosData& d) { d.EventStatus.CurrentFoldback = d.EventStatus.MotionError = true; },
         "Contrôleur (AD) : problème de surcourant !"},
        {[](TAxisInfosData& d) { d.EventStatus.MotionError = true; },
         "!! ERREUR !! Contrôleur (AD) : problème de dépassement de l'erreur de trajectoire admissible (choc ou "
         "butée ?) !"},
    };
    for (const Case& c : cases) {
        // A fresh record for each case keeps the bits of the previous one from deciding the text.
        TAxisInfosData d;
        c.set(d);
        EXPECT_EQ(ControllerFaultText(d, "AD"), std::optional<std::string>(c.text));
    }
    // Bits that are no fault, alone.
    TAxisInfosData calm;
    calm.EventStatus.Motion_Complete = calm.EventStatus.PositiveLimit = true;
    // Without BusVoltageFault or CurrentFoldback in EventStatus, these drive bits alone raise no
    // text.
    calm.DriveStatus.Overvoltage = calm.DriveStatus.InFoldback = true;
    EXPECT_FALSE(ControllerFaultText(calm, "AD").has_value());
}

TEST(MainFaults, AxisOneWinsASameTickFault) {
    TAxisInfosData a1, a2;
    EXPECT_FALSE(FirstAxisFault(a1, "AD", a2, "DEC").has_value());
    a2.EventStatus.MotionError = true;
    auto f = FirstAxisFault(a1, "AD", a2, "DEC");
    ASSERT_TRUE(f.has_value());
    EXPECT_EQ(f->Axis, 2);
    // Axis 2 keeps its motion error from above, so both axes are now at fault and the answer shows
    // which one is taken first.
    a1.EventStatus.CurrentFoldback = true;
    f = FirstAxisFault(a1, "AD", a2, "DEC");
    ASSERT_TRUE(f.has_value());
    EXPECT_EQ(f->Axis, 1);
    EXPECT_EQ(f->Text, "Contrôleur (AD) : problème de surcourant !");
}

TEST(MainFaults, RestartBudgetAllowsMaxPlusOneRestarts) {
    TGeneral_Parameters g;
    g.IsAbsoluteEnc = true;
    g.RestartAutoError = true;
    g.NbreAttemptErrorMx = 2;
    // Attempts made before each fault: 0, 1, 2 restart; 3 ends the run's budget.
    EXPECT_TRUE(AutoRestartAllowed(g, false, 0));
    // The limit is inclusive: with a maximum of 2, a count of 2 still restarts, which makes three
    // restarts in all.
    EXPECT_TRUE(AutoRestartAllowed(g, false, 2));
    EXPECT_FALSE(AutoRestartAllowed(g, false, 3));
    g.RestartAutoError = false;
    // RestartAutoError is the master switch: when off, it refuses even the first attempt, whatever
    // the second argument says.
    EXPECT_FALSE(AutoRestartAllowed(g, true, 0));
    g.RestartAutoError = true;
    g.IsAbsoluteEnc = false;
    // Without absolute encoders the second argument decides: false refuses here, true allows on
    // the next line.
    EXPECT_FALSE(AutoRestartAllowed(g, false, 0));
    EXPECT_TRUE(AutoRestartAllowed(g, true, 0));

    EXPECT_EQ(RecoveryScheme(g), Use_recoveryError);
    g.IsAbsoluteEnc = true;
    EXPECT_EQ(RecoveryScheme(g), Use_Absolute);
}

// Whole sentences are compared, so a change of wording, accents or spacing has to be made here
// too.
TEST(MainFaults, ForcedSchemeTexts) {
    EXPECT_EQ(ForcedSchemeText(Use_Absolute),
              "Le prochain mode de démarrage a été forcé sur le mode \"Codeurs absolus\" !");
    EXPECT_EQ(ForcedSchemeText(Use_recoveryError),
              "Le prochain mode de démarrage a été forcé sur le mode \"auto-recovery\" !");
    EXPECT_EQ(ForcedSchemeText(Use_Marks), "Le prochain mode de démarrage a été forcé sur démarrage sur les marques !");
    EXPECT_EQ(ForcedSchemeText(Do_Perform_Phasing),
              "Le prochain mode de démarrage a été forcé sur démarrage par phasing !");
    EXPECT_EQ(ForcedSchemeText(Use_Unpark), "");
    EXPECT_EQ(ForcedSchemeText(Use_Acceleros), "");
}

// The last argument picks the ending: true announces the automatic restart, false explains the Yes
// and No answers.
TEST(MainFaults, RestartAndFatalTexts) {
    EXPECT_EQ(MotionErrorText("AD", "X", true), "Une erreur est intervenue (AD) : X - Reprise automatique dans 10s...");
    EXPECT_EQ(MotionErrorText("AD", "X", false),
              "Une erreur est intervenue (AD) : X- \"Oui\" : la monture repart, \"Non\" : la monture reste "
              "déconnectée.");
    // rfind with position 0 can match only at the start, so this checks the prefix; the wording
    // between it and the final cause is left unchecked.
    EXPECT_EQ(FatalErrorText("DEC", "Y").rfind("Une erreur fatale est intervenue (DEC) ! La connexion", 0), 0u);
    EXPECT_TRUE(FatalErrorText("DEC", "Y").ends_with("l'erreur est : Y"));
}

TEST(MainFaults, AcceleroDistanceFromTheMessageWords) {
    // 0 rad plus 7 hundredths is 0.07 rad, about 4.011°. That exceeds the 4.0° threshold, yet one
    // decimal prints both sides as 4.0°.
    EXPECT_EQ(AcceleroQuestion(AcceleroDistanceDeg(0, 7), 4.0),
              "Il y a désaccord entre la position de la monture et celle donnée par les accéléromètres (Distance "
              "4.0° > 4.0°) ! Corriger ?");
    // Whole radians plus signed hundredths.
    EXPECT_NEAR(AcceleroDistanceDeg(1, -50), 0.5 * 57.29577951308232, 1e-9);
}

}  // namespace
}  // namespace zarvik
