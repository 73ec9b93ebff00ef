// The start-up scheme dialog and the dialogs of each scheme's data: which
// schemes show and which are refused, the reference marks with their
// refusals and corrections, the park information, the phasing power, the
// reference phases, the absolute encoders with their defaults table and the
// initial shift.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>
#include <QTimer>
#include <QTest>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "control_panel/dialogs/setup_startup_mount.h"
#include "control_panel/dialogs/startup_scheme_logic.h"
#include "foundations/astro/angle_texts.h"
#include "tests/control_panel/main_form_fixture.h"

namespace zarvik::testing {
namespace {

// Drives the start-up dialogs without a user: fields are set as text, buttons are clicked, and the
// result is read from the global records, the registry and the messages collected by the fixture.
// Records are changed under their lock and published before a dialog is built, because a dialog
// takes its first values when it is constructed. Apply then checks the fields and either stores
// them or refuses with a message. The last tests cover the helpers behind the dialogs: the serial
// number table, the grouped counts and the openers registered by the main window.
constexpr double kPi = 3.14159265358979323846;
constexpr double kDeg = kPi / 180.0;

// Gives each test the same start: a German mount without absolute encoders or position module, the
// unpark scheme and blank marks. The two axes have different counts per turn, 96 million and 48
// million, so a conversion that takes the wrong axis gives a wrong number.
class StartupDialogsTest : public MainFormTest {
protected:
    void SetUp() override {
        MainFormTest::SetUp();
        // Held to the end of SetUp, so the changes and their publication happen under one lock.
        std::lock_guard g(ProcessRecordsLock());
        GeneralParameters.MounType = Equatorial_GermanMount;
        GeneralParameters.IsAbsoluteEnc = false;
        GeneralParameters.AbsAccelePosParams.Enabled = false;
        GeneralParameters.startupMount = Use_Unpark;
        GeneralParameters.InitmarkSetup = TInitmarkSetup{};
        HardwareParametersAxis1.ParamsMiscION.NbStepsPerTour = 96000000;
        HardwareParametersAxis2.ParamsMiscION.NbStepsPerTour = 48000000;
        PublishRecords();
    }
    // Messages pile up during a test, so the tests compare the size before and after an action, or
    // look at the last one.
    std::vector<std::string> messages() const { return prompt.messages(); }
};

TEST_F(StartupDialogsTest, SchemeEntriesShowAndRefuseByEncodersParkAndMount) {
    // One stored state and the dialog expected from it. The flags in visible follow the six
    // entries from index 0, while entry2Enabled concerns the second entry, which is Item(1). An
    // empty error means that no message may appear.
    struct Case {
        const char* name;
        bool absolute, parked, accelero;
        TMountType scope;
        TstartupMountScheme stored;
        std::array<bool, 6> visible;
        bool entry2Enabled;
        int selected;
        const char* caption;  // "" : button hidden
        const char* error;
    };
    // With absolute encoders entries 1 and 5 show; without them entries 0 to 4 do. Entry 1 is
    // greyed in the one case with absolute encoders and no park; the phasing case is not parked
    // either and keeps it. A stored scheme that does not fit the hardware or the mount falls back
    // to entry 2, the marks, with a message. When absolute encoders are on, the scheme is replaced
    // without one.
    const Case cases[] = {
        {"absolute, parked", true, true, false, Equatorial_GermanMount, Use_Marks, {0, 1, 0, 0, 0, 1}, true, 1,
         "Paramètres de parking", ""},
        {"absolute, not parked", true, false, false, Equatorial_GermanMount, Use_Unpark, {0, 1, 0, 0, 0, 1}, false,
         5, "Paramètres", ""},
        {"phasing", false, false, false, Equatorial_ForkMount, Do_Perform_Phasing, {1, 1, 1, 1, 1, 0}, true, 0,
         "Paramètres de phasing", ""},
        {"marks", false, true, false, Equatorial_ForkMount, Use_Marks, {1, 1, 1, 1, 1, 0}, true, 2,
         "Paramètres des marques", ""},
        {"recovery hides the button", false, false, false, Equatorial_ForkMount, Use_recoveryError,
         {1, 1, 1, 1, 1, 0}, true, 3, "", ""},
        {"position module on", false, false, true, Equatorial_GermanMount, Use_Acceleros, {1, 1, 1, 1, 1, 0}, true,
         4, "Réglage des phases de référence", ""},
        {"position module off", false, false, false, Equatorial_GermanMount, Use_Acceleros, {1, 1, 1, 1, 1, 0},
         true, 2, "Paramètres des marques", "Cette option n'est pas valide, activer les capteurs de position !"},
        {"absolute stored without encoders", false, false, false, Equatorial_ForkMount, Use_Absolute,
         {1, 1, 1, 1, 1, 0}, true, 2, "Paramètres des marques",
         "Cette option n'est pas valide, activer les capteurs de position !"},
        {"position module on an alt-az mount", false, false, true, Altaz_Mount, Use_Acceleros, {1, 1, 1, 1, 1, 0},
         true, 2, "Paramètres des marques", "Ce mode de démarrage n'est pas supporté pour une monture ALTAZ !"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // The parked state comes from the registry and not from the records, so it is written
        // separately, before the dialog is built.
        WriteRegisteryValue("\\Park\\", "WasParked", k.parked);
        {
            std::lock_guard g(ProcessRecordsLock());
            GeneralParameters.IsAbsoluteEnc = k.absolute;
            GeneralParameters.AbsAccelePosParams.Enabled = k.accelero;
            GeneralParameters.startupMount = k.stored;
            PublishRecords();
        }
        // Earlier cases may have left messages, so the count is taken just before the constructor,
        // which is where a refusal is reported.
        const std::size_t before = messages().size();
        TFormSetupStartupMount d(k.scope);
        // The dialog is never shown, so isVisible() would be false throughout. isVisibleTo tells
        // whether the entry would appear if the dialog did.
        for (int i = 0; i < 6; ++i) EXPECT_EQ(d.RadioGroupStartup->Item(i)->isVisibleTo(&d), k.visible[i]) << i;
        EXPECT_EQ(d.RadioGroupStartup->Item(1)->isEnabled(), k.entry2Enabled);
        EXPECT_EQ(d.RadioGroupStartup->ItemIndex(), k.selected);
        EXPECT_EQ(d.ButtonParams->isVisibleTo(&d), std::string(k.caption) != "");
        // Made into a string to compare the text; two bare char pointers would compare addresses.
        if (std::string(k.caption) != "") {
            EXPECT_EQ(d.ButtonParams->text().toStdString(), k.caption);
        }
        EXPECT_EQ(d.LabelParkedValue->text(), k.parked ? "OUI" : "NON");
        const auto m = messages();
        if (std::string(k.error).empty()) {
            EXPECT_EQ(m.size(), before);
        } else {
            ASSERT_EQ(m.size(), before + 1);
            EXPECT_EQ(m.back(), k.error);
        }
        // Scheme values run one ahead of the entry indexes: entry 0 is value 1, entry 5 is value
        // 6. Reordering the entries or the enumeration breaks this cast.
        EXPECT_EQ(d.ChosenScheme(), static_cast<TstartupMountScheme>(k.selected + 1));
    }
}

TEST_F(StartupDialogsTest, ChoosingTheModuleEntryByHandIsRefusedOnAnAltazMount) {
    {
        // The module is switched on here, so the refusal below can only come from the mount type.
        std::lock_guard g(ProcessRecordsLock());
        GeneralParameters.AbsAccelePosParams.Enabled = true;
        GeneralParameters.startupMount = Do_Perform_Phasing;
        PublishRecords();
    }
    TFormSetupStartupMount d(Altaz_Mount);
    // The click is undone by the dialog itself: the selection moves to entry 2 and does not return
    // to the phasing entry chosen before.
    d.RadioGroupStartup->Item(4)->click();
    EXPECT_EQ(d.RadioGroupStartup->ItemIndex(), 2);
    ASSERT_FALSE(messages().empty());
    EXPECT_EQ(messages().back(), "Ce mode de démarrage n'est pas supporté pour une monture ALTAZ !");
    // The park parameters of a mount not parked: a message, no dialog.
    d.RadioGroupStartup->Item(1)->click();
    d.ButtonParamsClick();
    EXPECT_EQ(messages().back(), "La monture n'a pas été parkée préalablement, pas d'informations disponibles !");
}

TEST_F(StartupDialogsTest, OkStoresTheChosenSchemeAndCancelKeepsTheStoredOne) {
    // ShowStartupModeDialog blocks until the dialog closes, so the answer must be queued before
    // the call. The zero timer fires inside the dialog's own event loop and finds it as the active
    // modal widget. Entry and ok are captured by value because the timer runs after this function
    // has returned.
    const auto answer = [](int entry, bool ok) {
        QTimer::singleShot(0, [entry, ok] {
            auto* d = qobject_cast<TFormSetupStartupMount*>(QApplication::activeModalWidget());
            ASSERT_NE(d, nullptr);
            d->RadioGroupStartup->Item(entry)->click();
            ok ? d->ButtonOK->click() : d->ButtonCancel->click();
        });
    };
    answer(0, true);
    ShowStartupModeDialog(Equatorial_GermanMount);
    {
        std::lock_guard g(ProcessRecordsLock());
        EXPECT_EQ(GeneralParameters.startupMount, Do_Perform_Phasing);
    }
    // Chooses another entry and then cancels, so the scheme stored by the first dialog has to
    // survive.
    answer(2, false);
    ShowStartupModeDialog(Equatorial_GermanMount);
    std::lock_guard g(ProcessRecordsLock());
    EXPECT_EQ(GeneralParameters.startupMount, Do_Perform_Phasing);
}

// The sign lives on its button, apart from the digits, because a whole part of 0 cannot carry it:
// "-", "0", "30" is -(0 + 30/60) = -0.5 h. Both ends are covered, with 11h59 positive and 12h00
// negative.
TEST_F(StartupDialogsTest, MarkHourAngleAndDeclinationReadSignedAndRefuseOutOfRange) {
    struct Case {
        const char* sign;
        const char* whole;
        const char* minutes;
        double hours;
    };
    TForm_SetupInitPhase d(nullptr, "ALPHA", "DELTA", Equatorial_GermanMount);
    for (const Case k : {Case{"-", "0", "30", -0.5}, Case{"+", "0", "30", 0.5}, Case{"+", "11", "59", 11 + 59 / 60.0},
                         Case{"-", "12", "0", -12.0}}) {
        d.ButtonSignAH->setText(k.sign);
        d.NumberEditAH_H->setText(k.whole);
        d.NumberEditAH_M->setText(k.minutes);
        EXPECT_DOUBLE_EQ(d.ReadAH().value(), k.hours);
    }
    // The sign button switches; zero writes "+".
    d.WriteAH(0.0);
    EXPECT_EQ(d.ButtonSignAH->text(), "+");
    d.ButtonSignAH->click();
    EXPECT_EQ(d.ButtonSignAH->text(), "-");
    // Writing has to split the value the same way: the minus goes to the button and the hour field
    // shows a plain 0.
    d.WriteAH(-0.5);
    EXPECT_EQ(d.ButtonSignAH->text(), "-");
    EXPECT_EQ(d.NumberEditAH_H->text(), "0");
    EXPECT_EQ(d.NumberEditAH_M->text(), "30");
    // 0.9999° is 59.994 minutes, which rounds to 60; it has to show as 46° 0′ and not as 45° 60′.
    d.WriteDEC(-45.9999);  // the minutes carry into the degrees
    EXPECT_EQ(d.NumberEditDEC_D->text(), "46");
    EXPECT_EQ(d.NumberEditDEC_M->text(), "0");

    struct Refusal {
        double ah, dec;
        const char* message;
    };
    // The hour angles lie one minute beyond 12 h on either side. The other value of each pair is a
    // valid 0, so the message must name the field that is wrong.
    for (const Refusal r : {Refusal{12 + 1 / 60.0, 0, "La valeur de l'angle HORAIRE est incorrecte (doit être entre -12h et +12h) !"},
                            Refusal{-12 - 1 / 60.0, 0, "La valeur de l'angle HORAIRE est incorrecte (doit être entre -12h et +12h) !"},
                            Refusal{0, 90, "La valeur de DELTA est incorrecte (doit être entre -89° et +89°) !"}}) {
        d.WriteAH(r.ah);
        d.WriteDEC(r.dec);
        EXPECT_FALSE(d.Apply());
        EXPECT_EQ(messages().back(), r.message);
        // Taken inside the loop so that it is free again before the next Apply.
        std::lock_guard g(ProcessRecordsLock());
        // Still the 0 from the fixture: a refused dialog stores nothing.
        EXPECT_EQ(GeneralParameters.InitmarkSetup.AH, 0.0);
    }
    // Accepted: radians and the side of the pier.
    d.WriteAH(-0.5);
    d.WriteDEC(89.5);
    d.RadioGroupSide->Item(1)->click();
    d.NumberEditPhase1->setText("123.5");
    ASSERT_TRUE(d.Apply());
    std::lock_guard g(ProcessRecordsLock());
    // The fields are in hours and the record in radians, with 12 h equal to π: -0.5 h becomes
    // about -0.1309. The declination goes from degrees to radians in the same way.
    EXPECT_NEAR(GeneralParameters.InitmarkSetup.AH, -0.5 * kPi / 12, 1e-15);
    EXPECT_NEAR(GeneralParameters.InitmarkSetup.DEC, 89.5 * kDeg, 1e-15);
    EXPECT_EQ(GeneralParameters.InitmarkSetup.GermanSideMarks, WestSideOfPier);
    EXPECT_EQ(GeneralParameters.InitmarkSetup.Phase_Axe1_deg, 123.5);
}

// The elevation goes where the translation has the French text's "%1.1f";
// the translated text is never used as a format, so a translation whose other
// '%' signs would be conversions shows them as they stand, and one that lost
// the value gives the French text.
TEST(MarkElevationMessage, TheTranslationIsATextWithOnePlaceForTheValue) {
    struct Case {
        const char* translation;  // null: no look-up
        const char* message;
    };
    const Case cases[] = {
        {nullptr, "La hauteur a été remise à 89.9° au lieu de 90° (ou supérieur) !"},
        {"The elevation was set back to %1.1f° instead of 90° (or more)!",
         "The elevation was set back to 89.9° instead of 90° (or more)!"},
        {"%s%s%n %d%% set to %1.1f°", "%s%s%n %d%% set to 89.9°"},
        {"Elevation set back", "La hauteur a été remise à 89.9° au lieu de 90° (ou supérieur) !"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.translation ? c.translation : "(French)");
        // Left empty for the null case, which stands for a program without translations;
        // FixMarkElevation must then use its French text.
        std::function<std::string(const char*)> translate;
        if (c.translation)
            translate = [&c](const char* french) {
                // Replaces just the text that has a place for the value. Any other text asked for
                // comes back unchanged in French.
                return std::string(french).find("%1.1f") != std::string::npos ? std::string(c.translation)
                                                                               : std::string(french);
            };
        const TElevationFix fix = FixMarkElevation(kPi / 2.0, translate);
        EXPECT_EQ(fix.Message, c.message);
        // From exactly 90° the elevation is lowered by 0.1°, so the angle returned agrees with the
        // 89.9° in the message.
        EXPECT_NEAR(fix.Elevation, kPi / 2.0 - 0.1 * kPi / 180.0, 1e-15);
    }
}

TEST_F(StartupDialogsTest, AltazMarkElevationIsKeptOnTheSkyWithItsMessage) {
    {
        std::lock_guard g(ProcessRecordsLock());
        GeneralParameters.MounType = Altaz_Mount;
        PublishRecords();
    }
    struct Case {
        const char* az;
        const char* elv;
        double azimuthDeg, elevationDeg;
        const char* message;
    };
    // An azimuth of -10 is turned into 350. An elevation of 90 or 89.995 becomes 89.9, so the
    // correction begins a little below 90, and -5 becomes 0. The last pair needs no change and
    // must give no message.
    for (const Case k : {Case{"-10.0", "90.0", 350, 89.9, "La hauteur a été remise à 89.9° au lieu de 90° (ou supérieur) !"},
                         Case{"45.0", "-5.0", 45, 0, "La valeur de la hauteur de la marque est négative et a été mise à zéro !"},
                         Case{"90.0", "89.995", 90, 89.9, "La hauteur a été remise à 89.9° au lieu de 90° (ou supérieur) !"},
                         Case{"180.0", "30.0", 180, 30, ""}}) {
        SCOPED_TRACE(k.elv);
        TForm_SetupInitPhase d(nullptr, "AZIMUT", "ELEVATION", Altaz_Mount);
        EXPECT_TRUE(d.PageAltaz->isVisibleTo(&d));
        EXPECT_FALSE(d.PageEquatorial->isVisibleTo(&d));
        d.NumberEditAZ->setText(k.az);
        d.NumberEditELV->setText(k.elv);
        const std::size_t before = messages().size();
        // Unlike the equatorial marks, a bad elevation is corrected and accepted: Apply succeeds
        // and the message tells of the change.
        ASSERT_TRUE(d.Apply());
        std::lock_guard g(ProcessRecordsLock());
        EXPECT_NEAR(GeneralParameters.InitmarkSetup.AZ, k.azimuthDeg * kDeg, 1e-12);
        EXPECT_NEAR(GeneralParameters.InitmarkSetup.ELV, k.elevationDeg * kDeg, 1e-12);
        // Looks at the first character, so an empty text means no message is expected.
        if (*k.message) {
            ASSERT_EQ(messages().size(), before + 1);
            EXPECT_EQ(messages().back(), k.message);
        } else {
            EXPECT_EQ(messages().size(), before);
        }
    }
    // Written back in degrees when the dialog opens again.
    TForm_SetupInitPhase again(nullptr, "AZIMUT", "ELEVATION", Altaz_Mount);
    // The values come from the last pair of the loop, which left 180° and 30° in the record as
    // radians.
    EXPECT_EQ(again.NumberEditAZ->text(), "180.0");
    EXPECT_EQ(again.NumberEditELV->text(), "30.0");
}

TEST_F(StartupDialogsTest, ParkInformationRowsFollowTheMountAndTheStoredSide) {
    // The park stores angles in radians. -1.5 h is written as -1.5 * π / 12 and has to read
    // -01h30m in the dialog.
    WriteRegisteryValue("\\Park\\", "AHpark", -1.5 * kPi / 12);
    WriteRegisteryValue("\\Park\\", "DECpark", 30 * kDeg);
    WriteRegisteryValue("\\Park\\", "AnglePhase1", 123.4);
    WriteRegisteryValue("\\Park\\", "Encoder2", std::int32_t{-42});
    // Stored as a date by the park itself.
    WriteRegisteryValue("\\Park\\", "TimePark", SettingsVariant::DateTime(46369.5));
    {
        TFormParking_Infos d(nullptr, Equatorial_GermanMount);
        // "GermanSide" missing: west.
        EXPECT_EQ(d.RowValue("Coté tube"), QString::fromUtf8("Coté Ouest"));
        // Takes the first seven characters, leaving out what follows the minutes, where the
        // conversion from radians could change a last digit.
        EXPECT_EQ(d.RowValue("Angle Horaire (h)").left(7), "-01h30m");
        EXPECT_EQ(d.RowValue("Delta (°)").left(7), QString::fromUtf8("+30°00'"));
        // The stored 123.4 is shown in whole degrees.
        EXPECT_EQ(d.RowValue("Angle phase Axe1"), QString::fromUtf8("123°"));
        EXPECT_EQ(d.RowValue("Codeur Axe2"), "-42");
        // This test writes no first encoder value, and a missing one reads as 0.
        EXPECT_EQ(d.RowValue("Codeur Axe1"), "0");
        // The date is a count of days from 30/12/1899: 46369 is 13/12/2026, and the half day is
        // noon.
        EXPECT_TRUE(d.RowValue("Date de parking").startsWith("13/12/2026 12:00:00")) << d.RowValue("Date de parking").toStdString();
    }
    // 0 is east and 1 is west. A missing value also reads as west, as checked above, so the
    // default must not be taken for 0.
    WriteRegisteryValue("\\Park\\", "GermanSide", std::int32_t{0});
    EXPECT_EQ(TFormParking_Infos(nullptr, Equatorial_GermanMount).RowValue("Coté tube"), QString::fromUtf8("Coté Est"));
    WriteRegisteryValue("\\Park\\", "GermanSide", std::int32_t{1});
    EXPECT_EQ(TFormParking_Infos(nullptr, Equatorial_GermanMount).RowValue("Coté tube"), QString::fromUtf8("Coté Ouest"));
    // The tube side has a meaning on a German mount alone; for a fork, RowValue gives an empty
    // text.
    EXPECT_EQ(TFormParking_Infos(nullptr, Equatorial_ForkMount).RowValue("Coté tube"), "");
    TFormParking_Infos altaz(nullptr, Altaz_Mount);
    EXPECT_EQ(altaz.RowValue("Angle Horaire (h)"), "");
    // A mount never parked: no date at all, not the calendar's day zero.
    for (const double never : {0.0, -1.0}) {
        WriteRegisteryValue("\\Park\\", "TimePark", SettingsVariant::DateTime(never));
        EXPECT_EQ(TFormParking_Infos(nullptr, Equatorial_ForkMount).RowValue("Date de parking"),
                  QStringLiteral("Aucune"));
    }
    EXPECT_FALSE(altaz.RowValue("Azimut (°)").isEmpty());
    EXPECT_FALSE(altaz.RowValue("Hauteur (°)").isEmpty());
}

TEST_F(StartupDialogsTest, PhasingPowerAndReferencePhasesStoreTheirValues) {
    {
        std::lock_guard g(ProcessRecordsLock());
        HardwareParametersAxis1.CommutParameters.PhasePowerSeuil = 2.24;
        HardwareParametersAxis2.CommutParameters.PhasePowerSeuil = 7;
        GeneralParameters.InitmarkSetup.Phase_Axe1_deg = 12.125;
        PublishRecords();
    }
    TFormPhasingSetup p;
    // The field keeps one decimal: 2.24 shows as 2.2, and 7 gets its decimal as 7.0.
    EXPECT_EQ(p.NumberEditPower1->text(), "2.2");
    EXPECT_EQ(p.NumberEditPower2->text(), "7.0");
    p.NumberEditPower1->setText("3.5");
    ASSERT_TRUE(p.Apply());
    // The second Apply is refused because of axis 2. The record must then hold what the first
    // Apply stored: 3.5 for axis 1 and the earlier 7.0 for axis 2.
    p.NumberEditPower2->setText("16");
    EXPECT_FALSE(p.Apply());
    {
        std::lock_guard g(ProcessRecordsLock());
        EXPECT_EQ(HardwareParametersAxis1.CommutParameters.PhasePowerSeuil, 3.5);
        EXPECT_EQ(HardwareParametersAxis2.CommutParameters.PhasePowerSeuil, 7.0);
    }
    // The same class serves both mounts with a page for each, and Current values such as the phase
    // of axis 1 are filled in when it is built.
    TForm_SetupInitPhaseABS fork(nullptr, "ALPHA", "DELTA", Equatorial_ForkMount);
    EXPECT_TRUE(fork.PageFork->isVisibleTo(&fork));
    EXPECT_FALSE(fork.PageGerman->isVisibleTo(&fork));
    EXPECT_EQ(fork.NumberEditPhase1->text(), "12.125");
    TForm_SetupInitPhaseABS german(nullptr, "ALPHA", "DELTA", Equatorial_GermanMount);
    EXPECT_FALSE(german.PageFork->isVisibleTo(&german));
    EXPECT_TRUE(german.PageGerman->isVisibleTo(&german));
    german.NumberEditPhase2->setText("270");
    ASSERT_TRUE(german.Apply());
    std::lock_guard g(ProcessRecordsLock());
    EXPECT_EQ(GeneralParameters.InitmarkSetup.Phase_Axe2_deg, 270.0);
}

TEST_F(StartupDialogsTest, InitialShiftIsClampedSignedAndAddedToTheReferenceCounts) {
    struct Case {
        double arcmin;
        bool negative;
        double steps;
        std::int64_t counts;
    };
    // A turn is 21600 arc minutes. 75′ is cut to 60′, so 60 / 21600 * 96e6 = 266666.7, rounded to
    // 266667 and negated for the direction. 30′ gives 133333, and a negative entry counts as 0
    // because the sign belongs to the direction choice.
    for (const Case k : {Case{75, true, 96e6, -266667}, Case{30, false, 96e6, 133333}, Case{-5, false, 96e6, 0},
                         Case{60, true, 48e6, -133333}}) {
        EXPECT_EQ(InitialShiftCounts(k.arcmin, k.negative, k.steps), k.counts) << k.arcmin;
    }
    {
        std::lock_guard g(ProcessRecordsLock());
        GeneralParameters.InitSetupAbsPurPos.ZeroAngleCod1 = 36182000;
        GeneralParameters.InitSetupAbsPurPos.ZeroAngleCod2 = 1000;
        PublishRecords();
    }
    TFormSetupAbsoluteRing ring(Equatorial_GermanMount);
    EXPECT_EQ(ring.Current().Count[0]->text(), "36 182 000");
    TFormSetup_Shift_Init shift;
    shift.NumberEditShift1->setText("75");
    // The first direction subtracts and the second adds. Axis 1 is again cut from 75′ to 60′:
    // 36182000 - 266667 = 35915333.
    shift.RadioGroupDir1->Item(0)->click();  // "Vers l'Ouest"
    shift.NumberEditShift2->setText("1");
    shift.RadioGroupDir2->Item(1)->click();  // "Vers le Sud"
    // Works on the counts shown in the ring dialog, which are read back from its fields below.
    ring.ApplyInitialShift(shift);
    EXPECT_EQ(ring.Current().Count[0]->text(), "35 915 333");
    EXPECT_EQ(ring.Current().Count[1]->text(), "3 222");  // 1000 + 1′ of 48e6 counts a turn
}

TEST_F(StartupDialogsTest, AbsoluteEncoderPagesDefaultsAndSaving) {
    {
        std::lock_guard g(ProcessRecordsLock());
        GeneralParameters.InitSetupAbsPurPos.PasCodeursDC1 = 1234567;
        GeneralParameters.InitSetupAbsPurPos.PasCodeursDC2 = -1000;
        PublishRecords();
    }
    struct PageCase {
        TMountType type;
        std::size_t page;
    };
    // Fork, German and alt-az mounts use pages 0, 1 and 2. One page shows at a time, and Current()
    // gives access to the fields of the page in use.
    for (const PageCase k : {PageCase{Equatorial_ForkMount, 0}, PageCase{Equatorial_GermanMount, 1},
                             PageCase{Altaz_Mount, 2}}) {
        TFormSetupAbsoluteRing ring(k.type);
        for (std::size_t p = 0; p < 3; ++p) EXPECT_EQ(ring.Pages[p].Page->isVisibleTo(&ring), p == k.page);
        EXPECT_EQ(ring.Pages[1].ShiftButton != nullptr, true);
    }
    TFormSetupAbsoluteRing fork(Equatorial_ForkMount);
    // No table with mounts is given to this dialog, so the button ends in a message.
    fork.DefaultsClick();
    EXPECT_EQ(messages().back(), "Pas encore de valeurs par défaut connues !");

    QTemporaryDir dir;
    const std::string table = (std::filesystem::path(dir.path().toStdString()) / "mount_serials.txt").string();
    // The columns are serial number, count and phase of axis 1, then count and phase of axis 2,
    // with "?" for an unknown phase. The unnamed stream closes at the end of the statement, so the
    // file is complete before the dialog reads it.
    std::ofstream(table) << "# known mounts\n\n127001 36182000 120 1500000 ?\n";
    TFormSetupAbsoluteRing ring(Equatorial_GermanMount);
    ring.SerialFile = table;
    // The shift of axis 1: 1 234 567 counts of 96e6 a turn.
    EXPECT_EQ(ring.Current().Shift[0]->text().toStdString(), "1 234 567 [ " + AngleAutoUnitText(1234567 / 96e6 * 2 * kPi) + " ]");
    std::optional<std::string> answer;
    // Captures answer by reference, so each later assignment changes what the next click receives.
    ring.SerialQuery = [&] { return answer; };
    // No answer at all and a serial number that is not in the table get the same message.
    for (const std::optional<std::string>& wrong : {std::optional<std::string>{}, std::optional<std::string>{"999"}}) {
        answer = wrong;
        ring.DefaultsClick();
        EXPECT_EQ(messages().back(), "Numéro de série de monture (ou de contrôleur) invalide !");
    }
    // The blanks around the number must be dropped before the search.
    answer = " 127001 ";
    ring.DefaultsClick();
    EXPECT_EQ(ring.Current().Count[0]->text(), "36 182 000");
    EXPECT_EQ(ring.Current().Count[1]->text(), "1 500 000");
    EXPECT_EQ(ring.Current().Phase[0]->text(), "120");
    EXPECT_EQ(ring.Current().Phase[1]->text(), "?");
    EXPECT_EQ(ring.Current().Shift[0]->text(), QString::fromUtf8("0 [ 0° ]"));
    {
        std::lock_guard g(ProcessRecordsLock());
        // Loading defaults clears the encoder shifts in the records at once, before OK. The new
        // reference counts stay in the fields until Apply accepts them.
        EXPECT_EQ(GeneralParameters.InitSetupAbsPurPos.PasCodeursDC1, 0);
        EXPECT_EQ(GeneralParameters.InitSetupAbsPurPos.PasCodeursDC2, 0);
        // A change of another dialog still waiting to be saved.
        GeneralParameters.InitmarkSetup.AH = 0.25;
        PublishRecords();
    }
    // A phase still unknown: OK refused, nothing stored or saved.
    EXPECT_FALSE(ring.Apply());
    std::int64_t stored = -1;
    // The fallback 7 must come back, which proves that the refused Apply wrote no value. Starting
    // stored at -1 also shows that the read did set it.
    ReadRegistryInt64("\\AbsoluteRing", "PosEncoder1_ref", stored, 7);
    EXPECT_EQ(stored, 7);
    {
        std::lock_guard g(ProcessRecordsLock());
        EXPECT_NE(GeneralParameters.InitSetupAbsPurPos.ZeroAngleCod1, 36182000);
    }
    // Replaces the "?" that blocked the dialog; the other fields keep the defaults loaded above.
    ring.Current().Phase[1]->setText("45");
    ASSERT_TRUE(ring.Apply());
    ReadRegistryInt64("\\AbsoluteRing", "PosEncoder1_ref", stored, 7);
    EXPECT_EQ(stored, 36182000);
    double phase = 0, ah = 0;
    ReadRegistryFloat("\\AbsoluteRing", "PhaseAxeDeg2", phase, 0);
    EXPECT_EQ(phase, 45.0);
    // Everything pending was saved with it.
    ReadRegistryFloat("\\InitPhaseDirect\\", "AH", ah, 0);
    EXPECT_EQ(ah, 0.25);
}

TEST(MountSerialTable, ReadsRowsRefusesMalformedLinesAndShipsEmpty) {
    QTemporaryDir dir;
    const std::string file = (std::filesystem::path(dir.path().toStdString()) / "t.txt").string();
    // Covers Windows line ends, a comment, a line of blanks, a negative count and an unknown
    // phase. Two mounts must remain.
    std::ofstream(file) << "# c\r\n127001 100 ? -200 359.5\r\n  \n127002 0 0 0 0\n";
    const auto table = ReadMountSerialDefaults(file);
    ASSERT_EQ(table.size(), 2u);
    EXPECT_EQ(table[0].Serial, "127001");
    EXPECT_EQ(table[0].Count2, -200);
    // An unknown phase is an empty optional and not 0, which is a valid phase and appears as such
    // in the second row.
    EXPECT_FALSE(table[0].Phase1.has_value());
    EXPECT_EQ(table[0].Phase2.value(), 359.5);
    // An empty serial number must match no row.
    EXPECT_FALSE(FindMountSerial(table, "").has_value());
    // In order: a column too few, a column too many, a count that is not a number, and a phase of
    // 400, beyond a full turn. One such line makes the whole read throw.
    for (const char* bad : {"127003 1 2 3\n", "127003 1 2 3 4 5\n", "127003 x 2 3 4\n", "127003 1 400 3 4\n"}) {
        std::ofstream(file) << bad;
        EXPECT_THROW(ReadMountSerialDefaults(file), std::runtime_error) << bad;
    }
    // A missing file is an error too, and is kept apart from a table without rows.
    EXPECT_THROW(ReadMountSerialDefaults(file + ".missing"), std::runtime_error);
    // The file that ships with the program holds no mount yet.
    const auto shipped = std::filesystem::path(ZARVIK_SOURCE_DIR) / "control_panel" / "data" / "mount_serials.txt";
    // Reads the real data file from the source tree, so adding a mount to it means changing this
    // check.
    EXPECT_TRUE(ReadMountSerialDefaults(shipped.string()).empty());
}

TEST(GroupedCounts, GroupByThreeAndReadBack) {
    struct Case {
        std::int64_t n;
        const char* text;
    };
    // 999 and 1000 stand on either side of the first space. INT64_MIN has no positive counterpart
    // in 64 bits, so the digits cannot be had by simply negating the number.
    for (const Case k : {Case{0, "0"}, Case{999, "999"}, Case{1000, "1 000"}, Case{36182000, "36 182 000"},
                         Case{-1234, "-1 234"}, Case{INT64_MIN, "-9 223 372 036 854 775 808"}}) {
        EXPECT_EQ(GroupedCount(k.n), k.text);
        // Reading back must undo the grouping exactly, sign included.
        EXPECT_EQ(ParseGroupedCount(k.text).value(), k.n);
    }
    EXPECT_FALSE(ParseGroupedCount("12a").has_value());
    EXPECT_FALSE(ParseGroupedCount("").has_value());
    // Twenty digits exceed the 64-bit range, about 9.2e18; the text is refused and must not wrap
    // to another number.
    EXPECT_FALSE(ParseGroupedCount("99999999999999999999").has_value());
}

TEST_F(StartupDialogsTest, MainWindowRegistersItsOpeners) {
    TMainForm& w = makeWindow();
    // Checks that the names are registered; the openers themselves are not called. A renamed key
    // fails here with its name shown.
    for (const char* name : {"StartupScheme", "SetupPOM", "RandomPointing"}) EXPECT_TRUE(w.WindowOpeners.count(name)) << name;
}

}  // namespace
}  // namespace zarvik::testing
