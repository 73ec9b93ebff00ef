// Calibration on a known position: the absolute encoders' offsets, or a
// reference position (with the pier side of a German mount) handed to the
// command thread; and the last reference it holds.
#include <QCoreApplication>

#include <mutex>

#include "axis_control/absolute_encoder/abs_encoder_math.h"
#include "control_panel/dialogs/calibration_dialogs.h"
#include "control_panel/main_window/main_form.h"
#include "foundations/astro/angle_texts.h"
#include "foundations/astro/angle_units.h"
#include "foundations/helpers/shared_helpers.h"
#include "foundations/logs/event_log.h"
#include "foundations/settings/general_settings.h"
#include "platform/user_prompt.h"

namespace zarvik {
namespace {

// Takes a calibration from the button click to the stored result. With absolute encoders,
// ButtonCalibrationClick works out encoder offsets from the place the command thread reports, then
// saves the general parameters. Otherwise it gets a position from RunReferenceDialog, or from a
// function set in CalibrationDialogs, joins the encoder counts and their time to it, asks for the
// pier side on a German mount, and hands the record to AxisThreadRunner. The settings records are
// copied or changed under ProcessRecordsLock(), and the thread pointer is tested again after the
// dialogs.
std::optional<std::pair<double, double>> RunReferenceDialog(TMainForm& w) {
    TDlgPositionReference dlg(&w);
    dlg.LRADECtranfos = w.RADECtranfos.get();
    dlg.LAxisThreadRunner = w.AxisThreadRunner.get();
    if (dlg.exec() != QDialog::Accepted) return std::nullopt;
    return std::make_pair(dlg.RA_app, dlg.DEC_app);
}

// East is preset and the result of exec() is not tested, so whichever way the dialog is closed the
// caller gets SelectedSide(); there is no cancelled state to handle.
TGermanSide RunPierSideDialog(QWidget* parent, double latitude) {
    TFormDLGCoteTube dlg(parent);
    dlg.StoreSelectionOnClose = false;
    dlg.Latitude = latitude;
    dlg.LabelNote->setText(QCoreApplication::translate("zarvik::TMainForm", "Indiquez de quel coté se trouve le tube"));
    dlg.SetSide(EastSideOfPier);
    dlg.exec();
    return dlg.SelectedSide();
}

}  // namespace

void TMainForm::ButtonCalibrationClick() {
    if (!AxisThreadRunner) return;
    TGeneral_Parameters general;
    std::uint32_t steps1 = 0, steps2 = 0;
    {
        // The lock covers only the copies: the questions below can stay open for a long time, and
        // the rest of the method works on this one consistent set.
        std::lock_guard g(ProcessRecordsLock());
        general = GeneralParameters;
        steps1 = HardwareParametersAxis1.ParamsMiscION.NbStepsPerTour;
        steps2 = HardwareParametersAxis2.ParamsMiscION.NbStepsPerTour;
    }
    TAxisInfosData a1, a2;
    if (general.IsAbsoluteEnc) {
        if (!platform::askYesNoOnMainThread(
                tr("Ceci conditionne la précision de démarrage de la monture et le calage des codeurs absolus sur une "
                   "position, Etes vous bien sur(e) que la monture est sur une position réelle sur le ciel ?")
                    .toStdString()))
            return;
        Tinfos_Astro_Positionner astro;
        AxisThreadRunner->RetrieveInfosAXIS(a1, a2);
        AxisThreadRunner->RetrieveInfos_ASTRO(astro);
        if (general.MounType == Equatorial_ForkMount) {
            // Not built for a fork mount: nothing is changed.
            ErrorMessageBox("A FAIRE !!");
            return;
        }
        if (general.MounType == Equatorial_GermanMount) {
            // With the pointing model on, the place before its correction is used; with it off,
            // the plain hour angle and apparent declination.
            const double ha = astro.PointingModelEnabled ? astro.AngleHorBeforePOM : astro.AngleHor;
            const double dec = astro.PointingModelEnabled ? astro.DEC_BeforePOM : astro.Delta_Apparent;
            std::int32_t dc1 = 0, dc2 = 0;
            {
                std::lock_guard g(ProcessRecordsLock());
                // The offsets are written straight into the shared GeneralParameters, hence the
                // lock; dc1 and dc2 carry them out so that the log and the message box run without
                // it.
                HADecToAbsEncoderOffsets(general.MounType, a1.CodeurCount, a2.CodeurCount, ha, dec,
                                         general.Latitude_Rad, steps1, steps2, astro.GermanSideCurrent,
                                         GeneralParameters.InitSetupAbsPurPos);
                dc1 = GeneralParameters.InitSetupAbsPurPos.PasCodeursDC1;
                dc2 = GeneralParameters.InitSetupAbsPurPos.PasCodeursDC2;
            }
            AddLogMsg("Absolute calibration shift (encoder steps) : " + std::to_string(dc1) + "  " +
                      std::to_string(dc2));
            // The cast to double comes before the division, as a negative offset divided by an
            // unsigned step count would wrap. An offset of 1000 with 4000 steps per turn gives
            // 0.25 turn, or pi/2; 0 steps gives "?" instead of a division by zero.
            auto angle = [](std::int32_t offset, std::uint32_t steps) {
                return steps ? AngleAutoUnitText(static_cast<double>(offset) / steps * 2.0 * kPi) : std::string("?");
            };
            InformationMessageBox(tr("OK, calibration acceptée, décalage AH= %1 pas, DEC= %2 pas, distance angulaire AH= "
                                     "%3  DELTA= %4")
                                      .arg(QString::fromStdString(IntToStrGrouped(dc1)),
                                           QString::fromStdString(IntToStrGrouped(dc2)),
                                           QString::fromStdString(angle(dc1, steps1)),
                                           QString::fromStdString(angle(dc2, steps2)))
                                      .toStdString());
        }
        // A failed save is reported and goes no further: the new offsets stay in force in memory.
        try {
            SaveGeneralParameters();
        } catch (const std::exception& e) {
            NoteSettingsProblem(e.what());
        }
        return;
    }

    const auto place = CalibrationDialogs.ReferencePosition ? CalibrationDialogs.ReferencePosition(this)
                                                            : RunReferenceDialog(*this);
    if (!place || !AxisThreadRunner) return;
    // Counts and date come from the same reading, taken once the position is accepted and before
    // the side is asked, so the time spent in the side dialog does not enter the reference.
    AxisThreadRunner->RetrieveInfosAXIS(a1, a2);
    TReferenceAstro_Pos ref{};
    ref.DateRef = a1.DateUTC;
    ref.Alpha_App = place->first;
    ref.Delta_App = place->second;
    ref.Axes1_Encoder = a1.CodeurCount;
    ref.Axes2_Encoder = a2.CodeurCount;
    if (general.MounType == Equatorial_GermanMount)
        ref.PierSideRef = CalibrationDialogs.PierSide ? CalibrationDialogs.PierSide(this, general.Latitude_Rad)
                                                      : RunPierSideDialog(this, general.Latitude_Rad);
    else
        ref.PierSideRef = UnknowSideOfPier;
    // The side dialog keeps the main thread serving: the connection may be gone.
    if (AxisThreadRunner) AxisThreadRunner->SetReferenceAstro_Infos(ref, true);
}

void TMainForm::ButtonSeelastCal() {
    if (!AxisThreadRunner) {
        ShowFront(tr("Il faut être connecté à la monture poour connaitre la position de calibration !").toStdString());
        return;
    }
    TFormDlgLastCalibration dlg(this);
    dlg.ShowReference(AxisThreadRunner->GetReferenceCal(), AxisThreadRunner->IsGermanMount());
    dlg.exec();
}

}  // namespace zarvik
