// The mount commands of the right-hand panels: target and offsets, STOP,
// tracking, flip, parking, the differential rate, the satellite pass and the
// developer buttons. The window only checks and converts; every motion is an
// order of the command thread.
#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QMouseEvent>
#include <QSignalBlocker>

#include <cmath>
#include <mutex>
#include <thread>

#include "control_panel/dialogs/calibration_dialogs.h"
#include "control_panel/main_window/main_commands_logic.h"
#include "control_panel/main_window/main_form.h"
#include "foundations/astro/angle_texts.h"
#include "foundations/astro/angle_units.h"
#include "foundations/astro/astro_computations.h"
#include "foundations/helpers/printf_text.h"
#include "foundations/helpers/shared_helpers.h"
#include "foundations/logs/event_log.h"
#include "platform/user_prompt.h"

namespace zarvik {
namespace {

// Turns clicks, entries and outside parking requests into orders for AxisThreadRunner. A typical
// handler checks its boxes with FieldsAccepted, converts hours and degrees to radians, then gives
// the order if a thread exists. Park positions and satellite settings are written to
// GeneralParameters under ProcessRecordsLock() and published with PublishRecords(), while
// GeneralCopy gives handlers a snapshot to work on unlocked. TCommandEventFilter follows the held
// direction buttons through raw events, because a motion must also end when no release arrives.
// The rate choice can call its own handler again, so its order of steps matters.
TGeneral_Parameters GeneralCopy() {
    std::lock_guard g(ProcessRecordsLock());
    return GeneralParameters;
}

// Every box a command reads is checked again when the command runs: a box
// refused when it was left still holds the refused text. The first bad one is
// named in the error box and gets the focus back; the command does nothing.
bool FieldsAccepted(const std::vector<TPanelAD::TNamedBox>& fields) {
    for (const TPanelAD::TNamedBox& f : fields) {
        std::string problem;
        if (f.Box->CheckedValue(problem)) continue;
        ErrorMessageBox(TMainForm::tr("Entrée refusée, %1 : %2")
                            .arg(f.Name, QString::fromStdString(problem))
                            .toStdString());
        f.Box->setFocus(Qt::OtherFocusReason);
        return false;
    }
    return true;
}

// Clicks on the coordinate-system label, and everything that must end a held
// manual button: its release, a lost grab, the button disabled or hidden, the
// window deactivated or blocked by a modal window.
class TCommandEventFilter : public QObject {
public:
    // The window is the parent of the filter and so deletes it, which keeps the reference w_ valid
    // for as long as events can reach it.
    explicit TCommandEventFilter(TMainForm& w) : QObject(&w), w_(w) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type t = event->type();
        if (watched == w_.LabelCoordPointSYS) {
            if (t == QEvent::MouseButtonPress) {
                w_.LabelCoordPointSYSClick();
                // The press is consumed here; the button and window events below return false, so
                // that Qt still handles them as usual.
                return true;
            }
            return false;
        }
        // Losing the window's focus, or a modal dialog opening over it, can swallow the button
        // release; the motion is stopped here without waiting for it.
        if (watched == &w_) {
            if (t == QEvent::WindowDeactivate || t == QEvent::WindowBlocked || t == QEvent::Hide)
                w_.StopManualMotion("fenêtre inactive");
            return false;
        }
        auto* button = qobject_cast<QToolButton*>(watched);
        if (!button) return false;
        if (t == QEvent::MouseButtonPress && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            // An event filter sees the press before the widget discards it for being disabled, so
            // the state has to be tested here or a greyed button would move the mount.
            if (!button->isEnabled()) return false;
            w_.ManualPress(button);
            return false;
        }
        // Only the button that started the motion can end it. The release is not limited to the
        // left button: letting go of another mouse button over it ends the motion too.
        if (w_.ManualButtonHeld() == button) {
            if (t == QEvent::MouseButtonRelease)
                w_.ManualRelease(button);
            else if (t == QEvent::UngrabMouse || t == QEvent::Hide || t == QEvent::FocusOut)
                w_.StopManualMotion("bouton relâché");
            else if (t == QEvent::EnabledChange && !button->isEnabled())
                w_.StopManualMotion("bouton désactivé");
        }
        return false;
    }

private:
    TMainForm& w_;
};

}  // namespace

void TMainForm::WireCommandPanels() {
    auto* filter = new TCommandEventFilter(*this);
    FManualGuard = filter;
    LabelCoordPointSYS->installEventFilter(filter);
    // The window filters its own events as well, for the deactivated, blocked and hidden cases.
    installEventFilter(filter);
    for (QToolButton* b : {SpeedButtonNord, SpeedButtonSud, SpeedButtonEst, SpeedButtonOuest})
        b->installEventFilter(filter);

    connect(ButtonSlewto, &QPushButton::clicked, this, &TMainForm::ButtonSlewtoClick);
    connect(ComboBoxStarList, &QComboBox::activated, this, &TMainForm::ComboBoxStarListSelect);
    connect(SpeedButtonZen, &QToolButton::clicked, this, &TMainForm::SpeedButtonZenClick);
    connect(SpeedButtonCopyFrom, &QToolButton::clicked, this, &TMainForm::SpeedButtonCopyFromClick);
    connect(ButtonOffsetTo, &QPushButton::clicked, this, &TMainForm::ButtonOffsetToClick);
    connect(BitBtnSTOP, &QPushButton::clicked, this, &TMainForm::BitBtnSTOPClick);
    connect(ButtonStopSideral, &QPushButton::clicked, this, &TMainForm::ButtonStopSideralClick);
    connect(ButtonFlipImmediate, &QPushButton::clicked, this, &TMainForm::ButtonFlipImmediateClick);
    connect(ButtonPark, &QPushButton::clicked, this, &TMainForm::ButtonParkClick);
    connect(ButtonCalibration, &QPushButton::clicked, this, &TMainForm::ButtonCalibrationClick);
    connect(ButtonCalibrationAsitis, &QPushButton::clicked, this, &TMainForm::ButtonSeelastCal);
    connect(ButtonArt_Satellite_tracking, &QPushButton::clicked, this, &TMainForm::ButtonArt_Satellite_trackingClick);
    connect(ButtonTESTPulseGuide, &QPushButton::clicked, this, &TMainForm::ButtonTESTPulseGuideClick);
    connect(ButtonTest, &QPushButton::clicked, this, &TMainForm::ButtonTestClick);
    ButtonTest->setToolTip(tr("Test la fiche pour les asteroides"));
    ButtonMotor1_OffOn->setToolTip(tr("Deconnecte le modeur Axe 1"));
    ButtonMotor2_OffOn->setToolTip(tr("Deconnecte le modeur Axe 2"));
    connect(ButtonMotor1_OffOn, &QPushButton::clicked, this, [this] {
        if (AxisThreadRunner) AxisThreadRunner->OnOffAxisLoop(1, true);
    });
    connect(ButtonMotor2_OffOn, &QPushButton::clicked, this, [this] {
        if (AxisThreadRunner) AxisThreadRunner->OnOffAxisLoop(2, true);
    });
    // The handler reads ItemIndex() itself. It also runs when code changes the choice, which
    // EnableSpeeds and the fallbacks to item 0 count on.
    connect(RadioGroupSpeeds_Diffs, &TRadioGroup::ItemClicked, this, [this] { RadioGroupSpeeds_DiffsClick(); });
    // LabelCoordPointSYSClick reads this property to know which caption is shown; 0 stands for
    // Equinoxe 2000.0.
    LabelCoordPointSYS->setProperty("tag", 0);
}

// ---------------------------------------------------------------------------
// Target

void TMainForm::ButtonSlewtoClick() {
    // The boxes are checked before the button is greyed, so a refused entry leaves it ready for
    // another try.
    if (!FieldsAccepted(PanelADGoto->NamedBoxes())) return;
    ButtonSlewto->setEnabled(false);
    double ra = PanelADGoto->Alpha(), dec = PanelADGoto->Delta();
    // Item 0 means the entry is in equinox 2000 coordinates, converted to the place of the present
    // moment before the order. With any other item the values go to MoveTo as typed.
    if (RadioGroupPtcoord->ItemIndex() == 0 && RADECtranfos) {
        const TEquatorialPlace p = RADECtranfos->ConvertRADEC2000_to_RADECobs(NowUTC(), ra, dec);
        ra = p.RA;
        dec = p.Dec;
    }
    if (AxisThreadRunner) AxisThreadRunner->MoveTo(ra, dec);
}

void TMainForm::ComboBoxStarListSelect(int Index) {
    // The index is checked against the table because a combo box can report -1 for no selection,
    // which the cast to size_t would turn into a huge index.
    if (Index < 0 || Index >= static_cast<int>(TableStar.size())) return;
    const TNameStarInfo& star = TableStar[static_cast<std::size_t>(Index)];
    // Hours, minutes and seconds are summed as decimal hours: 6 h 45 min 0 s gives 6.75 h, which
    // is 101.25 degrees, stored in radians.
    const double ra = HoursToRad(star.RAh + star.RAm / 60.0 + star.RAs / 3600.0);
    const double dec = (star.DecD + star.DecM / 60.0 + star.DecS / 3600.0) * kDegToRad;
    PanelADGoto->setAlpha(ra);
    PanelADGoto->setDelta(dec);
    const TGeneral_Parameters g = GeneralCopy();
    const TDateTime now = NowUTC();
    // Hour angle and elevation are computed for the moment of the selection and shown in the
    // tooltip only; they are not refreshed as time passes.
    const double ha = RadToHours(HourAngleOfDate(TWestLongitude{g.Longitude_Rad}, ra, now));
    const double elv =
        RADecToAzElv(ra, dec, TLatitude{g.Latitude_Rad}, TWestLongitude{g.Longitude_Rad}, now).Elevation * kRadToDeg;
    ComboBoxStarList->setToolTip(QString::fromStdString(star.NameOff + PrintfText("  %1.1f° %1.1fh", elv, ha)));
}

void TMainForm::SpeedButtonZenClick() {
    const TGeneral_Parameters g = GeneralCopy();
    // The zenith is worked out for the present moment, so the choice must leave item 0, or
    // ButtonSlewtoClick would convert it as a 2000 position.
    RadioGroupPtcoord->setItemIndex(1);
    // A point on the meridian has a right ascension equal to the local sidereal time, and the
    // zenith's declination is the latitude. The value ages: the sky turns by about 15 degrees an
    // hour.
    PanelADGoto->setAlpha(LocalSiderealTime(NowUTC(), TWestLongitude{g.Longitude_Rad}));
    PanelADGoto->setDelta(g.Latitude_Rad);
}

void TMainForm::SpeedButtonCopyFromClick() {
    PasteAstromCoordinates(*PanelADGoto, QApplication::clipboard()->text());
}

// Switches the caption between the two frames and keeps the state in the "tag" property, so text
// and tag must change together.
void TMainForm::LabelCoordPointSYSClick() {
    if (LabelCoordPointSYS->property("tag").toInt() == 0) {
        LabelCoordPointSYS->setText(tr("Coordonnées de pointage (Coord. App)"));
        LabelCoordPointSYS->setProperty("tag", 1);
    } else {
        LabelCoordPointSYS->setText(tr("Coordonnées de pointage (Equinoxe 2000.0)"));
        LabelCoordPointSYS->setProperty("tag", 0);
    }
}

void TMainForm::ButtonOffsetToClick() {
    if (!FieldsAccepted({{NumberEditOfsAlpha, tr("Offset Alpha")}, {NumberEditOfsDelta, tr("Offset Delta")}})) return;
    // A box without a finite number becomes NaN rather than 0, which lets DecideOffset tell a
    // missing value from a typed zero.
    const double ra = FiniteNumber(NumberEditOfsAlpha).value_or(std::nan(""));
    const double dec = FiniteNumber(NumberEditOfsDelta).value_or(std::nan(""));
    const TOffsetDecision d =
        DecideOffset(ra, RadioGroupOffset_UnitRA->ItemIndex(), dec, RadioGroupOffset_UnitDEC->ItemIndex());
    switch (d.Action) {
        case TOffsetAction::Nothing:
            return;
        case TOffsetAction::TooFar:
            ShowFront(tr("La distance d'offset demandée est trop importante !").toStdString());
            return;
        case TOffsetAction::Move:
            // The button is greyed only for an accepted move; the two other outcomes leave it
            // usable.
            ButtonOffsetTo->setEnabled(false);
            if (AxisThreadRunner)
                AxisThreadRunner->MoveTo(Infos_Astro.Alpha_Apparent + d.RA, Infos_Astro.Delta_Apparent + d.Dec);
            return;
    }
}

void TMainForm::BitBtnSTOPClick() {
    if (AxisThreadRunner) AxisThreadRunner->DoStopSlewing();
}

// ---------------------------------------------------------------------------
// Tracking, flip

void TMainForm::ButtonStopSideralClick() {
    // One button serves both ways: the stop order is given only when DoTrackSideral() returns
    // false.
    if (!DoTrackSideral()) DoStopSideral();
}

void TMainForm::ButtonFlipImmediateClick() {
    // Button and flip are blocked before the order goes out, so a second click cannot ask for
    // another flip while the first is being taken up.
    ButtonFlipImmediate->setEnabled(false);
    SetFlipBlocked(true);
    if (AxisThreadRunner) AxisThreadRunner->ForceFlipOntheOtherSide();
}

// ---------------------------------------------------------------------------
// Parking

void TMainForm::ButtonParkClick() {
    AddLogMsg("Parking par utilisateur requis");
    // The status at the time of the click picks the direction: Gstat_Parked unparks, any other
    // status goes through Dopark.
    if (CurrentGlobalStatus() == Gstat_Parked)
        DoUnpark();
    else
        Dopark();
}

std::uint64_t TMainForm::DoUnpark() {
    ButtonPark->setEnabled(false);
    // 0 tells the caller that no order was given, as there is no command thread; the parking
    // methods below use the same convention.
    return AxisThreadRunner ? AxisThreadRunner->DO_UnPark() : 0;
}

namespace {

// A park box refused as it was left still holds the refused text: the park
// is read through the same checks, and a refusal names the box, gives it the
// focus back and gives no target.
std::optional<std::pair<double, double>> AcceptedPark(const TMainForm::TParkFieldsRead& v) {
    if (v.RefusedBox) {
        ErrorMessageBox((TMainForm::tr("Erreur de saisie des coordonnées de parking !") + QLatin1Char('\n') + v.Refusal)
                            .toStdString());
        v.RefusedBox->setFocus(Qt::OtherFocusReason);
        return std::nullopt;
    }
    // Both values are dereferenced unchecked: TryReadParkFields must fill First and Second
    // whenever it names no RefusedBox.
    return std::make_pair(*v.First, *v.Second);
}

}  // namespace

std::optional<std::pair<double, double>> TMainForm::ReadParkHADec() { return AcceptedPark(TryReadParkFields()); }

std::optional<std::pair<double, double>> TMainForm::ReadParkAzElv() {
    // The sign buttons are hidden on an alt-azimuth mount: the signs are not read.
    return AcceptedPark(TryReadParkFields());
}

// Reads the park fields in the frame of the mount, stores them, then gives the order. The fields
// hold azimuth and elevation in degrees on an alt-azimuth mount, and hour angle in hours with
// declination in degrees on the others.
void TMainForm::Dopark() {
    ButtonPark->setEnabled(false);
    const bool altaz = GeneralCopy().MounType == Altaz_Mount;
    const auto fields = altaz ? ReadParkAzElv() : ReadParkHADec();
    if (!fields) {
        // No target, no order: the button is given back for a corrected entry.
        ButtonPark->setEnabled(true);
        return;
    }
    TParkInfos park;
    {
        // Only the pair of the mount's own frame is replaced. An hour angle of 6 h is stored as
        // pi/2, an azimuth of 180 degrees as pi. The copy in park lets the order be given after
        // the lock is released.
        std::lock_guard g(ProcessRecordsLock());
        if (altaz) {
            GeneralParameters.ParkInfos.AZPark = fields->first * kDegToRad;
            GeneralParameters.ParkInfos.ELVPark = fields->second * kDegToRad;
        } else {
            GeneralParameters.ParkInfos.AHPark = HoursToRad(fields->first);
            GeneralParameters.ParkInfos.DecPark = fields->second * kDegToRad;
        }
        park = GeneralParameters.ParkInfos;
    }
    PublishRecords();
    // The position is already stored and published at this point, so it is kept even when the
    // mount is not tracking and no order follows.
    if (!AxisThreadRunner || AxisThreadRunner->GlobalStatus.load() != Gstat_Tracking) return;
    if (altaz)
        AxisThreadRunner->ParkToAz(park.AZPark, park.ELVPark);
    else
        AxisThreadRunner->ParkTo(park.AHPark, park.DecPark);
}

// Parks at an hour angle in hours and a declination in degrees given by the caller. The range
// tests are written as negated comparisons so that NaN is refused too: NaN <= 12.0 is false.
// Limits are inclusive, so 12 h and -90 degrees pass. Returns 0 when refused or without a command
// thread.
std::uint64_t TMainForm::ASCOM_PrfPark(double AHpark_hh, double DecPark_deg) {
    ButtonPark->setEnabled(false);
    // Not a place on the sky: nothing is stored (the command thread would
    // refuse it too).
    if (!(std::fabs(AHpark_hh) <= 12.0) || !(std::fabs(DecPark_deg) <= 90.0)) {
        AddLog("Position de parking invalide refusée", ErrorMessageLog, NoLevel);
        return 0;
    }
    TParkInfos park;
    {
        std::lock_guard g(ProcessRecordsLock());
        GeneralParameters.ParkInfos.AHPark = HoursToRad(AHpark_hh);
        GeneralParameters.ParkInfos.DecPark = DecPark_deg * kDegToRad;
        park = GeneralParameters.ParkInfos;
    }
    PublishRecords();
    // The fields show the frame their captions name: an alt-azimuth mount's
    // show its azimuth and elevation, which this does not change.
    if (GeneralCopy().MounType != Altaz_Mount) ShowParkFields(AHpark_hh, DecPark_deg);
    return AxisThreadRunner ? AxisThreadRunner->ParkTo(park.AHPark, park.DecPark) : 0;
}

std::uint64_t TMainForm::ASCOM_PrfParkAltAz(double AZpark_deg, double ELVpark_deg) {
    ButtonPark->setEnabled(false);
    // Azimuth may be any finite angle, as it is folded below; infinity must be stopped here
    // because fmod would turn it into NaN. The elevation test refuses NaN by itself.
    if (!std::isfinite(AZpark_deg) || !(std::fabs(ELVpark_deg) <= 90.0)) {
        AddLog("Position de parking invalide refusée", ErrorMessageLog, NoLevel);
        return 0;
    }
    // fmod keeps the sign of its argument, hence the second step: 725 becomes 5, while -30 stays
    // -30 and then becomes 330.
    double az = std::fmod(AZpark_deg, 360.0);
    if (az < 0.0) az += 360.0;
    TParkInfos park;
    {
        std::lock_guard g(ProcessRecordsLock());
        GeneralParameters.ParkInfos.AZPark = az * kDegToRad;
        GeneralParameters.ParkInfos.ELVPark = ELVpark_deg * kDegToRad;
        park = GeneralParameters.ParkInfos;
    }
    PublishRecords();
    // The fields get the folded azimuth, matching what was stored. On other mounts the position is
    // still stored and ordered, but the fields keep their hour angle and declination.
    if (GeneralCopy().MounType == Altaz_Mount) ShowParkFields(az, ELVpark_deg);
    return AxisThreadRunner ? AxisThreadRunner->ParkToAz(park.AZPark, park.ELVPark) : 0;
}

// ---------------------------------------------------------------------------
// Differential rate

void TMainForm::EnableCustomSpeeds() {
    // Greys the two rate boxes and their captions, so the figures shown cannot be edited while
    // they are the rate being followed.
    for (QWidget* w : std::initializer_list<QWidget*>{NumberEditRAappSpeed, NumberEditDECappSpeed, StaticText16,
                                                      StaticText17})
        w->setEnabled(false);
}

// Opens the boxes for entry. RadioGroupSpeeds_DiffsClick starts with this and greys them again
// only once a custom rate is accepted.
void TMainForm::DisableCustomSpeeds() {
    for (QWidget* w : std::initializer_list<QWidget*>{NumberEditRAappSpeed, NumberEditDECappSpeed, StaticText16,
                                                      StaticText17})
        w->setEnabled(true);
}

// Sets a custom rate from code by filling the boxes and selecting item 3, whose handler reads the
// text back. The boxes must therefore be filled first. The values are multiplied by 3600: 0.5 is
// shown as 1800.
void TMainForm::EnableSpeeds(double RA_Speed_assec, double Dec_Speed_assec) {
    EnableCustomSpeeds();
    NumberEditRAappSpeed->setText(QString::number(RA_Speed_assec * 3600.0, 'g', 10));
    NumberEditDECappSpeed->setText(QString::number(Dec_Speed_assec * 3600.0, 'g', 10));
    // The handler runs only when the choice changes.
    RadioGroupSpeeds_Diffs->setItemIndex(3);
}

// Converts the selected item into a rate type, with rates for item 3 or a body for item 4, and
// hands it to the command thread at the end. Paths that return early leave that last step to a
// nested call, or skip it because the mount keeps its present rate.
void TMainForm::RadioGroupSpeeds_DiffsClick() {
    DisableCustomSpeeds();
    double raRate = 0.0, decRate = 0.0;
    TSpeedvariable type = Sidereal_Speed;
    std::optional<TObjectSysSolar> body;
    switch (RadioGroupSpeeds_Diffs->ItemIndex()) {
        case 1:
            type = Moon_Speed;
            break;
        case 2:
            type = Sun_Speed;
            break;
        case 3: {
            // A refused box is not a rate of 0, and a rate the command thread
            // would not follow is not shown as followed: the choice goes back
            // to what the mount does.
            if (!FieldsAccepted({{NumberEditRAappSpeed, StaticText16->text().trimmed()},
                                 {NumberEditDECappSpeed, StaticText17->text().trimmed()}})) {
                // The selection is put back to the rate the command thread reports, so the panel
                // does not show a choice that was refused.
                ShowMountRateChoice();
                return;
            }
            // The dereferences rely on FieldsAccepted having just passed both boxes. The apparent
            // declination goes into the conversion along with the chosen format.
            const TRatePair r =
                CustomRates(RadioGroupFormatSpeed->ItemIndex(), *FiniteNumber(NumberEditRAappSpeed),
                            *FiniteNumber(NumberEditDECappSpeed), Infos_Astro.Delta_Apparent);
            const double bound = TAxisThreadRunner::kMaxTrackingRateArcsecPerSec;
            // The test is on the converted rates, not the typed figures, and its negated form also
            // refuses NaN.
            if (!(std::fabs(r.RA) <= bound && std::fabs(r.Dec) <= bound)) {
                ErrorMessageBox(tr("Vitesse utilisateur refusée : %1\"/s en ALPHA, %2\"/s en DELTA, la monture ne "
                                   "suit pas au-delà de %3\"/s !")
                                    .arg(r.RA, 0, 'g', 6)
                                    .arg(r.Dec, 0, 'g', 6)
                                    .arg(bound, 0, 'f', 0)
                                    .toStdString());
                ShowMountRateChoice();
                return;
            }
            EnableCustomSpeeds();
            type = Custom_speed;
            raRate = r.RA;
            decRate = r.Dec;
            break;
        }
        case 4: {
            type = AsterCom_Speed;
            if (MovingTargetDialogs.SelectMinorBody) body = MovingTargetDialogs.SelectMinorBody(this);
            else AddLogMsg("Fenêtre non disponible dans cette version : SelectAster");
            if (!body) {
                // Changing the choice to 0 runs this handler again in a nested call, which hands
                // over the sidereal rate; returning at once keeps this outer call from sending
                // AsterCom_Speed after it.
                RadioGroupSpeeds_Diffs->setItemIndex(0);
                return;
            }
            std::unique_ptr<TAsterComputer> computer =
                MovingTargetDialogs.MakeAsterComputer ? MovingTargetDialogs.MakeAsterComputer() : nullptr;
            const TGeneral_Parameters g = GeneralCopy();
            if (computer) {
                // The set-up and the first place take the orbit library's lock,
                // which a tracking computation may hold for seconds: both run
                // off this thread, and the window keeps serving its events
                // meanwhile, with the rate choice held.
                bool ready = false;
                TAsterPlaceRates p;
                {
                    const TDateTime date = NowUTC();
                    // The previous state is remembered rather than assumed, so a choice that was
                    // already greyed for another reason stays greyed afterwards.
                    const bool choiceEnabled = RadioGroupSpeeds_Diffs->isEnabled();
                    RadioGroupSpeeds_Diffs->setEnabled(false);
                    QEventLoop wait;
                    // The worker uses this frame's variables by reference. They stay alive because
                    // the method does not go on before join(), and ready and p are read only after
                    // it.
                    std::thread worker([&] {
                        ready = computer->Init(g.Latitude_Rad, g.Longitude_Rad, g.Altitude_m, *body);
                        if (ready) p = computer->Compute_Aster_Comet_Speed(date);
                        // The quit is queued to the loop's own thread: if the computation ends
                        // before exec() has started, the request waits and is served once the loop
                        // runs. A direct call at that moment would be lost and the wait would
                        // never end.
                        QMetaObject::invokeMethod(&wait, &QEventLoop::quit, Qt::QueuedConnection);
                    });
                    wait.exec();
                    worker.join();
                    RadioGroupSpeeds_Diffs->setEnabled(choiceEnabled);
                }
                if (ready && !p.Failure.empty()) {
                    // No place to point at and no rate to follow: the choice
                    // is refused, with the reason.
                    ErrorMessageBox(p.Name + " : " + (p.FailureShown.empty() ? p.Failure : p.FailureShown));
                    RadioGroupSpeeds_Diffs->setItemIndex(0);
                    return;
                }
                if (ready) {
                    const QString question =
                        tr("Voulez vous pointer sur l'objet %1 (Alpha=%2, Delta=%3) Vitesse (\"/h) = %4,  %5")
                            .arg(QString::fromStdString(p.Name), QString::fromStdString(RadToHMSText(p.RA2000)),
                                 QString::fromStdString(RadToDMSText(p.DEC2000)))
                            .arg(p.RA_speed * 3600.0, 0, 'f', 1)
                            .arg(p.DEC_speed * 3600.0, 0, 'f', 1);
                    // The answer decides only about the slew. With yes or no, the method goes on
                    // to hand the body to the command thread for tracking.
                    if (platform::askYesNoOnMainThread(question.toStdString())) {
                        // The place is given for 2000, so item 0 is selected first and
                        // ButtonSlewtoClick makes the conversion. The rates in the question are
                        // per hour: 0.01 per second is shown as 36.0.
                        RadioGroupPtcoord->setItemIndex(0);
                        PanelADGoto->setAlpha(p.RA2000);
                        PanelADGoto->setDelta(p.DEC2000);
                        ButtonSlewtoClick();
                    }
                }
            }
            break;
        }
        default:
            ShowObjectReadouts(false);
            break;
    }
    // Tested only now because the dialogs and the wait above keep serving events, during which the
    // connection may have ended.
    if (!AxisThreadRunner) return;
    try {
        // The body pointer is null except for item 4, and the two rates stay 0 except for item 3.
        AxisThreadRunner->SetSpeedType(body ? &*body : nullptr, type, raRate, decRate);
    } catch (const std::exception& e) {
        AddLog(std::string("Choix de vitesse refusé : ") + e.what(), WarningMessageLog, NoLevel);
    }
}

// ---------------------------------------------------------------------------
// Satellite pass

void TMainForm::ButtonArt_Satellite_trackingClick() {
    if (!MovingTargetDialogs.SelectSatellitePass) {
        AddLogMsg("Fenêtre non disponible dans cette version : SatelliteSelector");
        return;
    }
    TSatellitePassRequest request;
    TGermanInfoSetup germanSetup;
    {
        // Everything the selector needs is read under one lock, so site, mount type and limits
        // belong together.
        std::lock_guard g(ProcessRecordsLock());
        request.Latitude = GeneralParameters.Latitude_Rad;
        request.Longitude = GeneralParameters.Longitude_Rad;
        request.Altitude_m = GeneralParameters.Altitude_m;
        request.MountType = GeneralParameters.MounType;
        request.PointingModelFile = PointingModelSettingsEQ.FileParams;
        request.Settings = GeneralParameters.SatellitesTrack;
        germanSetup = GeneralParameters.GermanSetup;
        // The limits are turned from degrees into arcseconds: 2 degrees per second gives 7200.
        request.Axes = {HardwareParametersAxis1.MaxSpeedDegSec * 3600.0, HardwareParametersAxis2.MaxSpeedDegSec * 3600.0,
                        GeneralParameters.MaxAcc_deg_sec2 * 3600.0};
    }
    // Connected, the pass is weighed with the limits the loop will follow
    // it with (the axis window's changes reach the mount at its next connection).
    if (AxisThreadRunner) request.Axes = AxisThreadRunner->SatellitePassLimits();
    // The selector weighs a pass as the mount would follow it.
    if (request.MountType == Equatorial_GermanMount)
        request.AsFollowed = [germanSetup](TASatelliteTrackingStruc& Pass) {
            (void)TrimGermanSatellitePass(Pass, germanSetup.Degt_Est_Min, germanSetup.Degt_West_Min);
        };
    request.SiteCaption = "              Lat=" + RadToDMSTextInt(request.Latitude) +
                          "  Long=" + RadToDMSTextInt(request.Longitude);
    const TSatellitePassChoice choice = MovingTargetDialogs.SelectSatellitePass(request, this);
    if (choice.Accepted) {
        if (AxisThreadRunner) {
            // The camera tracking data is marked invalid under its own lock, so that results of an
            // earlier pass are not taken for the new one.
            std::lock_guard g(AxisThreadRunner->TrackSatCamera.CriticalSec);
            AxisThreadRunner->TrackSatCamera.Valid = false;
        }
        FNameSatellite2Track = choice.OutNameSat;
        {
            std::lock_guard g(ProcessRecordsLock());
            // Only the camera fields are copied one by one; replacing the whole structure would
            // also overwrite settings changed elsewhere while the dialog was open.
            TSatellitesTrack& s = GeneralParameters.SatellitesTrack;
            s.UseVideoTrack = choice.Settings.UseVideoTrack;
            s.CameraID = choice.Settings.CameraID;
            s.Xref = choice.Settings.Xref;
            s.Yref = choice.Settings.Yref;
            s.Gain = choice.Settings.Gain;
            s.ExpTimeMs = choice.Settings.ExpTimeMs;
        }
        PublishRecords();
        // The member gets its own copy, which trimming then alters in place; choice.SatelliteStr
        // keeps the full pass.
        SatelliteTrackingStrucData = choice.SatelliteStr;
        TSatelliteTrim trim;
        if (request.MountType == Equatorial_GermanMount)
            trim = TrimGermanSatellitePass(SatelliteTrackingStrucData, germanSetup.Degt_Est_Min,
                                           germanSetup.Degt_West_Min);
        // The start is taken from the untrimmed pass, so the check receives both the original
        // start and the trimmed points. An empty pass gives 0.0, because front() must not be
        // called on it.
        const TDateTime firstStart = choice.SatelliteStr.empty() ? 0.0 : choice.SatelliteStr.front().DateUTC;
        // Limits and pass are fixed, but NowUTC() is read at each call, so a second check can give
        // TooSoon where the first did not.
        const auto check = [&] {
            return CheckSatellitePass(SatelliteTrackingStrucData, firstStart, NowUTC(), request.MountType == Altaz_Mount,
                                      request.Axes);
        };
        // True when the pass is refused (the operator told why).
        const auto refused = [&](const TSatellitePassCheck& Check) {
            switch (Check.Refusal) {
                case TSatellitePassRefusal::TooShort:
                    ErrorMessageBox(
                        tr("La trajectoire du satellite est trop courte ou ne convient pas pour ce type de monture !")
                            .toStdString());
                    return true;
                case TSatellitePassRefusal::TooSoon:
                    ErrorMessageBox(tr("Le debut de suivi du passage du satellite arrive dans moins de %1 secondes, "
                                       "cet évènement ne pourra pas être suivi !")
                                        .arg(kSatelliteStartMarginSec)
                                        .toStdString());
                    return true;
                case TSatellitePassRefusal::BeyondReach:
                    ErrorMessageBox(
                        tr("Le passage du satellite est %1 : il ne peut pas être suivi !")
                            .arg(QString::fromStdString(SatellitePassReachText(SatelliteTrackingStrucData, Check.Reach).Shown))
                            .toStdString());
                    return true;
                case TSatellitePassRefusal::None:
                    break;
            }
            return false;
        };
        // The conditions run in order: a refusal ends it, a pass fully within reach goes straight
        // on, and only a pass partly beyond reach brings the question. After a yes, check() runs
        // again and may still refuse.
        const TSatellitePassCheck first = check();
        // The mount follows a pass going beyond reach up to that part, where
        // the pass ends: the operator chooses, and the pass is weighed again
        // as the answer comes (time has gone by meanwhile).
        if (!refused(first) &&
            (first.Reach.Within() ||
             (platform::askYesNoOnMainThread(
                  tr("Le passage du satellite est %1.\nLa monture le suivra jusqu'au début de cette partie, "
                     "où le passage prendra fin. Suivre ce passage ?")
                      .arg(QString::fromStdString(SatellitePassReachText(SatelliteTrackingStrucData, first.Reach).Shown))
                      .toStdString()) &&
              !refused(check())))) {
            if (AxisThreadRunner) {
                // The pass and the forced pier side are set before PrepareForSatelliteTrack, which
                // needs them for the pre-positioning. On mounts other than German, trim keeps its
                // default values.
                AxisThreadRunner->SetTrackingSatelliteData(FNameSatellite2Track, SatelliteTrackingStrucData,
                                                           trim.ForceSidePierDepart, trim.SidePierStartForce);
                AxisThreadRunner->PrepareForSatelliteTrack();
                // The pre-positioning is a slew: the stop stops it.
                BitBtnSTOP->setEnabled(true);
            } else {
                ShowSatellitePassPreview();
            }
        }
    }
    // Reached whether or not the pass was accepted, so the selection criteria chosen in the dialog
    // are remembered after a cancel or a refusal as well.
    std::lock_guard g(ProcessRecordsLock());
    TSatellitesTrack& s = GeneralParameters.SatellitesTrack;
    s.HauteurMinDeg = choice.Settings.HauteurMinDeg;
    s.SunMinElvDeg = choice.Settings.SunMinElvDeg;
    s.SunMaxElvDeg = choice.Settings.SunMaxElvDeg;
    s.IndexHourForward = choice.Settings.IndexHourForward;
    s.EnablePOM = choice.Settings.EnablePOM;
    s.Focale_mm = choice.Settings.Focale_mm;
    s.DistMaxPix = choice.Settings.DistMaxPix;
    PublishRecords();
}

void TMainForm::ShowSatellitePassPreview() {
    if (MovingTargetDialogs.PreviewSatellitePass)
        MovingTargetDialogs.PreviewSatellitePass(FNameSatellite2Track, SatelliteTrackingStrucData, this);
    else
        AddLogMsg("Fenêtre non disponible dans cette version : SatellitePassWait");
}

// ---------------------------------------------------------------------------
// Developer buttons

void TMainForm::ButtonTESTPulseGuideClick() {
    if (!AxisThreadRunner || !Connected) return;
    // The refresh enables the button again once no pulse runs.
    ButtonTESTPulseGuide->setEnabled(false);
    AxisThreadRunner->DO_PulseGuideAxe1(-10000);
}

void TMainForm::ButtonTestClick() {
    if (MovingTargetDialogs.SelectMinorBody)
        (void)MovingTargetDialogs.SelectMinorBody(this);
    else
        AddLogMsg("Fenêtre non disponible dans cette version : SelectAster");
}

// Brings the panel back in line with the mount after a refused custom rate. Without a command
// thread the sidereal choice is shown.
void TMainForm::ShowMountRateChoice() {
    TSpeedvariable type = Sidereal_Speed;
    double ra = 0.0, dec = 0.0;
    if (AxisThreadRunner) AxisThreadRunner->GetSpeedType(type, ra, dec);
    // The mount already does it: nothing is handed over again.
    {
        const QSignalBlocker quiet(RadioGroupSpeeds_Diffs);
        // The cast requires the values of TSpeedvariable to follow the order of the items:
        // sidereal 0, Moon 1, Sun 2, custom 3, minor body 4. Inserting an item or a value in one
        // of them alone would show the wrong rate.
        RadioGroupSpeeds_Diffs->setItemIndex(static_cast<int>(type));
    }
    // The rate handler opened the boxes on entry; if the mount still follows a custom rate they
    // are greyed again, which the blocked signal would otherwise leave undone.
    if (type == Custom_speed) EnableCustomSpeeds();
}

}  // namespace zarvik
