/*
 * Shows the modal window that waits for a satellite pass, follows it and reports how it ended.
 * ShowSatelliteWaitDialog copies the request into the dialog's fields and then calls Init, which
 * reads some of them, before running the event loop. The first show event runs FormShow, which
 * fills the fixed values, starts the timer and, with video tracking, opens the configured camera.
 * From then on the timer drives Tick: countdown first, then progress and pointing errors, until
 * the runner reports an end or, if it cannot tell, the end date is reached. PID gains and general
 * settings are process-wide records read under ProcessRecordsLock. The video tracking switch is
 * also shared, so done() puts back the value FormShow saved.
 */
#include "moving_targets/qt/widgets/dlg_form_wait_satellite.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>
#include <cstdio>
#include <exception>
#include <mutex>

#include "entry_controls/number_edit.h"
#include "foundations/astro/angle_units.h"
#include "foundations/astro/astro_computations.h"
#include "foundations/helpers/printf_text.h"
#include "foundations/helpers/shared_helpers.h"
#include "foundations/logs/event_log.h"
#include "moving_targets/qt/widgets/camera_panel.h"
#include "moving_targets/qt/widgets/pass_wait_texts.h"
#include "platform/user_prompt.h"

namespace zarvik {

namespace {

QString Fmt(const char* format, double v) { return QString::fromStdString(PrintfText(format, v)); }

// The dialog's texts follow the interface language; the callers' literals
// are the French source texts.
QString FmtName(const char* format, const std::string& name) {
    // The text is looked up at run time, so callers mark their literals with QT_TR_NOOP to have
    // them extracted for translation. Only %1 is filled here; a text that also holds %2 keeps it
    // for a further arg() by the caller.
    return TDLGFormWaitSatellite::tr(format).arg(QString::fromStdString(name));
}

// A sunken value box with its caption to the left.
QLabel* ValueBox(QWidget* parent, const char* objectName, int x, int y, int w = 110) {
    auto* l = new QLabel(parent);
    // The object name is the key by which Value() finds the box later, so it must match the string
    // used there.
    l->setObjectName(QString::fromUtf8(objectName));
    l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    l->setGeometry(x, y, w, 21);
    l->setAlignment(Qt::AlignCenter);
    return l;
}

QLabel* CaptionBox(QWidget* parent, const char* objectName, const char* text, int x, int y, int w) {
    // Expects a literal marked with QT_TR_NOOP, as it is translated here and not at the call.
    auto* l = new QLabel(TDLGFormWaitSatellite::tr(text), parent);
    l->setObjectName(QString::fromUtf8(objectName));
    l->setFrameStyle(QFrame::Panel | QFrame::Raised);
    l->setGeometry(x, y, w, 21);
    return l;
}

TPIDStd CurrentSatellitePID() {
    std::lock_guard lock(ProcessRecordsLock());
    return SatellitePID;
}

}  // namespace

TDLGFormWaitSatellite::TDLGFormWaitSatellite(QWidget* parent, const std::string& cameraLibraryPath)
    : QDialog(parent) {
    setWindowTitle(tr("Attente passage satellite"));
    // Kept as a dynamic property because the camera panel is not made until Init knows whether
    // video tracking is wanted.
    setProperty("cameraLibraryPath", QString::fromStdString(cameraLibraryPath));

    panelStatus_ = new QWidget(this);
    // Children of this strip are placed by hand, not by a layout. The lowest one, the PID group,
    // ends at 4 + 170 = 174, within the 181 pixels.
    panelStatus_->setFixedHeight(181);
    QWidget* s = panelStatus_;
    labelStatus_ = new QLabel(s);
    labelStatus_->setGeometry(10, 6, 660, 20);
    labelDate_ = new QLabel(QStringLiteral("00:00:00"), s);
    QFont big = labelDate_->font();
    big.setBold(true);
    big.setPointSize(20);
    labelDate_->setFont(big);
    labelDate_->setGeometry(10, 28, 300, 40);
    progress_ = new QProgressBar(s);
    progress_->setRange(0, 100);
    progress_->setGeometry(10, 72, 660, 20);

    CaptionBox(s, "CaptionAHdep", QT_TR_NOOP(" AH départ"), 10, 100, 110);
    ValueBox(s, "StaticTextAHdep", 122, 100);
    CaptionBox(s, "CaptionAHfin", QT_TR_NOOP(" AH Arrivé"), 10, 124, 110);
    ValueBox(s, "StaticTextAHfin", 122, 124);
    CaptionBox(s, "CaptionSidePier", QT_TR_NOOP(" Coté Pied"), 10, 148, 110);
    ValueBox(s, "StaticTextSidePier", 122, 148);
    CaptionBox(s, "CaptionTpPass", QT_TR_NOOP(" Tp passage (s)"), 240, 100, 110);
    ValueBox(s, "StaticTextTpPass", 352, 100, 90);

    CaptionBox(s, "CaptionAxe1_err", QT_TR_NOOP(" Erreur ALPHA"), 450, 100, 120);
    ValueBox(s, "StaticTextAxe1_err", 572, 100, 100);
    CaptionBox(s, "CaptionAxe2_err", QT_TR_NOOP(" Erreur DELTA"), 450, 124, 120);
    ValueBox(s, "StaticTextAxe2_err", 572, 124, 100);
    CaptionBox(s, "CaptionDist", QT_TR_NOOP(" Erreur DISTANCE"), 450, 148, 120);
    ValueBox(s, "StaticTextDist", 572, 148, 100);
    labelErrRA_ = new QLabel(s);
    labelErrRA_->setGeometry(678, 100, 140, 21);
    labelErrDEC_ = new QLabel(s);
    labelErrDEC_->setGeometry(678, 124, 140, 21);
    labelPOMe_ = new QLabel(s);
    labelPOMe_->setGeometry(678, 148, 140, 21);

    groupPID_ = new QGroupBox(tr("Contrôle de PID"), s);
    groupPID_->setGeometry(830, 4, 250, 170);
    auto* actual = new QLabel(tr("Actuelles"), groupPID_);
    actual->move(30, 22);
    auto* fresh = new QLabel(tr("Nouvelles"), groupPID_);
    fresh->move(130, 22);
    const char* names[] = {"P", "I", "D"};
    const char* valueNames[] = {"StaticTextPval", "StaticTextIval", "StaticTextDval"};
    TNumberEdit** edits[] = {&editP_, &editI_, &editD_};
    for (int k = 0; k < 3; ++k) {
        // Rows fall at y = 42, 70 and 98; the last entry ends at 120, just above the button at
        // 130.
        const int y = 42 + k * 28;
        auto* n = new QLabel(QString::fromUtf8(names[k]), groupPID_);
        n->move(10, y + 3);
        ValueBox(groupPID_, valueNames[k], 30, y, 80);
        auto* e = new TNumberEdit(groupPID_);
        e->setTypeValue(TTypeValue::Float);
        e->setMaxValue(50);
        e->setGeometry(130, y, 80, 22);
        *edits[k] = e;
    }
    buttonMAJ_ = new QPushButton(tr("MAJ"), groupPID_);
    buttonMAJ_->setGeometry(130, 130, 80, 26);

    labelGEM_ = new QLabel(tr("Monture EQ. Allemande"), s);
    QFont bold = labelGEM_->font();
    bold.setBold(true);
    labelGEM_->setFont(bold);
    labelGEM_->setGeometry(1090, 4, 190, 20);
    memoGEM_ = new QPlainTextEdit(s);
    memoGEM_->setReadOnly(true);
    memoGEM_->setLineWrapMode(QPlainTextEdit::NoWrap);
    memoGEM_->setGeometry(1090, 26, 190, 148);
    for (const char* line : {QT_TR_NOOP("Dans le cas de ce type de "), QT_TR_NOOP("monture, le suivi s'arrête au "),
                             QT_TR_NOOP("dépassement autorisé du "), QT_TR_NOOP("méridien. "),
                             QT_TR_NOOP("Le suivi intégral sur tout le "), QT_TR_NOOP("ciel n'est parfois pas "),
                             QT_TR_NOOP("possible.")})
        memoGEM_->appendPlainText(tr(line));

    panelCancel_ = new QWidget(this);
    panelCancel_->setFixedHeight(72);
    buttonCancel_ = new QPushButton(tr("ANNULER"), panelCancel_);
    buttonCancel_->setGeometry(10, 20, 150, 32);
    checkCamera_ = new QCheckBox(tr("Suivi camera"), panelCancel_);
    checkCamera_->setFont(bold);
    // The x positions of the button and this check box are provisional and overlap; resizeEvent
    // sets both and leaves y alone.
    checkCamera_->setGeometry(10, 26, 150, 22);

    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    v->addWidget(panelStatus_);
    // The camera panel, when there is one, goes between the two (index 1).
    v->addStretch(1);
    v->addWidget(panelCancel_);

    timer_ = new QTimer(this);
    // About three ticks a second. The timer is not started here but in FormShow, when the pass
    // data is in place.
    timer_->setInterval(333);
    connect(timer_, &QTimer::timeout, this, [this] { TimerTick(); });
    connect(buttonMAJ_, &QPushButton::clicked, this, [this] {
        // A rejected entry is thrown as an exception by the handler; it is turned into a message
        // here so that it does not travel up into Qt's event loop.
        try {
            ButtonActualiserClick();
        } catch (const std::exception& e) {
            platform::userPrompt().showMessage(e.what());
        }
    });
    // clicked is emitted for user actions, not for setChecked(), so code that sets the box itself
    // must call the handler too, as FormShow does.
    connect(checkCamera_, &QCheckBox::clicked, this, [this] { CheckBoxCameraTrackClick(); });
    connect(buttonCancel_, &QPushButton::clicked, this, [this] { ButtonCancelClick(); });
    resize(1290, 282);
}

TDLGFormWaitSatellite::~TDLGFormWaitSatellite() {
    // The timer is a child object and would otherwise outlive this body until the base class
    // deletes the children. done() has normally closed the cameras already; this covers a dialog
    // destroyed without passing through it.
    timer_->stop();
    // The capture threads post to the camera panel: they end before it goes.
    if (camera_) camera_->CloseEveryOpenCamera();
}

QLabel* TDLGFormWaitSatellite::Value(const char* name) const {
    // The search is recursive, so it also reaches the gain boxes inside the PID group. An unknown
    // name gives null, and callers use the result unchecked: renaming a box in the constructor
    // means changing its users too.
    return panelStatus_->findChild<QLabel*>(QString::fromUtf8(name));
}

QLabel* TDLGFormWaitSatellite::Caption(const char* name) const {
    return panelStatus_->findChild<QLabel*>(QString::fromUtf8(name));
}

// Needs TypeMount and AxisThreadRunner set beforehand, and must run before the dialog is shown,
// since FormShow relies on the settings and the camera panel prepared here.
void TDLGFormWaitSatellite::Init(const TSatellitesTrack& SatellitesTrack) {
    // An alt-azimuth mount has no pier side to show, and its two error rows carry azimuth and
    // elevation. Tick makes the same test to pick the matching values.
    if (TypeMount == Altaz_Mount) {
        Caption("CaptionSidePier")->hide();
        Value("StaticTextSidePier")->hide();
        Caption("CaptionAxe1_err")->setText(tr(" Erreur AZ"));
        Caption("CaptionAxe2_err")->setText(tr(" Erreur ELV"));
    }
    FSatellitesTrack = SatellitesTrack;
    if (FSatellitesTrack.UseVideoTrack) {
        // A repeated call keeps the existing panel; its layout item at index 1 is by then the
        // panel itself and no longer the spacer.
        if (!camera_) {
            camera_ = new TCameraPanel(true, property("cameraLibraryPath").toString().toStdString(), FSatellitesTrack,
                                       AxisThreadRunner ? AxisThreadRunner->TrackSatCamera() : nullptr, this);
            auto* v = static_cast<QVBoxLayout*>(layout());
            // The camera panel takes the place of the spacer.
            delete v->takeAt(1);
            // With stretch 1 the panel takes all the height the two fixed strips leave: 900 - 181
            // - 72 = 647 pixels at the initial size.
            v->insertWidget(1, camera_, 1);
        }
        setSizeGripEnabled(true);
        setMinimumSize(1290, 282);
        resize(1290, 900);
    } else {
        // Without video there is nothing that could use more room, so the window cannot be
        // resized.
        setFixedSize(1290, 282);
    }
    // Called with null to place the bottom row straight away, without waiting for a real resize
    // event.
    resizeEvent(nullptr);
}

void TDLGFormWaitSatellite::resizeEvent(QResizeEvent* event) {
    // Null comes from Init and must not reach the base class.
    if (event) QDialog::resizeEvent(event);
    // "ANNULER" stays centred in the bottom bar, the check box to its right.
    const int w = panelCancel_->width() > 0 ? panelCancel_->width() : width();
    // For a bar 1290 wide the 150-wide button goes to x = 570, and the check box to 570 + 150 + 40
    // = 760.
    buttonCancel_->move((w - buttonCancel_->width()) / 2, buttonCancel_->y());
    checkCamera_->move(buttonCancel_->x() + buttonCancel_->width() + 40, checkCamera_->y());
}

void TDLGFormWaitSatellite::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Qt can send further show events, for instance when a window is hidden and shown again; the
    // camera scan and the saving of the video switch must happen once.
    if (shown_) return;
    // Set before the call, so a failed FormShow is logged and not tried again.
    shown_ = true;
    try {
        FormShow();
    } catch (const std::exception& e) {
        AddLogMsg(std::string("Attente passage satellite : ") + e.what());
    }
}

void TDLGFormWaitSatellite::FormShow() {
    // Started before the steps that may throw, so the countdown still runs if one of them fails
    // and showEvent logs it.
    timer_->start();
    progress_->hide();
    labelStatus_->setText(FmtName(QT_TR_NOOP("Debut de la séquence de suivi de %1 dans"), NameSatellite));
    // Hour angles are held in radians and shown in hours: pi/2 gives 6.0.
    Value("StaticTextAHdep")->setText(Fmt("%1.1f", AHStart * 12.0 / kPi));
    Value("StaticTextAHfin")->setText(Fmt("%1.1f", AHEnd * 12.0 / kPi));
    std::string side;
    GermanSideText(SideOfPierStart, side);
    // The side texts are translated in their own context, not in the dialog's.
    Value("StaticTextSidePier")->setText(QCoreApplication::translate("zarvik::GermanSide", side.c_str()));
    // Dates count in days, so the difference times 86400 is in seconds: 0.005 day shows as 432.0.
    Value("StaticTextTpPass")->setText(Fmt("%1.1f", (DateEnd - DateStart) * 86400.0));
    ShowCurrentGains(true);
    // Must be read before CheckBoxCameraTrackClick below turns the switch on; done() restores this
    // value.
    FOrgUseVideoTrack = VideoTrackEnabled();
    bool german;
    {
        // Held just for the read and released before widgets are touched.
        std::lock_guard lock(ProcessRecordsLock());
        german = GeneralParameters.MounType == Equatorial_GermanMount;
    }
    labelGEM_->setVisible(german);
    memoGEM_->setVisible(german);
    // On this path the video switch is left as it was found.
    if (!FSatellitesTrack.UseVideoTrack || !camera_) {
        checkCamera_->hide();
        if (camera_) camera_->hide();
        return;
    }
    camera_->ButtonScanCamsClick();
    // The button's state after the scan tells whether there is a camera to open; if not, the
    // selection is skipped without a message.
    if (camera_->OpenButton()->isEnabled()) {
        const QString id = QString::fromStdString(FSatellitesTrack.CameraID);
        // Takes the first list entry that contains the ID. An empty ID matches nothing and so
        // leads to the message below.
        if (camera_->Auto_SelectCamera(id)) {
            const int index = camera_->CameraList()->currentIndex();
            camera_->ButtonOpenCloseCameraClick();
            // A tab exists only for an opened camera, so video is not started when opening failed.
            if (camera_->Tab(index)) camera_->StartModeFromInterface(index);
        } else {
            platform::userPrompt().showMessage(
                tr("Ne peut selectionner la camera avec l'ID %1 ! Vérifier la liste des caméras !")
                    .arg(id)
                    .toStdString());
        }
    }
    checkCamera_->setEnabled(true);
    checkCamera_->setChecked(true);
    // setChecked() does not emit clicked, so the handler is called directly to turn the switch on.
    // This happens even when no camera was selected.
    CheckBoxCameraTrackClick();
}

void TDLGFormWaitSatellite::ShowCurrentGains(bool alsoEntries) {
    // One copy serves both the boxes and the entries, so they cannot show gains from different
    // moments.
    const TPIDStd pid = CurrentSatellitePID();
    Value("StaticTextPval")->setText(Fmt("%1.3f", pid.P_val));
    Value("StaticTextIval")->setText(Fmt("%1.3f", pid.I_val));
    Value("StaticTextDval")->setText(Fmt("%1.3f", pid.D_val));
    if (alsoEntries) {
        editP_->setText(Fmt("%1.3f", pid.P_val));
        editI_->setText(Fmt("%1.3f", pid.I_val));
        editD_->setText(Fmt("%1.3f", pid.D_val));
    }
}

// A failing tick does not stop the timer: the next one tries again 333 ms later, and a lasting
// fault is logged each time.
void TDLGFormWaitSatellite::TimerTick() {
    // Nothing may leave a timer slot by an exception: it is logged here.
    try {
        Tick();
    } catch (const std::exception& e) {
        AddLogMsg(std::string("Attente passage satellite : ") + e.what());
    } catch (...) {
        AddLogMsg("Attente passage satellite : erreur inconnue");
    }
}

// The pass's end as the command thread's loop ended it: followed to its last
// sample, cut short with the loop's reason, or abandoned when the mount was
// parked, stopped by a client or taken by another move. The window's STOP
// cannot be reached behind this dialog and the stop of tracking is refused
// during a pass: neither is named. Only a completed pass answers "OK"
// as completed.
void TDLGFormWaitSatellite::ShowEnd(const TPassEnd& End) {
    // Stopping the timer makes this state final: no later tick can overwrite the closing text.
    timer_->stop();
    labelDate_->hide();
    buttonCancel_->setText(tr("OK"));
    // The reason may be long (a drive fault's): it wraps over the room the
    // countdown and the bar leave.
    if (End.Kind != TPassEnd::Completed) {
        labelStatus_->setWordWrap(true);
        labelStatus_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        // The taller label ends at 6 + 86 = 92, where the progress bar ended, and stays clear of
        // the captions that begin at y = 100.
        labelStatus_->setGeometry(10, 6, 660, 86);
    }
    switch (End.Kind) {
        case TPassEnd::Completed:
            // This flag is what makes ButtonCancelClick, now labelled OK, answer Accepted.
            completed_ = true;
            // The bar may still be hidden if the end is reported before any tick has shown
            // progress.
            progress_->show();
            progress_->setValue(100);
            labelStatus_->setText(
                FmtName(QT_TR_NOOP("Séquence de suivi du satellite (%1) terminée !"), NameSatellite));
            break;
        case TPassEnd::Interrupted:
            progress_->hide();
            // FmtName fills %1 with the satellite's name and leaves %2 for the reason.
            labelStatus_->setText(FmtName(QT_TR_NOOP("Suivi du satellite (%1) interrompu : %2"), NameSatellite)
                                      .arg(QString::fromStdString(End.Why)));
            break;
        // Tick calls in here only with a kind other than Unknown and Running, so what remains is
        // an abandoned pass. TakenBy picks the wording, and the last text covers a cause that
        // matches none of the three.
        default: {
            progress_->hide();
            const char* what =
                End.TakenBy == TPassEnd::TakenByPark
                    ? QT_TR_NOOP("Suivi du satellite (%1) abandonné : la monture a été parquée")
                : End.TakenBy == TPassEnd::TakenByStop
                    ? QT_TR_NOOP("Suivi du satellite (%1) abandonné : la monture a été arrêtée par un client "
                                 "(AbortSlew)")
                : End.TakenBy == TPassEnd::TakenBySlew
                    ? QT_TR_NOOP("Suivi du satellite (%1) abandonné : la monture a été envoyée vers une autre cible")
                    : QT_TR_NOOP("Suivi du satellite (%1) abandonné : la monture a été parquée, arrêtée ou déplacée");
            labelStatus_->setText(FmtName(what, NameSatellite));
            break;
        }
    }
}

void TDLGFormWaitSatellite::Tick() {
    // Without a runner not even the countdown moves, and the dialog has to be closed by hand.
    if (!AxisThreadRunner) return;
    // A command thread that tells how the pass stands ends the dialog when
    // the pass ends, however it ends; the end date alone completes it only
    // when it does not tell.
    const TPassEnd end = AxisThreadRunner->PassEnd();
    // Tested before the countdown, so a pass that ends before its start date is reported too.
    if (end.Kind != TPassEnd::Unknown && end.Kind != TPassEnd::Running) {
        ShowEnd(end);
        return;
    }
    const TDateTime now = NowUTC();
    // In days, positive until the pass starts; the countdown branch returns before asking for any
    // tracking data.
    const double rest = DateStart - now;
    if (rest > 0) {
        labelDate_->setText(QString::fromStdString(CountdownText(rest)));
        return;
    }
    labelDate_->setText(QStringLiteral("00:00:00"));
    labelDate_->hide();
    labelStatus_->setText(FmtName(QT_TR_NOOP("Suivi de satellite (%1) en cours..."), NameSatellite));
    progress_->show();
    // QProgressBar ignores a value outside its range, so without the clamp a tick after the end
    // date could leave the bar short of 100 and the end test below would not fire.
    progress_->setValue(std::clamp(PassProgressPercent(now, DateStart, DateEnd), 0, 100));
    // Paints at once and does not wait for the event loop.
    progress_->repaint();

    Tinfos_Astro_Positionner infos;
    AxisThreadRunner->RetrieveInfos_ASTRO(infos);
    const bool altaz = TypeMount == Altaz_Mount;
    Value("StaticTextAxe1_err")
        ->setText(QString::fromStdString(FormatSmallAngle(altaz ? infos.Sat_AZErr_Pos : infos.Sat_RAErr_Pos)));
    Value("StaticTextAxe2_err")
        ->setText(QString::fromStdString(FormatSmallAngle(altaz ? infos.Sat_ELVerr_Pos : infos.Sat_DECerr_Pos)));
    Value("StaticTextDist")->setText(QString::fromStdString(FormatSmallAngle(infos.Sat_err_Pos)));
    // An alt-azimuth mount's errors are its own axes': which way the tube
    // stands from the satellite in azimuth and in elevation.
    if (altaz) {
        // The sign alone picks the wording here and below; an error of exactly zero falls into the
        // second text.
        labelErrRA_->setText(infos.Sat_AZErr_Pos > 0 ? tr("Télescope en deçà en azimut")
                                                     : tr("Télescope au-delà en azimut"));
        labelErrDEC_->setText(infos.Sat_ELVerr_Pos > 0 ? tr("Télescope trop bas") : tr("Télescope trop haut"));
    } else {
        labelErrRA_->setText(infos.Sat_RAErr_Pos > 0 ? tr("Télescope à l'Ouest")
                                                     : tr("Télescope à l'Est"));
        labelErrDEC_->setText(infos.Sat_DECerr_Pos > 0 ? tr("Télescope au Sud")
                                                       : tr("Télescope au Nord"));
    }
    labelPOMe_->setText(infos.UsePOM ? tr("Modèle actif") : tr("Modèle inactif"));

    // Progress is a whole number, so this means 100. A runner that answers Running keeps the
    // dialog ticking past the end date until it reports the end itself.
    if (progress_->value() > 99 && end.Kind == TPassEnd::Unknown) {
        timer_->stop();
        completed_ = true;
        buttonCancel_->setText(tr("OK"));
        labelStatus_->setText(FmtName(QT_TR_NOOP("Séquence de suivi du satellite (%1) terminée !"), NameSatellite));
    }
}

void TDLGFormWaitSatellite::ButtonActualiserClick() {
    double values[3];
    TNumberEdit* edits[] = {editP_, editI_, editD_};
    // All three entries are checked before any is applied, so one bad value leaves the running
    // gains untouched.
    for (int k = 0; k < 3; ++k) {
        bool ok = false;
        const QString text = edits[k]->text().trimmed();
        values[k] = text.toDouble(&ok);
        if (!ok || !std::isfinite(values[k]))
            throw std::invalid_argument(
                QStringLiteral("'%1' n'est pas une valeur numérique correcte").arg(text).toStdString());
    }
    // Comes after the checks, so a wrong entry is reported even when there is no runner to receive
    // the gains.
    if (!AxisThreadRunner) return;
    AxisThreadRunner->UpdatePIDTrajSatellites(values[0], values[1], values[2]);
    // Shows the gains the shared record holds after the call; the entries keep the text as typed.
    ShowCurrentGains(false);
}

// Writes the process-wide switch, not a setting of this dialog.
void TDLGFormWaitSatellite::CheckBoxCameraTrackClick() { SetVideoTrackEnabled(checkCamera_->isChecked()); }

void TDLGFormWaitSatellite::ButtonCancelClick() { done(completed_ ? QDialog::Accepted : QDialog::Rejected); }

void TDLGFormWaitSatellite::done(int result) {
    // Every way out (the button, the window's close box, Escape) puts the
    // video switch back and ends the capture threads before the window goes.
    if (!closing_) {
        // Blocks a nested call from repeating the clean-up; it is cleared at the end so that a
        // later closing does the work again.
        closing_ = true;
        timer_->stop();
        // If the dialog was never shown, FormShow saved no value, so there is nothing to put back.
        if (shown_) SetVideoTrackEnabled(FOrgUseVideoTrack);
        if (camera_) camera_->CloseEveryOpenCamera();
    }
    // Only "OK" after the pass counts as completed.
    QDialog::done(completed_ && result == QDialog::Accepted ? QDialog::Accepted : QDialog::Rejected);
    closing_ = false;
}

// Blocks until the dialog closes and returns true only when the pass completed and the user
// pressed OK. A null runner is accepted.
bool ShowSatelliteWaitDialog(const TSatelliteWaitRequest& request, TPassWaitRunner* runner, QWidget* parent) {
    TDLGFormWaitSatellite dialog(parent);
    dialog.AHStart = request.AHStart;
    dialog.AHEnd = request.AHEnd;
    dialog.SideOfPierStart = request.SideOfPierStart;
    dialog.DateStart = request.DateStart;
    dialog.DateEnd = request.DateEnd;
    dialog.NameSatellite = request.NameSatellite;
    // This and the runner must be set before Init, which uses both.
    dialog.TypeMount = request.TypeMount;
    dialog.AxisThreadRunner = runner;
    TSatellitesTrack settings;
    {
        // The settings are copied and the lock released before Init and exec(), because FormShow
        // takes the same lock while the dialog runs.
        std::lock_guard lock(ProcessRecordsLock());
        settings = GeneralParameters.SatellitesTrack;
    }
    dialog.Init(settings);
    return dialog.exec() == QDialog::Accepted;
}

}  // namespace zarvik
