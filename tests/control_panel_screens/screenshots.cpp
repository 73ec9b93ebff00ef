// Saves pictures of the control panel's own windows (front-most questions and
// warnings, exception report, entry controls) into the folder given as the
// first argument, for a person to look at. A second argument naming the
// English module saves the same windows in English.
#include <QApplication>
#include <QDir>
#include <QFormLayout>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTreeWidget>
#include <QTabWidget>
#include <QTimer>
#include <QTranslator>
#include <QVBoxLayout>

#include <chrono>
#include <cmath>
#include <utility>
#include <filesystem>
#include <mutex>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <stdexcept>

#include "entry_controls/number_edit.h"
#include "entry_controls/panel_ad.h"
#include "entry_controls/panel_ip.h"
#include "entry_controls/panel_datetime.h"
#include "entry_controls/panel_longlat.h"
#include "control_panel/dialogs/calibration_dialogs.h"
#include "control_panel/dialogs/dialog_message_front.h"
#include "control_panel/dialogs/ip_changer.h"
#include "control_panel/dialogs/read_only_params.h"
#include "control_panel/dialogs/setup_dialogs.h"
#include "foundations/settings/general_settings.h"
#include "foundations/settings/hardware_settings.h"
#include "control_panel/dialogs/random_pointing.h"
#include "control_panel/dialogs/setup_pom.h"
#include "control_panel/dialogs/setup_startup_mount.h"
#include "control_panel/log_window/log_events_form.h"
#include "control_panel/main_window/main_faults.h"
#include "control_panel/main_window/main_form.h"
#include "moving_targets/minor_bodies/mpc_records.h"
#include "moving_targets/qt/minor_body_download.h"
#include "control_panel/common/skin_styles.h"
#include "foundations/logs/event_log.h"
#include "foundations/settings/settings_registry.h"
#include "control_panel/graph/graphex_form.h"
#include "control_panel/hand_pad/raquette_joystick.h"
#include "control_panel/position_view/display_pos_tel.h"
#include "control_panel/status_windows/accelero_status.h"
#include "control_panel/status_windows/altaz_pid.h"
#include "control_panel/status_windows/find_home_status.h"
#include "control_panel/status_windows/interface_style.h"
#include "control_panel/status_windows/pom_status.h"
#include "control_panel/graph/pass_stats.h"
#include "control_panel/shell/exception_report.h"
#include "control_panel/shell/exception_trace.h"
#include "control_panel/shell/zarvik_application.h"
#include "moving_targets/qt/dialogs/progress_compute.h"
#include "moving_targets/qt/dialogs/satellite_selector.h"
#include "moving_targets/qt/dialogs/select_compile_tle.h"
#include "moving_targets/qt/widgets/dlg_form_wait_satellite.h"
#include "moving_targets/satellites/satellite_folders.h"
#include "moving_targets/satellites/tle_catalogue.h"
#include "moving_targets/satellites/tle_picker.h"
#include "moving_targets/satellites/tle_store.h"
#include "platform/clock.h"
#include "tests/control_panel_screens/clipped_texts.h"
#include "tests/control_panel_screens/french_texts.h"

// Outside the unnamed namespace, so the report can name it.
[[noreturn]] __attribute__((noinline)) void ParseSomething(const std::string& text) {
    // The message comes back through e.what() in SaveAll, beside the stack lines of the report.
    // With noinline this function keeps a stack frame of its own instead of being merged into its
    // caller.
    throw std::runtime_error("Valeur illisible : " + text);
}

namespace {

// Set once by main before the first Save. SaveStartupWindows also writes its sample model file
// here, and removes it after the picture.
QString folder;
// Set while the windows are drawn in English: the French texts still shown.
QSet<QString> frenchSources;
// False through the whole French round, so French texts are not reported there. main sets it once
// the translator has loaded, and SaveSatelliteWindows reads it to choose the language of its drive
// fault.
bool inEnglish = false;

// Draws a window into a PNG and prints what its reader should check. The name carries the round's
// suffix, so "hand_pad" gives hand_pad.png and then hand_pad_en.png. The window stays the
// caller's: it is only hidden at the end, so one object can be changed and saved again, as the
// graph window is for each of its pages.
void Save(QWidget& w, const QString& name) {
    w.show();
    // Handling one event may post others, such as a layout request followed by a repaint. Several
    // rounds let the window settle before it is grabbed and measured.
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    const QString file = QDir(folder).filePath(name + ".png");
    // A picture that cannot be written gives a line on stderr and the run goes on with the next
    // window.
    if (!w.grab().save(file)) std::fprintf(stderr, "could not save %s\n", file.toStdString().c_str());
    std::printf("%s\n", file.toStdString().c_str());
    // What a reader of the picture should see at once: texts cut at an edge.
    for (const std::string& clipped : zarvik::testing::ClippedTexts(&w))
        std::printf("  clipped text: %s\n", clipped.c_str());
    if (inEnglish)
        for (const std::string& french : zarvik::testing::FrenchTextsShown(&w, frenchSources))
            std::printf("  French text: %s\n", french.c_str());
    w.hide();
}

// The graph window: collapsed, then with each page of its settings shown,
// and the four end-of-pass windows of a simulated pass.
void SaveGraphWindows(const QString& suffix) {
    {
        // Made on the heap and deleted at the end of this block. The reference g points into the
        // form, so it must not be used after that delete.
        auto* form = new zarvik::TGraphexForm;
        zarvik::Tgraphex& g = *form->GraphC;
        // Points and series are numbered from 1 here. Both curves share the X values, which run
        // from 0.1 to 30.0. The first swings within 40 either side of zero; the second lies around
        // 5, between -20 and 30, so the two can be told apart.
        for (int p = 1; p <= 300; ++p) {
            g.SetValeurSerieX(p, p * 0.1);
            g.SetValeurSerieY(1, p, 40 * std::sin(p * 0.04));
            g.SetValeurSerieY(2, p, 25 * std::cos(p * 0.03) + 5);
        }
        g.Pt_linked[1] = true;
        g.Color_SerieY[1] = zarvik::clGraphRed;
        g.NameSerie[1] = "Erreur Axe 1";
        g.NameSerAff[1] = true;
        g.Pt_SerieY[2] = 2;
        g.Pt_Size[2] = 2;
        g.Color_SerieY[2] = zarvik::clGraphBlue;
        g.NameSerie[2] = "Erreur Axe 2";
        g.NameSerAff[2] = true;
        g.AxeXlabel = "Temps (sec)";
        g.AxeYlabel = "Arcsec";
        g.Titre = "Essai graphe";
        form->Appear();
        Save(*form, "graph_window" + suffix);
        // Must come after the first Save, which needs the window still collapsed. The page
        // pictures are then numbered from 1, so tab index 0 gives graph_window_page1.
        form->ExpandSettings();
        for (int i = 0; i < form->PageControl->count(); ++i) {
            form->PageControl->setCurrentIndex(i);
            Save(*form, QString("graph_window_page%1").arg(i + 1) + suffix);
        }
        delete form;
    }
    // 400 samples a quarter of a second apart, the last at 99.75 s. The errors are damped
    // oscillations, like a loop settling on its target: the envelope of the first axis falls from
    // 20 arcsec to about 7.4 after 80 samples, which is 20 s.
    zarvik::TALogTracSatellite log(400);
    for (int i = 0; i < 400; ++i) {
        auto& s = log[static_cast<std::size_t>(i)];
        s.Seconds = i * 0.25;
        s.Axe1_ErrorCor_arcsec = 20 * std::exp(-i / 80.0) * std::cos(i / 9.0);
        s.Axe2_Error_arcsec = 15 * std::exp(-i / 60.0) * std::sin(i / 7.0);
        s.PropErrorAxe_1_Acss = 0.1 * s.Axe1_ErrorCor_arcsec;
        s.InteErrorAxe_1_Acss = 0.5 * std::exp(-i / 100.0);
        s.DerivErrorAxe_1_Acss = 0.05 * std::cos(i / 5.0);
        // The correction is the sum of the three terms above, so it must be worked out after them
        // for the curves to agree. At the first sample the terms are 2, 0.5 and 0.05, which gives
        // 2.55; on the second axis they are 0, -0.3 and 0, which gives -0.3.
        s.Correct_Axe1_Asec_Speed = s.PropErrorAxe_1_Acss + s.InteErrorAxe_1_Acss + s.DerivErrorAxe_1_Acss;
        s.PropErrorAxe_2_Acss = 0.1 * s.Axe2_Error_arcsec;
        s.InteErrorAxe_2_Acss = -0.3 * std::exp(-i / 90.0);
        s.DerivErrorAxe_2_Acss = 0.04 * std::sin(i / 4.0);
        s.Correct_Axe2_Asec_Speed = s.PropErrorAxe_2_Acss + s.InteErrorAxe_2_Acss + s.DerivErrorAxe_2_Acss;
    }
    // The returned windows belong to the caller, which deletes each one once its picture is saved.
    const auto forms = zarvik::ShowSatPassStats(log);
    for (std::size_t i = 0; i < forms.size(); ++i) {
        Save(*forms[i], QString("pass_stats%1").arg(i + 1) + suffix);
        delete forms[i];
    }
}

// The hand pad, the status windows and the position view on made-up mount data.
void SaveCompanionWindows(const QString& suffix) {
    using namespace zarvik;
    // Static, so the captureless function below that hands it out can reach it. The altaz and
    // position blocks change its fields later, and the next call of RetrieveInfos_ASTRO gives the
    // new values. It also lives on into the second round, where fields not set again here keep
    // their last value.
    static Tinfos_Astro_Positionner astro;
    astro.TypeMount = Equatorial_GermanMount;
    astro.AzimuthApp = 2.4;
    astro.HauteurApp = 0.9;
    astro.PointingModelLoaded = true;
    astro.SmallModelEQ.NameModel = "/obs/models/north.pom";
    astro.SmallModelEQ.IH = 4e-5;
    astro.SmallModelEQ.NP = -1.2e-5;
    astro.RA_BeforePOM = 1.2;
    astro.DEC_BeforePOM = 0.4;
    astro.Alpha_Apparent = 1.2001;
    astro.Delta_Apparent = 0.4002;
    astro.DistPOM = 2e-4;
    astro.SpeedRefracRA = 0.0021;
    astro.ErrAZarcsec = 0.8;
    astro.TargetCpt.ValidTarget = true;
    astro.TargetCpt.ValueSec = 1;
    // Stands for a mount without any controller: each function gives fixed answers, or the current
    // state of astro. The windows below receive it through AxisThreadRunner before their timer
    // handler or refresh is called.
    TMountAccess mount;
    mount.Present = [] { return true; };
    mount.RetrieveInfos_ASTRO = [](Tinfos_Astro_Positionner& i) { i = astro; };
    mount.RetrieveInfosAXIS = [](TAxisInfosData& a, TAxisInfosData& b) {
        a.CodeurCount = 1500000;
        b.CodeurCount = 2800000;
        a.PhaseAngle_deg = 120;
    };
    mount.GlobalStatus = [] { return Gstat_SlewingTo; };
    mount.GetDestinations = [](double& ra, double& dec, double& az, double& elv) {
        ra = dec = 0;
        az = 1.0;
        elv = 1.1;
    };
    // A homing with both marks present on both axes. On each axis the second mark lies 200000
    // counts beyond the first: 1403456 less 1203456, and 1003000 less 803000.
    mount.GetFindHomeInfos = [](TAbsMark_FindHome& f) {
        f.Axe1.FpoPos = {true, 1203456};
        f.Axe1.SecPos = {true, 1403456};
        f.Axe2.FpoPos = {true, 803000};
        f.Axe2.SecPos = {true, 1003000};
        f.Dc1 = 0.002;
        f.AHref = 0.3;
        f.RA = 1.5;
        f.DEC = 0.6;
    };
    mount.RetrieveInfosAbsPos = [](TParamOutAcceleroAbsPos& o) {
        o.DataValid = true;
        o.AHCalcul = -0.13f;
        o.DecliCalcul = 0.7f;
        o.TemperatureO = 8.5f;
        o.PressionO = 1012;
        o.RelHumidityO = 71;
    };
    mount.GetPID_Altaz = [](float& a, float& b, float& c, float& d, float& e, float& f) {
        a = 1.5f, b = 0.2f, c = 0, d = 1.2f, e = 0.1f, f = 0;
    };
    {
        TFormRaquetteJoyStick pad;
        pad.TimerRaquette->stop();  // no controller here: a poll would put the lamp out
        pad.ButtonSpeedsClick();
        pad.ShapeRight->SetRed(true);
        Save(pad, "hand_pad" + suffix);
    }
    {
        TFormFindHome w;
        w.AxisThreadRunner = mount;
        // The timer's handler is called by hand, here and in the windows below, so the window is
        // filled before its picture without waiting for a timer period. The mount access has to be
        // set first, since the handler reads through it.
        w.TimerUpdateTimer();
        w.ButtonMoreClick();  // the rows, at the window's own width
        Save(w, "find_home" + suffix);
    }
    {
        // As it opens (its header alone), on a homing whose axes gave up
        // their search for the marks.
        TMountAccess searching = mount;
        // Only the functions replaced here differ from the made-up mount; the copy leaves mount
        // itself unchanged for the windows that follow. The homing now has a single mark, the
        // first of axis 1, and move 3 has no end reason yet.
        searching.GetFindHomeInfos = [](TAbsMark_FindHome& f) { f.Axe1.FpoPos = {true, 1203456}; };
        searching.LastMoveEnd = [] { return TMoveEnd{3, Order_FindHome, TMoveEndReason::None, {}, false}; };
        searching.MoveEndOf = [](std::uint64_t) { return TMoveEnd{3, Order_FindHome, TMoveEndReason::None, {}, false}; };
        TFormFindHome w;
        w.AxisThreadRunner = searching;
        w.TimerUpdateTimer();
        Save(w, "find_home_header" + suffix);
        // The same move 3 is now told as stopped, with its last flag true. LastMoveEnd is left as
        // it was, so the second picture differs through MoveEndOf alone.
        searching.MoveEndOf = [](std::uint64_t) {
            return TMoveEnd{3, Order_FindHome, TMoveEndReason::Stopped, {}, true};
        };
        // The changed access is handed over again, so the new answer counts whether or not the
        // window holds a copy of its own.
        w.AxisThreadRunner = searching;
        w.TimerUpdateTimer();
        Save(w, "find_home_no_marks" + suffix);
    }
    {
        {
            // The shared records are changed and published under one hold of their lock, so a
            // thread that takes the lock never finds them half changed. The inner block releases
            // it before the window is built, and code run by the window can then take the lock
            // itself.
            std::lock_guard g(ProcessRecordsLock());
            HardwareParametersAxis1.CommutParameters.NbPoles = 8;
            HardwareParametersAxis2.CommutParameters.NbPoles = 8;
            zarvik::PublishRecords();
        }
        TFormDlgPosAbsGravity w;
        w.AxisThreadRunner = mount;
        w.TimerTimer();
        w.resize(568, w.height());
        Save(w, "pos_abs_gravity" + suffix);
    }
    {
        TFormPOM_Status w;
        w.AxisThreadRunner = mount;
        w.TimerTimer();
        Save(w, "pom_status" + suffix);
    }
    {
        TFormAltazPIDsettings w;
        w.AxisThreadRunner = mount;
        // A date counted in days, which the window reads through its Now function. The lambda
        // refers to this variable, so raising it moves the window's clock without any real
        // waiting.
        double now = 45000;
        w.Now = [&now] { return now; };
        w.show();
        // Each turn adds 0.3 s, so 200 turns make one minute of history in an instant. The azimuth
        // error swings within 2 arcsec, one swing taking about 63 turns or 19 s. Time and errors
        // change before the tick that reads them.
        for (int i = 0; i < 200; ++i) {
            now += 0.3 / 86400;
            astro.ErrAZarcsec = std::sin(i * 0.1) * 2;
            astro.ErrELVarcsec = std::cos(i * 0.07);
            w.TimerTimer();
        }
        Save(w, "altaz_pid" + suffix);
    }
    {
        TFormInterfaceStyle w;
        w.RadioGroupStyles->setItemIndex(1);
        Save(w, "interface_style" + suffix);
    }
    {
        {
            // Gives the records the mount type that astro already carries, so the window finds the
            // same German mount from either source.
            std::lock_guard g(ProcessRecordsLock());
            GeneralParameters.MounType = Equatorial_GermanMount;
            zarvik::PublishRecords();
        }
        TFormDisplayPosTel w;
        w.Latitude = 0.8;
        w.AxisThreadRunner = mount;
        w.show();
        // Sixty small steps from 2.00 to 2.59 in azimuth at a constant height. RefreshView follows
        // each one, so the window goes through a movement and not just its last position.
        for (int i = 0; i < 60; ++i) {
            astro.AzimuthApp = 2.0 + i * 0.01;
            w.RefreshView();
        }
        // The pointer is placed relative to FMx and FMy, 100 to the right and 120 up, since a
        // mouse position counts downwards. No real mouse takes part.
        w.ImagePosMouseMove(w.FMx + 100, w.FMy - 120);
        Save(w, "position_view" + suffix);
    }
}

// One round of the graph and companion windows, then the message, calibration, report and entry
// windows. The suffix keeps the two rounds from overwriting each other's files. Each dialog lives
// in a block of its own and is destroyed before the next is built.
void SaveAll(const QString& suffix) {
    SaveGraphWindows(suffix);
    SaveCompanionWindows(suffix);
    {
        zarvik::TDialogMessageFront d;
        // The translator looks a text up by its context and its French source together, so both
        // must match the main form's entry. Without a match translate returns the French, which
        // the English round then lists.
        d.LabelMessage->setText(QCoreApplication::translate("zarvik::TMainForm", "Ceci va stopper le suivi sidéral, continuer ?"));
        Save(d, "front_question" + suffix);
    }
    {
        zarvik::TDialogMessageFront d;
        // The question dialog turned into a plain message: one button goes, and the other is moved
        // and renamed. The new caption goes through the dialog's own tr, not the main form's
        // context.
        d.ButtonNO->hide();
        d.ButtonYes->move(222, d.ButtonYes->y());
        d.ButtonYes->setText(zarvik::TDialogMessageFront::tr("OK"));
        d.LabelMessage->setText(
            QCoreApplication::translate("zarvik::TMainForm", "Aucun retournement n'a été effectué, le telescope est en arrêt sidéral !"));
        Save(d, "front_message" + suffix);
    }
    {
        zarvik::TDialogMessageFront d;
        d.setAutoTimer(true);
        const auto shown = [](const char* french) {
            return QCoreApplication::translate("zarvik::TMainForm", french).toStdString();
        };
        // The long text is built by the program's own functions: the flag gives a fault text,
        // which MotionErrorText then puts into its message. Both receive the same translating
        // function, so the whole sentence comes in one language. If no fault text is returned,
        // value_or passes on an empty reason.
        zarvik::TAxisInfosData faulty;
        faulty.EventStatus.CurrentFoldback = true;
        const std::string fault = zarvik::ControllerFaultText(faulty, "Alpha", shown).value_or("");
        d.LabelMessage->setText(QString::fromStdString(zarvik::MotionErrorText("Alpha", fault, true, shown)));
        Save(d, "front_autotimer" + suffix);
    }
    {
        zarvik::TDlgPositionReference d;
        // Hours, minutes and seconds are turned into hours, then degrees at 15 per hour, then
        // radians. 5 h 55 m 10.3 s is 5.91953 h, or 88.793°, or 1.5497 rad. The declination is
        // already in degrees, so it has no factor of 15.
        d.PanelAD->setAlpha((5 + 55 / 60.0 + 10.3 / 3600.0) * 15 * M_PI / 180);
        d.PanelAD->setDelta((7 + 24 / 60.0 + 25.4 / 3600.0) * M_PI / 180);
        Save(d, "calibration_reference" + suffix);
    }
    {
        zarvik::TFormDLGCoteTube d;
        d.StoreSelectionOnClose = false;
        d.Latitude = 0.79;
        d.LabelNote->setText(QCoreApplication::translate("zarvik::TMainForm", "Indiquez de quel coté se trouve le tube"));
        d.SetSide(zarvik::WestSideOfPier);
        Save(d, "calibration_pier_side" + suffix);
    }
    {
        zarvik::TFormDlgLastCalibration d;
        zarvik::TReferenceAstro_Pos ref{};
        ref.Alpha_App = 1.55;
        ref.Delta_App = 0.13;
        ref.PierSideRef = zarvik::WestSideOfPier;
        d.ShowReference(ref, true);
        Save(d, "calibration_last" + suffix);
    }
    {
        zarvik::TFormExcept f;
        try {
            ParseSomething("12,5x");
        } catch (const std::exception& e) {
            // The stack lines are asked for inside the handler, while this exception is still the
            // latest one. They depend on main having called StartExceptionStackTracking before any
            // window is drawn.
            f.ShowReport(e.what(), zarvik::LastExceptionStackLines());
        }
        Save(f, "exception_report" + suffix);
    }
    {
        // The layouts make the added controls children of w, which deletes them when it goes out
        // of scope. That is why nothing here is deleted by hand.
        QWidget w;
        w.setWindowTitle("Entry controls");
        auto* layout = new QVBoxLayout(&w);
        auto* ad = new zarvik::TPanelAD;
        ad->setAlpha((7 + 37 / 60.0 + 53.61 / 3600.0) * 15 * M_PI / 180);
        // The minus stands before the whole sum because the degrees are 0: a sign on them alone
        // would be lost, and -0°33'24.51" would come out as +0.5568° instead of -0.5568°.
        ad->setDelta(-(0 + 33 / 60.0 + 24.51 / 3600.0) * M_PI / 180);
        layout->addWidget(ad);
        auto* ip = new zarvik::TPanelIP;
        ip->setIPStr("192.168.1.60");
        layout->addWidget(ip);
        auto* ipOff = new zarvik::TPanelIP;
        ipOff->setIPStr("10.1.1.1");
        ipOff->setDisableALL(true);
        layout->addWidget(ipOff);
        auto* form = new QFormLayout;
        auto* intBox = new zarvik::TNumberEdit;
        intBox->setText("2+3*4");
        // Setting the text from code is not an entry by the user, so the validation is called by
        // hand.
        intBox->ValidateEntry();
        form->addRow("Int 2+3*4 :", intBox);
        auto* marked = new zarvik::TNumberEdit;
        marked->setText("7/2");
        {
            // The error colour is put on directly, so the picture shows the marked look without
            // going through ValidateEntry. Starting from the box's own palette keeps its other
            // colours.
            QPalette p = marked->palette();
            p.setColor(QPalette::Base, zarvik::TNumberEdit::ErrorColour());
            marked->setPalette(p);
        }
        form->addRow(QStringLiteral("Int (7/2) :"), marked);
        layout->addLayout(form);
        Save(w, "entry_controls" + suffix);
    }
}

// The main window on three mounts and in two styles, and its log window.
void SaveMainWindows(const QString& suffix) {
    // One main window to draw: the base of its file name, the mount and style stored for it, and
    // whether logging is on. Logging also brings the extra pictures with connection texts and the
    // priority notice.
    struct Shot {
        const char* name;
        zarvik::TMountType mount;
        int style;
        bool logging;
    };
    const Shot shots[] = {
        {"main_german_ruby_graphite", zarvik::Equatorial_GermanMount, 1, true},
        {"main_fork_ruby_graphite", zarvik::Equatorial_ForkMount, 1, false},
        {"main_altaz_ruby_graphite", zarvik::Altaz_Mount, 1, false},
        {"main_german_aqua_light_slate", zarvik::Equatorial_GermanMount, 3, false},
    };
    for (const Shot& shot : shots) {
        // The settings are written before the window is built, so that it starts up with them.
        // They go to the settings store main has set up, and each turn writes all four values, so
        // nothing is left over from the previous shot.
        zarvik::WriteRegisteryValue("\\General\\", "MountType", static_cast<std::int32_t>(shot.mount));
        zarvik::WriteRegisteryValue("\\General\\", "LogFile", shot.logging);
        zarvik::WriteRegisteryValue("\\General\\", "LogLevel", std::int32_t{2});
        zarvik::WriteRegisteryValue("\\Interface\\", "SkinStyle", static_cast<std::int32_t>(shot.style));
        zarvik::TMainForm w;
        Save(w, shot.name + suffix);
        if (shot.logging) {
            // The longest texts of a connection, in the places the connection writes them.
            const auto tr = [](const char* french) { return QCoreApplication::translate("zarvik::TMainForm", french); };
            w.LabelStatusAxe1->setText(tr("Connexion en cours"));
            w.LabelStatusAxe2->setText(tr("Erreur de connexion !"));
            w.LabelAxis1State->setText(tr("Axe mode \"pointage\""));
            w.LabelGlobalStatus->setText(tr("Pointage de préparation sur satellite..."));
            w.LabelPOMstatus->setText(tr("Modèle de pointage inactif") + tr(", + vitesses"));
            w.LabelGermanPos->setText(tr(" Cté Tube") + QLatin1Char(' ') + tr("[Tube Ouest]"));
            w.StatusPanel2->setText(QString::fromStdString(zarvik::MountAndLatitudeText(shot.mount, 45.5 * M_PI / 180)));
            Save(w, QStringLiteral("main_german_connection_texts") + suffix);
            // A refused real-time priority: its notice on a line of its own.
            w.StatusPriority->setText(tr("Priorité temps réel refusée : guidage et suivi moins précis"));
            w.StatusPriority->show();
            // The notice adds a line, so the height is fitted again after it is shown, and once
            // more after it is hidden. Without the second call the window would keep the height of
            // the longer form.
            w.FitWindowHeight();
            Save(w, QStringLiteral("main_priority_refused") + suffix);
            w.StatusPriority->hide();
            w.FitWindowHeight();
        }
        // No log window means no log picture, and the loop just goes on. The window is obtained
        // from w and must not be deleted here.
        if (auto* log = w.LogWindow()) {
            zarvik::AddLogMode("Connexion des axes...", zarvik::NormalMessageLog);
            zarvik::AddLogMode("#ASCOM Connected := True", zarvik::ASCOMpureMessageLog);
            zarvik::AddLogMode("Connecté !", zarvik::WarningMessageLog);
            zarvik::AddLogMode("Axe 2 : pas de réponse du contrôleur", zarvik::ErrorMessageLog);
            // The entries are added first, then the timer's handler is called by hand to write
            // them. The search comes last, so it has lines to look through.
            log->TimerLogWriteTimer();
            log->ButtonPlus->click();
            log->EditSearch->setText(QStringLiteral("axe"));
            log->ButtonSearchClick();
            Save(*log, "log_window" + suffix);
        }
    }
    // The last shot asks for style 3. Going back to style 0 keeps that look out of the windows
    // saved after these, and out of the next round.
    zarvik::ApplySkinStyle(0);
}

// The settings dialogs, the read-only table, the controller network dialog
// and the site and date panels.
void SaveSettingsWindows(const QString& suffix) {
    {
        // The sample site is written after the load, which would otherwise overwrite it, and
        // everything is published before the lock is let go.
        std::lock_guard g(zarvik::ProcessRecordsLock());
        zarvik::LoadGeneralParameters(0, 719, 560);
        zarvik::GeneralParameters.Lieu = "Calern";
        zarvik::GeneralParameters.Pays = "France";
        zarvik::GeneralParameters.Latitude_Rad = 43.7528 * M_PI / 180;
        // Negative for a place east of Greenwich: longitudes are counted positive towards the west
        // here, against the common map convention. The panel below and the satellite site follow
        // the same sign.
        zarvik::GeneralParameters.Longitude_Rad = -6.9214 * M_PI / 180;
        zarvik::GeneralParameters.MounType = zarvik::Equatorial_GermanMount;
        zarvik::PublishRecords();
    }
    // Loaded once, before the loop. Inside it, or after it, the load could undo the interface type
    // and addresses set for each picture.
    zarvik::LoadAxisHardwareSettingsAtStartup();
    // One picture for each interface type, as the dialog may look different for each. The type is
    // changed for axis 1 only; axis 2 keeps the loaded one. A new dialog is built each time and
    // filled after the records are published.
    for (int iface : {0, 1, 2}) {
        {
            std::lock_guard g(zarvik::ProcessRecordsLock());
            zarvik::HardwareParametersAxis1.TypeInterface = static_cast<zarvik::TInterface_COM_PMD>(iface);
            zarvik::HardwareParametersAxis1.IPStr = "192.168.0.11";
            zarvik::HardwareParametersAxis2.IPStr = "192.168.0.12";
            zarvik::PublishRecords();
        }
        zarvik::TFormSetupGeneral d;
        d.FillFromRecords();
        Save(d, QString("setup_general_interface%1").arg(iface) + suffix);
    }
    {
        zarvik::TFormAdvancedSetup d("48000000", "48000000", zarvik::Equatorial_GermanMount);
        d.FillFromRecords();
        Save(d, "setup_advanced" + suffix);
    }
    {
        zarvik::TFormSetupGerman d;
        d.Fill({zarvik::EastSideOfPier, -15, 30, true, 10, zarvik::DoFlipMountAsk_onHitPillar});
        Save(d, "setup_german" + suffix);
    }
    {
        zarvik::TFormReadOnlyParams d;
        d.Fill();
        Save(d, "read_only_params" + suffix);
    }
    {
        // The list of adapters comes from a function, so the dialog shows this one made-up adapter
        // and not those of the machine that draws the picture.
        zarvik::TFormIPchanger d(nullptr, [] {
            return std::vector<zarvik::TIPChangerAdapter>{{"eth0", "192.168.0.5", "255.255.255.0"}};
        });
        Save(d, "ip_changer" + suffix);
    }
    {
        QWidget w;
        auto* layout = new QVBoxLayout(&w);
        // Both panels are made with w as their parent and are deleted with it.
        auto* site = new zarvik::TPanelLongLat(&w);
        site->setSiteGeo({"Calern", "France", 1270, zarvik::HexaFromRadians(43.7528 * M_PI / 180),
                          zarvik::HexaFromRadians(-6.9214 * M_PI / 180)});
        layout->addWidget(site);
        layout->addWidget(new zarvik::TPanelDateTime(&w));
        Save(w, "site_date_panels" + suffix);
    }
}

// The start-up scheme dialogs, the pointing-model dialog with the report of
// a small model, and the random-pointing test window.
void SaveStartupWindows(const QString& suffix) {
    {
        std::lock_guard g(zarvik::ProcessRecordsLock());
        zarvik::GeneralParameters.startupMount = zarvik::Use_Marks;
        zarvik::GeneralParameters.MounType = zarvik::Equatorial_GermanMount;
        zarvik::GeneralParameters.Latitude_Rad = 0.785;
        zarvik::GeneralParameters.InitSetupAbsPurPos.ZeroAngleCod1 = 36182000;
        zarvik::GeneralParameters.InitSetupAbsPurPos.PasCodeursDC1 = 1234;
        zarvik::HardwareParametersAxis1.ParamsMiscION.NbStepsPerTour = 96000000;
        zarvik::HardwareParametersAxis2.ParamsMiscION.NbStepsPerTour = 96000000;
        zarvik::PublishRecords();
    }
    // Stored before the dialogs below are built, so any of them that reads it finds a mount that
    // was parked.
    zarvik::WriteRegisteryValue("\\Park\\", "WasParked", true);
    {
        zarvik::TFormSetupStartupMount d(zarvik::Equatorial_GermanMount);
        Save(d, "startup_scheme" + suffix);
    }
    {
        zarvik::TFormPhasingSetup d;
        Save(d, "startup_phasing_power" + suffix);
    }
    {
        zarvik::TFormParking_Infos d(nullptr, zarvik::Equatorial_GermanMount);
        Save(d, "startup_park_information" + suffix);
    }
    {
        zarvik::TForm_SetupInitPhase d(nullptr, "ALPHA", "DELTA", zarvik::Equatorial_GermanMount);
        Save(d, "startup_reference_marks" + suffix);
    }
    {
        zarvik::TForm_SetupInitPhaseABS d(nullptr, "ALPHA", "DELTA", zarvik::Equatorial_GermanMount);
        Save(d, "startup_reference_phases" + suffix);
    }
    {
        zarvik::TFormSetupAbsoluteRing d(zarvik::Equatorial_GermanMount);
        Save(d, "startup_absolute_encoders" + suffix);
    }
    {
        zarvik::TFormSetup_Shift_Init d;
        Save(d, "startup_initial_shift" + suffix);
    }
    {
        // A small model for the dialog to report on. It has to exist until the picture is taken
        // and is removed right after, so it does not stay among the pictures.
        const std::string file = QDir(folder).filePath("sample_model.cor").toStdString();
        // The stream is a temporary, destroyed at the end of this statement. The file is therefore
        // flushed and closed before the dialog reads it.
        std::ofstream(file) << "Version = 789955496\nMountType = 0\nAnalysis = sample\nRMS = 10\n"
                               "CH = 6e-5\nNP = -4e-5\nME = 2e-4\nMA = -1e-4\nID = -1.5e-4\nIH = 3e-4\n"
                               "TF = 2e-5\nFO = -2e-5\nDAF = 1e-5\nDAB = -1e-5\nDNP = 7e-6\nHCEC = -5e-6\n"
                               "HCES = 2e-6\nDCEC = -1e-6\nDCES = 1e-5\n";
        zarvik::TFormSetupPOM d;
        // Called before the lines that follow, so the values it puts into the dialog cannot
        // replace the sample file and the ticked box.
        zarvik::FillSetupPOM(d);
        d.CheckBoxEnabled->setChecked(true);
        d.FileNameCorrectionsElements = file;
        d.EditFile->setText(QString::fromStdString(file));
        Save(d, "pointing_model" + suffix);
        std::remove(file.c_str());
    }
    {
        zarvik::TFormPointagesAleatoires f(zarvik::Equatorial_GermanMount, [] { return nullptr; });
        // The window is a local variable. With this attribute on, closing it would make Qt delete
        // an object that was never allocated with new.
        f.setAttribute(Qt::WA_DeleteOnClose, false);
        Save(f, "random_pointing" + suffix);
    }
}

// The pass wait dialog's view of a command thread whose pass has ended.
class EndedPass : public zarvik::TPassWaitRunner {
public:
    // Holds the one end it is given. The dialog keeps a plain pointer to the runner, so the runner
    // must outlive it; waitDialog sees to this by destroying its dialog before it returns.
    explicit EndedPass(zarvik::TPassEnd End) : end_(std::move(End)) {}
    // Clears whatever the caller passed in, so the dialog works on default mount data and not on
    // leftovers.
    void RetrieveInfos_ASTRO(zarvik::Tinfos_Astro_Positionner& Infos) const override { Infos = {}; }
    void UpdatePIDTrajSatellites(double, double, double) override {}
    // The same answer at every call, so the state shown does not depend on how many ticks the
    // dialog has run.
    zarvik::TPassEnd PassEnd() override { return end_; }

private:
    zarvik::TPassEnd end_;
};

// The satellite windows: the selector with a pass found and detailed, the
// progress window, the pass wait dialog before the pass and after ends of
// each kind, and the orbit catalogue choice.
void SaveSatelliteWindows(const QString& suffix) {
    using namespace std::chrono;
    // 2008-09-20 12:00 UTC, before four passes of these elements over the site.
    const platform::ScopedUtcSource clock(
        [] { return platform::UtcTimePoint(seconds(1221912000)); });
    // Prepared before the store's path is asked for below. The elements are dated day 264.5178 of
    // 2008, which is 20 September at about 12:26 UTC, some 26 minutes after the clock set above.
    // The passes are thus computed close to the date the elements hold for.
    zarvik::InitSatelliteFolders();
    zarvik::TElemSat iss;
    zarvik::ConvertTLEToElemSat(
        zarvik::Three_line{"ISS (ZARYA)", "1 25544U 98067A   08264.51782528 -.00002182  00000-0 -11606-4 0  2927",
                           "2 25544  51.6416 247.4627 0006703 130.5360 325.0288 15.72125391563537"},
        iss, 0.0);
    // The store holds this one satellite, so row 0 of the selector's list is the one wanted.
    zarvik::WriteCompiledStore(zarvik::CompiledStorePath(), {iss});
    // The selector with the second pass of the list chosen.
    const auto selectorWithPass = [&](zarvik::TMountType Mount, const zarvik::TSatelliteAxesReach& Axes,
                                      const QString& Name) {
        zarvik::TSatelliteSelectorRequest request;
        request.Site = zarvik::TSatelliteSite{45.5 * M_PI / 180.0, -6.0 * M_PI / 180.0, 300.0};
        request.MountType = Mount;
        request.Settings.HauteurMinDeg = 10.0;
        // Limits of -90° and 90° cover every height the Sun can have, so no pass is left out on
        // its account. Only the 10° minimum height of the satellite narrows the list.
        request.Settings.SunMinElvDeg = -90.0;
        request.Settings.SunMaxElvDeg = 90.0;
        request.Settings.IndexHourForward = 1;
        request.Settings.EnablePOM = true;
        request.SiteCaption = "(Site)";
        request.Axes = Axes;
        zarvik::TFormSatelliteSelector form;
        zarvik::PrepareSatelliteSelector(form, request);
        form.resize(1400, 820);
        form.show();
        form.ListBoxTLE->setCurrentRow(0);
        // The click runs the computation as a user would start it. The next line counts the passes
        // at once, so the list has to be filled by the time click returns.
        form.ButtonComputePassages->click();
        // Index 1 is the second pass. With fewer than two passes nothing is chosen, and the
        // picture shows the list without this choice.
        if (form.ListView->topLevelItemCount() > 1) form.ListView->setCurrentItem(form.ListView->topLevelItem(1));
        Save(form, Name + suffix);
    };
    selectorWithPass(zarvik::Equatorial_GermanMount, {}, "satellite_selector");
    // The same pass on an alt-azimuth mount whose axes turn at 1°/s: its
    // azimuth would need some 2°/s near its highest, told beyond reach.
    selectorWithPass(zarvik::Altaz_Mount, {3600.0, 3600.0, 3600.0}, "satellite_selector_beyond_reach");
    {
        zarvik::TFormProgressCompute progress;
        progress.ShowProgress(40.0);
        progress.Setinfos(QString::fromStdString(zarvik::PassCountText(328)));
        Save(progress, "progress_compute" + suffix);
    }
    // Dates count in days, so seconds are divided by 86400. The pass begins 90 s after the clock
    // set above and lasts 330 s, that is five and a half minutes.
    const zarvik::TDateTime start = zarvik::NowUTC() + 90.0 / 86400;
    // Builds a fresh dialog for each runner. The pass data and the runner are set before Init, and
    // the tick called by hand lets the dialog take in the runner's answer before the picture.
    auto waitDialog = [&](zarvik::TPassWaitRunner* runner, const QString& name) {
        zarvik::TDLGFormWaitSatellite d;
        d.DateStart = start;
        d.DateEnd = start + 330.0 / 86400;
        d.AHStart = -0.6;
        d.AHEnd = 0.9;
        d.SideOfPierStart = zarvik::EastSideOfPier;
        d.NameSatellite = "ISS (ZARYA)";
        d.TypeMount = zarvik::Equatorial_GermanMount;
        d.AxisThreadRunner = runner;
        d.Init(zarvik::TSatellitesTrack{});
        d.show();
        d.TimerTick();
        Save(d, name + suffix);
    };
    {
        // Running means no end has come yet, so this is the picture of the wait before the pass.
        EndedPass waiting({zarvik::TPassEnd::Running, {}});
        waitDialog(&waiting, "pass_wait");
    }
    // A drive fault's reason comes in the interface language, long.
    const std::string fault =
        inEnglish ? "Communication error with axis 1 [GetCommandedVelocity->Alpha]: no answer after three attempts, "
                    "the link is cut and the axes are braked"
                  : "Erreur de communication avec l'axe 1 [GetCommandedVelocity->Alpha] : ne répond plus après trois "
                    "essais, la liaison est coupée et les axes sont freinés";
    // Each row pairs an end with its file name. The interrupted pass carries the fault text; the
    // abandoned ones have an empty text and tell what took the mount instead.
    const std::pair<zarvik::TPassEnd, const char*> ends[] = {
        {{zarvik::TPassEnd::Interrupted, fault}, "pass_wait_drive_fault"},
        {{zarvik::TPassEnd::Abandoned, {}, zarvik::TPassEnd::TakenByPark}, "pass_wait_parked"},
        {{zarvik::TPassEnd::Abandoned, {}, zarvik::TPassEnd::TakenByStop}, "pass_wait_stopped"},
        {{zarvik::TPassEnd::Abandoned, {}, zarvik::TPassEnd::TakenBySlew}, "pass_wait_slewed"},
    };
    for (const auto& [end, name] : ends) {
        EndedPass runner(end);
        waitDialog(&runner, QString::fromLatin1(name));
    }
    {
        // The function given for fetching returns an empty text at once, so no network is used.
        zarvik::TFormSelectCompileTLE d(nullptr, [](const std::string&) -> std::string { return {}; });
        Save(d, "select_compile_tle" + suffix);
    }
    {
        // The box of a failed download: an empty catalogue received.
        zarvik::TALECompileData rows = zarvik::TLECatalogueRows();
        rows.front().DefaultEnable = true;
        // The rows are moved into the picker and must not be used afterwards. Every fetch gives an
        // empty text, which leads to the error message shown below.
        zarvik::TLEPicker picker(std::move(rows), [](const std::string&) { return std::string(); }, {}, {});
        picker.Start();
        // The message is read only after this wait, which lasts at most ten seconds, so a stuck
        // picker cannot hold up the run for ever.
        picker.WaitCompleted(std::chrono::seconds(10));
        QMessageBox box(QMessageBox::Critical, QCoreApplication::applicationName(),
                        QCoreApplication::translate("zarvik::TFormSelectCompileTLE",
                                                    "Erreur de recupération de la base : ") +
                            QString::fromStdString(picker.ShownErrorMessage()),
                        QMessageBox::Ok);
        Save(box, "select_compile_tle_failure" + suffix);
    }
    {
        // The box of a failed asteroid catalogue download: an error page
        // received instead of the catalogue.
        zarvik::CatalogueContentCheck check(zarvik::CatalogueContentCheck::Kind::Asteroids, 1000);
        check.Feed("<html><body>Maintenance</body></html>\n");
        // The reason comes in two forms, French and the language shown. The address is added to
        // both, so they stay equal in content, and only the shown form reaches the box.
        const platform::TToldText why = check.Finish();
        const std::string where = std::string(" (") + zarvik::kDefaultMinorBodyServer + zarvik::kRemoteAsteroidFile + ")";
        // Built but not thrown: DownloadFailure takes it as an argument, as it would take a caught
        // one.
        const platform::ETold failure({why.French + where, why.Shown + where});
        QMessageBox box(QMessageBox::Critical, QCoreApplication::applicationName(),
                        QString::fromStdString(zarvik::DownloadFailure(failure).Shown), QMessageBox::Ok);
        Save(box, "minor_body_download_failure" + suffix);
    }
}

}  // namespace

// Draws all windows in French, then again in English if a translation file is given and loads. The
// application object comes first because Qt needs it before any widget. What the checks find is
// printed only: the exit code stays 0.
int main(int argc, char** argv) {
    zarvik::ZarvikApplication app(argc, argv);
    folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("screenshots");
    QDir().mkpath(folder);
    zarvik::StartExceptionStackTracking();
    zarvik::ForceDotDecimalSeparatorEverywhere();
    // A store and a documents folder of their own: the pictures never touch
    // the user's settings or logs.
    char scratch[] = "/tmp/zarvik_screens_XXXXXX";
    // Stays empty if mkdtemp fails, and RemoveScratch then has nothing to delete. On success
    // mkdtemp has replaced the X's of the template in place and returns that same buffer.
    std::string scratchDir;
    if (const char* dir = ::mkdtemp(scratch)) {
        scratchDir = dir;
        ::setenv("ZARVIK_SETTINGS_DB", (scratchDir + "/settings.sqlite3").c_str(), 1);
        ::setenv("XDG_DOCUMENTS_DIR", dir, 1);
    }
    // The scratch store and documents go with the program.
    struct RemoveScratch {
        // A reference to the string declared before the guard. Locals are destroyed in reverse
        // order, so the string is still there when the destructor runs.
        const std::string& Dir;
        ~RemoveScratch() {
            // With an error code remove_all reports a failed removal instead of throwing. An
            // exception leaving a destructor would end the program.
            std::error_code ec;
            if (!Dir.empty()) std::filesystem::remove_all(Dir, ec);
        }
    } removeScratch{scratchDir};
    SaveAll("");
    SaveMainWindows("");
    SaveSettingsWindows("");
    SaveStartupWindows("");
    SaveSatelliteWindows("");
    if (argc > 2) {
        // Qt keeps only a pointer to an installed translator and does not own it. Being static, it
        // lives past this block and past the application object.
        static QTranslator english;
        if (english.load(QString::fromLocal8Bit(argv[2]), QString(), QString(), QStringLiteral(""))) {
            // Installed before the second round, which builds every window anew. Texts are looked
            // up as the windows are built, so none has to be translated again in place.
            QCoreApplication::installTranslator(&english);
            inEnglish = true;
            // Filled before the first English Save, which compares against it. If the file cannot
            // be opened the set is empty, and only the accents and the listed French words still
            // give a text away.
            frenchSources = zarvik::testing::FrenchSources(
                QStringLiteral(ZARVIK_SOURCE_DIR "/control_panel/translations/Zarvik_ASTRO_ASCOM_control_en.ts"));
            SaveAll("_en");
            SaveMainWindows("_en");
            SaveSettingsWindows("_en");
            SaveStartupWindows("_en");
            SaveSatelliteWindows("_en");
        } else {
            // The French pictures are already saved by then; only the English round is left out.
            std::fprintf(stderr, "could not load %s\n", argv[2]);
        }
    }
    return 0;
}
