/*
 * Lets the user scan, open and run ZWO cameras, one tab per open camera, and draws their frames
 * with guiding overlays. Scanning fills the list, opening builds a tab in tabs_, and starting
 * sends the tab's choices and the settings to interface_. Capture threads call FrameReady,
 * FrameReadFailed or CameraLost, which only post work to the panel's thread, where the Handle
 * methods paint. The SemaphoreDisplay counter links both sides: raised before a frame or read
 * error is posted, lowered once it is handled. A null tabs_ entry means the camera is not open.
 */
#include "moving_targets/qt/widgets/camera_panel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>
#include <QScrollBar>
#include <QSlider>
#include <QSplitter>
#include <QTabWidget>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>
#include <cstdio>
#include <exception>

#include "foundations/astro/astro_computations.h"
#include "foundations/helpers/printf_text.h"
#include "platform/user_prompt.h"

namespace zarvik {

namespace {

// The arguments must match the printf conversions in format, as they are passed on unchanged.
QString Fmt(const char* format, auto... args) { return QString::fromStdString(PrintfText(format, args...)); }

// For the debug overlay; an unknown type gives an empty text, not a failure.
const char* ImageTypeText(int type) {
    switch (type) {
        case asi::ASI_IMG_RAW8: return "RAW8 image";
        case asi::ASI_IMG_RGB24: return "RGB24 image";
        case asi::ASI_IMG_RAW16: return "RAW 16 image";
        case asi::ASI_IMG_Y8: return "Y8 image";
        default: return "";
    }
}

// Shows an error through the program's error display.
void ReportError(const std::string& text) { platform::userPrompt().showMessage(text); }

}  // namespace

// Supplies scroll bars and a viewport but scrolls no child widget. The panel sets the bar ranges
// and reads their positions when it renders the next frame.
TFrameScrollBox::TFrameScrollBox(QWidget* parent) : QAbstractScrollArea(parent) {
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

// Only schedules a repaint; the image is drawn later in paintEvent, so it is kept as a member.
void TFrameScrollBox::SetPicture(const QImage& picture) {
    picture_ = picture;
    viewport()->update();
}

// Draws at the origin without the bar positions, since the picture is already the visible part.
// The background is filled first because a small zoom leaves part of the viewport uncovered.
void TFrameScrollBox::paintEvent(QPaintEvent*) {
    QPainter p(viewport());
    p.fillRect(viewport()->rect(), palette().window());
    if (!picture_.isNull()) p.drawImage(0, 0, picture_);
}

TCameraPanel::TCameraPanel(bool useVideoTrack, const std::string& libraryPath, const TSatellitesTrack& settings,
                           TTrackSatCamera* trackSatCamera, QWidget* parent)
    : QWidget(parent), settings_(settings), guiding_(trackSatCamera) {
    auto* top = new QHBoxLayout;
    scan_ = new QPushButton(QStringLiteral("Scan cameras"), this);
    list_ = new QComboBox(this);
    list_->setMinimumWidth(300);
    list_->setEnabled(false);
    open_ = new QPushButton(QStringLiteral("Open Camera"), this);
    open_->setEnabled(false);
    // The tag tells what a click will do: 0 opens the selected camera, 1 closes it.
    open_->setProperty("tag", 0);
    closeAll_ = new QPushButton(QStringLiteral("Close all cameras"), this);
    closeAll_->setEnabled(false);
    top->addWidget(scan_);
    top->addWidget(list_);
    top->addWidget(open_);
    top->addWidget(closeAll_);
    top->addStretch();
    pages_ = new QTabWidget(this);
    log_ = new QTextEdit(this);
    log_->setReadOnly(true);
    log_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    log_->setMinimumHeight(89);
    auto* split = new QSplitter(Qt::Vertical, this);
    split->addWidget(pages_);
    split->addWidget(log_);
    split->setStretchFactor(0, 1);
    split->setSizes({400, 89});
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->addLayout(top);
    v->addWidget(split, 1);

    connect(scan_, &QPushButton::clicked, this, [this] { ButtonScanCamsClick(); });
    connect(open_, &QPushButton::clicked, this, [this] { ButtonOpenCloseCameraClick(); });
    connect(list_, &QComboBox::currentIndexChanged, this, [this](int) { ComboBoxCameraListChange(); });

    // Without video tracking the widgets exist but interface_ stays null, which is why the methods
    // below test it.
    if (!useVideoTrack) return;
    // The interface is kept in a local until its library has loaded, so a failure leaves
    // interface_ null and the panel usable with an empty list.
    try {
        auto iface = std::make_unique<TCameraInterface_ZWO>();
        if (libraryPath.empty())
            iface->LoadCameraLibrary();
        else
            iface->LoadCameraLibrary(libraryPath);
        iface->LogProc = [this](const std::string& text) { LogProcedure(text); };
        interface_ = std::move(iface);
    } catch (const std::exception& e) {
        ReportError(e.what());
    }
}

TCameraPanel::~TCameraPanel() {
    // The capture threads post to this object and use the interface: they end
    // before either goes.
    if (interface_) {
        // Exceptions are swallowed one camera at a time: none may leave a destructor, and a
        // failure must not keep the next camera from being closed.
        for (int i = 0; i < MaxCameras; ++i)
            if (tabs_[static_cast<std::size_t>(i)]) {
                try {
                    interface_->CloseCamera(i);
                } catch (...) {
                }
            }
        // The callback captures this panel, so it is removed before the interface is destroyed.
        interface_->LogProc = nullptr;
        interface_.reset();
    }
}

// Null covers both an index out of range and a camera that is not open, so callers need one test.
TCameraPanel::CameraTab* TCameraPanel::Tab(int index) {
    if (index < 0 || index >= MaxCameras) return nullptr;
    return tabs_[static_cast<std::size_t>(index)].get();
}

// The reference is to the tab's own image and ends with the tab; with no tab it is a shared null
// image. For a normal frame this is the picture without overlays.
const QImage& TCameraPanel::Displayed(int index) const {
    static const QImage none;
    if (index < 0 || index >= MaxCameras || !tabs_[static_cast<std::size_t>(index)]) return none;
    return tabs_[static_cast<std::size_t>(index)]->Display;
}

// 0.0 means there is no tab for this index.
double TCameraPanel::Zoom(int index) const {
    if (index < 0 || index >= MaxCameras || !tabs_[static_cast<std::size_t>(index)]) return 0.0;
    return tabs_[static_cast<std::size_t>(index)]->Zoom_;
}

int TCameraPanel::SelectedIndex() const { return list_->currentIndex(); }

// Works from an emptied list, so without an interface no camera of an earlier scan stays on show.
void TCameraPanel::ButtonScanCamsClick() {
    // Clearing and refilling change the current row several times; blocked signals keep
    // ComboBoxCameraListChange from running on each half-built state.
    list_->blockSignals(true);
    list_->clear();
    connected_ = TAConnectedCam{};
    if (interface_) {
        try {
            interface_->ScanConnectedCameras(connected_);
        } catch (const std::exception& e) {
            ReportError(e.what());
        }
    }
    for (int i = 0; i < connected_.Count; ++i) {
        const TConnectedCam& c = connected_.Cams[static_cast<std::size_t>(i)];
        if (!c.Avail) continue;
        list_->addItem(QString::fromStdString(c.Name) + QStringLiteral(" (ID_usb=") + QString::number(c.Usb_ID) +
                       QStringLiteral(")"));
    }
    if (list_->count() > 0) list_->setCurrentIndex(0);
    list_->blockSignals(false);
    // One camera is enough to open, but the list is enabled only when there is a choice between
    // two or more.
    open_->setEnabled(list_->count() > 0);
    list_->setEnabled(list_->count() > 1);
    open_->setProperty("tag", 0);
}

// Makes the button's text and tag follow the selected camera, since cameras can be open side by
// side and the button serves the selected one.
void TCameraPanel::ComboBoxCameraListChange() {
    const int i = SelectedIndex();
    const bool opened = i >= 0 && Tab(i) != nullptr;
    open_->setText(opened ? QStringLiteral("Close Camera") : QStringLiteral("Open Camera"));
    open_->setProperty("tag", opened ? 1 : 0);
}

// Picks the first entry containing the text, case-sensitively. An empty text is refused because it
// would match every entry.
bool TCameraPanel::Auto_SelectCamera(const QString& text) {
    if (text.isEmpty()) return false;
    for (int i = 0; i < list_->count(); ++i)
        if (list_->itemText(i).contains(text)) {
            list_->setCurrentIndex(i);
            // Called directly because setCurrentIndex emits no signal when the row was already
            // current.
            ComboBoxCameraListChange();
            return true;
        }
    return false;
}

// The tag, not the button's text, decides between opening and closing.
void TCameraPanel::ButtonOpenCloseCameraClick() {
    const int i = SelectedIndex();
    if (i < 0 || !interface_) return;
    if (open_->property("tag").toInt() == 0) {
        // A failed opening returns before a tab is built or the button changes, so the next click
        // tries to open again.
        try {
            interface_->OpenCameraByIndex(i, this);
        } catch (const std::exception& e) {
            ReportError(e.what());
            return;
        }
        BuildTab(i);
        open_->setText(QStringLiteral("Close Camera"));
        open_->setProperty("tag", 1);
        scan_->setEnabled(false);
    } else {
        CloseThisCamera(i);
        open_->setText(QStringLiteral("Open Camera"));
        open_->setProperty("tag", 0);
    }
    // The interface's list changes with each opening and closing, so the panel's copy is taken
    // again.
    connected_ = interface_->ConnectedCameras();
}

// Creates the page of a camera that is already open, since the choices come from what the
// interface reports for it. Controls have fixed positions in a 412-pixel column and the picture
// takes the remaining width.
void TCameraPanel::BuildTab(int index) {
    auto tab = std::make_unique<CameraTab>();
    auto* page = new QWidget;
    // The CameraTab holds plain pointers; the page owns the widgets through Qt's parent links, and
    // CloseThisCamera deletes it.
    tab->Tab = page;
    // Lets resizeEvent get from the visible page to its camera; a page's position among the tabs
    // need not equal the camera index.
    page->setProperty("tag", index);
    auto* h = new QHBoxLayout(page);
    h->setContentsMargins(0, 0, 0, 0);
    tab->Scroll = new TFrameScrollBox(page);
    auto* column = new QWidget(page);
    column->setFixedWidth(412);
    h->addWidget(tab->Scroll, 1);
    h->addWidget(column);

    tab->StartStop = new QPushButton(QStringLiteral("Start Video Stream"), column);
    tab->StartStop->setGeometry(26, 9, 297, 25);
    auto label = [column](const char* text, int x, int y) {
        auto* l = new QLabel(QString::fromUtf8(text), column);
        l->move(x, y);
        return l;
    };
    label("Zoom", 6, 54);
    label("Pixel Format", 85, 54);
    label("Binning", 205, 54);
    label("Region of Interest", 275, 54);
    auto combo = [column](int x, int w) {
        auto* c = new QComboBox(column);
        c->setGeometry(x, 75, w, 23);
        return c;
    };
    tab->Zoom = combo(6, 75);
    // The order is part of the contract: ZoomFactor receives the row number, not the text.
    for (const char* z : {"Auto", "10%", "25%", "50%", "100%", "200%", "300%", "400%", "600%", "800%"})
        tab->Zoom->addItem(QString::fromUtf8(z));
    tab->PixFormat = combo(85, 115);
    static const char* formatTexts[] = {"8bits Mono", "24bits Color", "16bits Mono", "8bits RAW color"};
    // The rows follow the camera's own order, so formats keeps the code of each row. With modes 3,
    // 0, 2, row 1 shows "8bits Mono" and formats[1] is 0. Codes without a text are left out of
    // both.
    for (int t : interface_->ModesPix(index))
        if (t >= 0 && t <= 3) {
            tab->PixFormat->addItem(QString::fromUtf8(formatTexts[t]));
            tab->formats.push_back(t);
        }
    tab->Bin = combo(205, 64);
    // The factor travels as item data, so starting reads the number back without parsing "2 x 2".
    for (int b : interface_->SupBins(index)) tab->Bin->addItem(Fmt("%d x %d", b, b), b);
    tab->ROI = combo(275, 125);
    // One row per entry in the interface's order, because StartModeFromInterface uses the row as
    // an index into the same list.
    for (const TROI_Infos& r : interface_->ROIs(index))
        tab->ROI->addItem(Fmt("%d x %d", static_cast<int>(r.Lx), static_cast<int>(r.Ly)));
    // Done before the signals are connected, so these first selections trigger no handler.
    for (QComboBox* c : {tab->Zoom, tab->PixFormat, tab->Bin, tab->ROI})
        if (c->count() > 0) c->setCurrentIndex(0);
    tab->Saturation = new QCheckBox(QStringLiteral("Show Saturation"), column);
    tab->Saturation->move(7, 107);
    tab->Saturation->setChecked(true);
    tab->Debug = new QCheckBox(QStringLiteral("Show Debug info"), column);
    tab->Debug->move(7, 135);
    tab->Debug->setChecked(true);
    // Full sensor size until the first start, when SetVideo gives the real frame size.
    tab->FrameW = interface_->MaxWidth(index);
    tab->FrameH = interface_->MaxHeight(index);

    // The reference survives the move below, which transfers the pointer and not the object.
    CameraTab& t = *tab;
    // Stored before the rows are built: they read their values at once through Tab(index), which
    // would still be null.
    tabs_[static_cast<std::size_t>(index)] = std::move(tab);
    BuildControlRows(index, t, column);

    connect(t.StartStop, &QPushButton::clicked, this, [this, index] { ButtonStartStopVideoClick(index); });
    // A zoom change concerns the display alone, so the stream goes on. When stopped, nothing is
    // done, as the next start reads the zoom anyway.
    connect(t.Zoom, &QComboBox::currentIndexChanged, this, [this, index](int) {
        CameraTab* c = Tab(index);
        if (c && c->Running) CreateImageDisplay(index);
    });
    // These choices are handed over only at a start, so a running stream has to be restarted.
    for (QComboBox* c : {t.PixFormat, t.Bin, t.ROI})
        connect(c, &QComboBox::currentIndexChanged, this, [this, index](int) {
            CameraTab* ct = Tab(index);
            if (ct && ct->Running) OnChangeModeOnfly(index);
        });
    pages_->addTab(page, QString::fromStdString(interface_->GetCameraName(index)));
}

// A check box row has no Value label and is skipped. Other values appear as an exposure text, as a
// plain integer when the factors change nothing, or scaled: 253 with FactA 0.1 shows 25.3.
void TCameraPanel::ShowTrackValue(CameraTab::Row& row, long value) {
    if (!row.Value) return;
    if (row.ExposureLog)
        row.Value->setText(QString::fromStdString(ExposureText(value)));
    else if (row.FactA == 1.0 && row.FactB == 0.0)
        row.Value->setText(QString::number(value));
    else
        row.Value->setText(Fmt("%1.1f", value * row.FactA + row.FactB));
}

// Stacks one row per control from y = 170: 35 pixels for a read-only one, 50 for one that can be
// set. Handlers keep the camera index and the row number, not references, and look both up when
// called.
void TCameraPanel::BuildControlRows(int index, CameraTab& tab, QWidget* column) {
    const auto& controls = interface_->ControlCamObj(index);
    int y = 170;
    bool previousReadOnly = false;
    const int valueX = 10 + 300 + 15;
    tab.Rows.reserve(controls.size());
    for (const TControlCamObj& ctrl : controls) {
        tab.Rows.push_back({});
        CameraTab::Row& row = tab.Rows.back();
        row.Control = ctrl;
        if (ctrl.ReadOnly) {
            // Ten more pixels separate a run of read-only rows from what precedes it.
            if (!previousReadOnly) y += 10;
            const bool temperature = ctrl.CtrlType == asi::ASI_TEMPERATURE;
            row.Desc = new QLabel(temperature ? QStringLiteral("Camera Temperature (°C)")
                                              : QStringLiteral("Cooling Power (%)"),
                                  column);
            row.Desc->move(10, y);
            // The SDK gives the temperature in tenths of a degree, so 253 is shown as 25.3.
            if (temperature) row.FactA = 0.1;
            if (ctrl.CrType != Cs_Bool) {
                row.Value = new QLabel(column);
                row.Value->setGeometry(valueX, y, 59, 17);
                const std::size_t k = tab.Rows.size() - 1;
                // Looks the tab up on each call and returns when it has closed or the row does not
                // exist.
                auto refresh = [this, index, k] {
                    CameraTab* t = Tab(index);
                    if (!t || k >= t->Rows.size()) return;
                    CameraTab::Row& r = t->Rows[k];
                    try {
                        const long v = r.Control.ReadValueFunc ? r.Control.ReadValueFunc(index, r.Control.CtrlType)
                                                               : 0;
                        if (r.FactA == 1.0 && r.FactB == 0.0)
                            r.Value->setText(QString::number(v));
                        else
                            r.Value->setText(Fmt("%1.1f", v * r.FactA + r.FactB));
                    } catch (...) {
                        // A failed refresh keeps the last text.
                    }
                };
                // Fills the label at once; otherwise it would stay blank until the first timeout,
                // ten seconds later.
                refresh();
                // The page is the parent, so the timer cannot outlive the label it refreshes.
                auto* timer = new QTimer(tab.Tab);
                timer->setInterval(10000);
                connect(timer, &QTimer::timeout, this, refresh);
                timer->start();
                tab.timers.push_back(timer);
            }
            y += 35;
            previousReadOnly = true;
            continue;
        }
        previousReadOnly = false;
        // A control type without a case below still gets its row, with an empty label.
        const char* text = "";
        switch (ctrl.CtrlType) {
            case 0: text = "Gain"; break;
            case 1: text = "Exposure"; break;
            case 5: text = "Offset"; break;
            case 16: text = "Temperature setpoint (°C)"; break;
            case 17: text = "Cooling activation"; break;
            default: break;
        }
        const std::size_t k = tab.Rows.size() - 1;
        if (ctrl.CrType == Cs_Bool) {
            row.Check = new QCheckBox(QString::fromUtf8(text), column);
            row.Check->setGeometry(10, y + 5, valueX, 30);
            // A failed read leaves the box unchecked. Setting it writes nothing to the camera:
            // clicked is emitted for a user's click, not for setChecked.
            try {
                row.Check->setChecked(ctrl.ReadValueFunc && ctrl.ReadValueFunc(index, ctrl.CtrlType) != 0);
            } catch (...) {
            }
            connect(row.Check, &QCheckBox::clicked, this, [this, index, k](bool on) {
                CameraTab* t = Tab(index);
                if (!t) return;
                try {
                    t->Rows[k].Control.WriteValueproc(index, t->Rows[k].Control.CtrlType, on ? 1 : 0);
                } catch (const std::exception& e) {
                    LogProcedure(e.what());
                }
            });
        } else {
            row.ExposureLog = ctrl.CtrlType == asi::ASI_EXPOSURE;
            row.Desc = new QLabel(QString::fromUtf8(text), column);
            row.Desc->setGeometry(10, y, 300, 17);
            row.Tracker = new QSlider(Qt::Horizontal, column);
            row.Tracker->setGeometry(10, y + 20, 300, 30);
            // The slider holds a position from 0 to 200, not the control's value; the Position and
            // FromPosition functions convert between them. Exposure has its own pair, which needs
            // only the minimum.
            row.Tracker->setRange(0, 200);
            row.Tracker->setTickPosition(QSlider::NoTicks);
            row.Value = new QLabel(column);
            row.Value->setGeometry(valueX, y + 24, 80, 17);
            long v = 0;
            try {
                v = ctrl.ReadValueFunc ? ctrl.ReadValueFunc(index, ctrl.CtrlType) : 0;
            } catch (...) {
            }
            // Placed before valueChanged is connected, so showing the camera's value does not
            // write a rounded one back.
            row.Tracker->setValue(row.ExposureLog ? PositionFromExposure(v, ctrl.ValMin)
                                                  : PositionFromLinear(v, ctrl.ValMin, ctrl.ValMax));
            // Shows the value read, which can be finer than the slider's 201 positions.
            ShowTrackValue(row, v);
            // Runs on each change of position, so dragging writes to the camera as the slider
            // moves.
            connect(row.Tracker, &QSlider::valueChanged, this, [this, index, k](int pos) {
                CameraTab* t = Tab(index);
                if (!t) return;
                CameraTab::Row& r = t->Rows[k];
                const long value = r.ExposureLog ? ExposureFromPosition(pos, r.Control.ValMin)
                                                 : LinearFromPosition(pos, r.Control.ValMin, r.Control.ValMax);
                try {
                    r.Control.WriteValueproc(index, r.Control.CtrlType, value);
                } catch (const std::exception& e) {
                    LogProcedure(e.what());
                }
                ShowTrackValue(r, value);
            });
        }
        y += 50;
    }
}

// Reads the camera again and moves the sliders to match. Check boxes and read-only rows have no
// Tracker and are skipped; the latter refresh by timer.
void TCameraPanel::RefreshControlRows(int index) {
    CameraTab* t = Tab(index);
    if (!t) return;
    for (CameraTab::Row& r : t->Rows) {
        if (!r.Tracker || !r.Control.ReadValueFunc) continue;
        long v = 0;
        try {
            v = r.Control.ReadValueFunc(index, r.Control.CtrlType);
        } catch (...) {
            continue;  // a failed read keeps the row as it was
        }
        // Moving the bar must not write the value back.
        const QSignalBlocker quiet(r.Tracker);
        r.Tracker->setValue(r.ExposureLog ? PositionFromExposure(v, r.Control.ValMin)
                                          : PositionFromLinear(v, r.Control.ValMin, r.Control.ValMax));
        ShowTrackValue(r, v);
    }
}

// An average since startTimeFps_, not a momentary rate. Dates count in days, so a difference of
// 0.0001 is 8.64 s, and 216 frames in that time give 25 per second. No elapsed time gives 0.0 in
// place of a division by zero.
double TCameraPanel::FramesPerSecond(int index) const {
    if (!interface_ || index < 0 || index >= MaxCameras) return 0.0;
    const double secs = (NowUTC() - startTimeFps_) * 86400.0;
    return secs > 0 ? interface_->FrameCount(index) / secs : 0.0;
}

void TCameraPanel::ButtonStartStopVideoClick(int index) {
    CameraTab* t = Tab(index);
    if (!t) return;
    if (t->Running)
        StopModeFromInterface(index);
    else
        StartModeFromInterface(index);
}

// Order matters here: guiding and camera settings first, then callbacks, then the video mode and
// the layout that depends on it, and the stream last. An exception at any step leaves Running
// false and the button offering a start.
void TCameraPanel::StartModeFromInterface(int index) {
    CameraTab* t = Tab(index);
    if (!t || t->Running || !interface_) return;
    try {
        const int f = t->PixFormat->currentIndex();
        // Turns the row into the format code kept by BuildTab; 0 when there is no valid row.
        const int imgType = f >= 0 && f < static_cast<int>(t->formats.size()) ? t->formats[static_cast<std::size_t>(f)] : 0;
        const int bin = t->Bin->currentData().isValid() ? t->Bin->currentData().toInt() : 1;
        const auto& rois = interface_->ROIs(index);
        const int r = t->ROI->currentIndex();
        const TROI_Infos roi = r >= 0 && r < static_cast<int>(rois.size()) ? rois[static_cast<std::size_t>(r)]
                                                                         : TROI_Infos{};
        // Changes a copy of the current setup, so fields not assigned here keep their values.
        TCameraGuidingSetup setup = guiding_.Setup();
        setup.Xref = settings_.Xref;
        setup.Yref = settings_.Yref;
        setup.DistMaxPix = settings_.DistMaxPix;
        // Computed at each start because the scale depends on the binning chosen in the tab.
        setup.ScalePixArcsec = PixelScaleArcsec(bin, interface_->Pixelz(index), settings_.Focale_mm);
        guiding_.SetSetup(setup);
        guiding_.SetSensorHeight(index, interface_->MaxHeight(index));
        // The setting is in milliseconds and the SDK takes microseconds: 12.5 ms is written as
        // 12500. Exposure and gain from the settings are applied at each start, including the
        // restart after a change of mode.
        interface_->WriteCameraControl(index, asi::ASI_EXPOSURE, std::lround(settings_.ExpTimeMs * 1000.0));
        interface_->WriteCameraControl(index, asi::ASI_GAIN, settings_.Gain);
        // The rows show what the camera now uses, not what it had at opening.
        RefreshControlRows(index);
        // Both callbacks are in place before the stream starts, so the first frame already goes
        // through guiding.
        interface_->SetComputeOnImageOnFly(index, guiding_.Callback());
        interface_->SetFramesLost(index, guiding_.LostCallback());
        int w = 0, h = 0;
        // Returns the frame size in w and h. CreateImageDisplay needs that size for its zoom and
        // scroll ranges, so it comes after.
        interface_->SetVideo(index, imgType, bin, roi, w, h);
        t->FrameW = w;
        t->FrameH = h;
        CreateImageDisplay(index);
        // Taken just before the stream starts, so the time spent on setup does not lower the frame
        // rate.
        startTimeFps_ = NowUTC();
        interface_->StartVideo(index);
    } catch (const std::exception& e) {
        ReportError(e.what());
        return;
    }
    t->Running = true;
    t->Lost = false;
    t->StartStop->setText(QStringLiteral("Stop Video Stream"));
}

// The tab is marked as stopped even if StopVideo throws; the error is shown and the button offers
// a start again.
void TCameraPanel::StopModeFromInterface(int index) {
    CameraTab* t = Tab(index);
    if (!t || !interface_) return;
    try {
        interface_->StopVideo(index);
    } catch (const std::exception& e) {
        ReportError(e.what());
    }
    t->Running = false;
    t->StartStop->setText(QStringLiteral("Start Video Stream"));
}

// The start takes effect because stopping clears Running, even after an error; with Running still
// set, StartModeFromInterface would return at once.
void TCameraPanel::OnChangeModeOnfly(int index) {
    StopModeFromInterface(index);
    StartModeFromInterface(index);
}

// Stops the stream, closes the camera, then removes the tab, so capture ends before its widgets
// go. The tab is removed even when closing reports an error. Work already posted for this camera
// then finds no tab and draws nothing.
void TCameraPanel::CloseThisCamera(int index) {
    CameraTab* t = Tab(index);
    if (!interface_) return;
    if (t && t->Running) StopModeFromInterface(index);
    try {
        interface_->CloseCamera(index);
    } catch (const std::exception& e) {
        ReportError(e.what());
    }
    if (t) {
        for (QTimer* timer : t->timers) timer->stop();
        const int page = pages_->indexOf(t->Tab);
        if (page >= 0) pages_->removeTab(page);
        // removeTab only detaches the page, so it is deleted here, with its child widgets and
        // timers. The pointers inside the tab dangle from here until the reset below.
        delete t->Tab;
        tabs_[static_cast<std::size_t>(index)].reset();
    }
}

// Closes the cameras that have a tab, then takes the interface's list again and sets the button
// for the selected entry.
void TCameraPanel::CloseEveryOpenCamera() {
    for (int i = 0; i < MaxCameras; ++i)
        if (tabs_[static_cast<std::size_t>(i)]) CloseThisCamera(i);
    if (interface_) connected_ = interface_->ConnectedCameras();
    ComboBoxCameraListChange();
}

// Works out the zoom and scroll ranges from the frame size and the viewport. For a 1920 x 1080
// frame at zoom 0.5 in an 800 x 600 viewport, the zoomed size is 960 x 540, so the horizontal
// range is 0 to 160 and the vertical one is 0.
void TCameraPanel::CreateImageDisplay(int index) {
    CameraTab* t = Tab(index);
    if (!t) return;
    const QSize client = t->Scroll->viewport()->size();
    // Remembered so that HandleDisplay can tell when the viewport has changed since this layout.
    t->Client = client;
    double zoom = 1.0;
    // If no factor can be computed, the picture is shown at its own size.
    try {
        zoom = ZoomFactor(t->Zoom->currentIndex(), client.width(), client.height(), t->FrameW, t->FrameH);
    } catch (...) {
        zoom = 1.0;
    }
    t->Zoom_ = zoom;
    const int zw = static_cast<int>(std::lround(t->FrameW * zoom));
    const int zh = static_cast<int>(std::lround(t->FrameH * zoom));
    t->Scroll->horizontalScrollBar()->setRange(0, std::max(0, zw - client.width()));
    t->Scroll->verticalScrollBar()->setRange(0, std::max(0, zh - client.height()));
    // The page step is the visible length, so the handle's size shows what share of the picture is
    // in view.
    t->Scroll->horizontalScrollBar()->setPageStep(client.width());
    t->Scroll->verticalScrollBar()->setPageStep(client.height());
    LogProcedure(Fmt("----------------------------------------------------------------------------------> Camera "
                     "Index : %d",
                     index)
                     .toStdString());
    LogProcedure(Fmt("Hscrollrange=%d  Vscrollrange=%d", zw, zh).toStdString());
    LogProcedure(Fmt("ImgSizeX=%d  ImgSizeY=%d pixels", t->FrameW, t->FrameH).toStdString());
    LogProcedure(Fmt("FactZoom = %1.1f", zoom).toStdString());
    LogProcedure(Fmt("Image Display size = %d x %d pixels", std::min(zw, client.width()), std::min(zh, client.height()))
                     .toStdString());
}

// Lays out only the visible tab, and only while it runs. Another running tab catches up in
// HandleDisplay, which compares its viewport with Client.
void TCameraPanel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (QWidget* page = pages_->currentWidget()) {
        const int index = page->property("tag").toInt();
        CameraTab* t = Tab(index);
        if (t && t->Running) CreateImageDisplay(index);
    }
}

// Exceptions stop here because error handlers call this method and must not fail again while
// reporting.
void TCameraPanel::LogProcedure(const std::string& text) {
    try {
        log_->append(QString::fromStdString(text));
        // Moves the cursor to the end so that the newest line is scrolled into view.
        QTextCursor c = log_->textCursor();
        c.movePosition(QTextCursor::End);
        log_->setTextCursor(c);
        log_->ensureCursorVisible();
    } catch (...) {
    }
}

// Capture threads: raise the display counter before posting, so that no other
// frame is queued for this camera until this one is drawn.
void TCameraPanel::FrameReady(int cameraIndex) {
    if (!interface_) return;
    interface_->SemaphoreDisplay(cameraIndex).fetch_add(1);
    // Queued, so the capture thread does not wait for the drawing and widgets are touched only in
    // the panel's thread. With the panel as context, Qt drops the call if the panel is destroyed
    // first.
    QMetaObject::invokeMethod(this, [this, cameraIndex] { HandleDisplay(cameraIndex); }, Qt::QueuedConnection);
}

// Leaves the display counter alone, as its handler does not lower it.
void TCameraPanel::CameraLost(int cameraIndex) {
    QMetaObject::invokeMethod(this, [this, cameraIndex] { HandleCameraLost(cameraIndex); }, Qt::QueuedConnection);
}

// Brings the tab to the stopped state without calling the camera, which no longer answers. With
// Running cleared, the button can start the stream again.
void TCameraPanel::HandleCameraLost(int index) {
    CameraTab* t = Tab(index);
    if (!t) return;
    const QString text = Fmt(" Camera lost (%d) : it no longer answers, video stopped", index);
    LogProcedure(text.toStdString());
    t->Running = false;
    t->StartStop->setText(QStringLiteral("Start Video Stream"));
    t->Lost = true;
    // The last frame must not stay on screen as if it were live.
    const QSize client = t->Scroll->viewport()->size();
    // At least one pixel each way: an image of size zero is null and cannot be painted on.
    QImage shown(std::max(1, client.width()), std::max(1, client.height()), QImage::Format_RGB32);
    shown.fill(Qt::darkGray);
    QPainter p(&shown);
    QFont f = p.font();
    f.setBold(true);
    f.setPointSize(11);
    p.setFont(f);
    p.setPen(Qt::yellow);
    // drawText takes the baseline, so the ascent is added to keep the top of the text 10 pixels
    // below the edge.
    p.drawText(10, 10 + p.fontMetrics().ascent(), text);
    // Ends the painting before the image is shared with Display and the scroll box.
    p.end();
    t->Display = shown;
    t->Scroll->SetPicture(shown);
}

// Raises the counter just as FrameReady does; HandleDisplay_Error lowers it.
void TCameraPanel::FrameReadFailed(int cameraIndex, int sdkCode) {
    if (!interface_) return;
    interface_->SemaphoreDisplay(cameraIndex).fetch_add(1);
    QMetaObject::invokeMethod(this, [this, cameraIndex, sdkCode] { HandleDisplay_Error(cameraIndex, sdkCode); },
                              Qt::QueuedConnection);
}

// Fetches the camera's current frame, renders the visible part at the tab's zoom, adds the
// overlays and hands the result to the scroll box. Errors go to the log, since a message box per
// frame would block the user.
void TCameraPanel::HandleDisplay(int index) {
    if (!interface_ || index < 0 || index >= MaxCameras) return;
    std::atomic<std::int32_t>& counter = interface_->SemaphoreDisplay(index);
    // Lowers the counter on every way out, early returns and exceptions included. Left raised, it
    // would keep further frames of this camera from being queued. The test keeps it from going
    // below zero.
    struct Lower {
        std::atomic<std::int32_t>& c;
        ~Lower() {
            if (c.load() > 0) c.fetch_sub(1);
        }
    } lower{counter};
    QElapsedTimer clock;
    clock.start();
    try {
        CameraTab* t = Tab(index);
        if (!t) return;
        TimageVideo frame;
        interface_->GetImageVideo(index, frame);
        // With no image available the picture on screen stays as it is.
        if (frame.MemoryStream.empty() || frame.Width <= 0 || frame.Height <= 0) return;
        // The scroll box may have changed size since the layout was made
        // (the first frames come while the window is still being laid out).
        if (t->Scroll->viewport()->size() != t->Client) CreateImageDisplay(index);
        const double zoom = t->Zoom_;
        const QSize client = t->Scroll->viewport()->size();
        // Uses the size of this frame, not the tab's FrameW and FrameH, so ranges and view fit the
        // data being drawn.
        const int zw = static_cast<int>(std::lround(frame.Width * zoom));
        const int zh = static_cast<int>(std::lround(frame.Height * zoom));
        t->Scroll->horizontalScrollBar()->setRange(0, std::max(0, zw - client.width()));
        t->Scroll->verticalScrollBar()->setRange(0, std::max(0, zh - client.height()));
        // Describes the visible window in zoomed pixels, limited to the smaller of picture and
        // viewport.
        TFrameView view;
        view.Zoom = zoom;
        view.ScrollX = t->Scroll->horizontalScrollBar()->value();
        view.ScrollY = t->Scroll->verticalScrollBar()->value();
        view.Width = std::min(zw, client.width());
        view.Height = std::min(zh, client.height());
        view.ShowSaturation = t->Saturation->isChecked();
        QImage picture = RenderFrame(frame, view);
        if (picture.isNull()) return;
        t->Display = picture;
        // Overlays are painted on this image, so Display keeps the rendered frame without them;
        // RGB32 is a format QPainter can draw colours on.
        QImage shown = picture.convertToFormat(QImage::Format_RGB32);
        // The time passed on covers fetching and rendering, but not the overlays themselves.
        DrawOverlays(index, *t, shown, frame, clock.nsecsElapsed() / 1e6);
        t->Scroll->SetPicture(shown);
    } catch (const std::exception& e) {
        LogProcedure(std::string("Main display thread error : ") + e.what());
    } catch (...) {
        LogProcedure("Main display thread error : unknown");
    }
}

// Paints the debug lines, the reference cross, the centroid result and the activity squares onto
// the already cropped picture. Frame positions therefore have to be shifted by the scroll offset
// as well as zoomed.
void TCameraPanel::DrawOverlays(int index, CameraTab& t, QImage& picture, const TimageVideo& frame, double drawMs) {
    QPainter p(&picture);
    const double zoom = t.Zoom_;
    // Converts the bar position from zoomed to frame pixels: 160 at zoom 0.5 is an offset of 320.
    const int offX = static_cast<int>(std::lround(t.Scroll->horizontalScrollBar()->value() / zoom));
    const int offY = static_cast<int>(std::lround(t.Scroll->verticalScrollBar()->value() / zoom));
    if (t.Debug->isChecked()) {
        QFont f = p.font();
        f.setBold(true);
        f.setPointSize(8);
        p.setFont(f);
        p.setPen(Qt::black);
        // A read time of zero would make the rate below a division by zero.
        if (frame.TimeReadMs != 0.0)
            p.drawText(10, 10, Fmt(" Dedicated camera read thread time : %1.2f ms  %1.1f Hz", frame.TimeReadMs,
                                   1000.0 / frame.TimeReadMs));
        const int got = interface_->FrameCount(index);
        p.drawText(10, 25, Fmt(" %s  got=%d - dropped=%d", ImageTypeText(frame.ImgType), got,
                               interface_->DroppedFrames(index)));
        p.drawText(10, 40, Fmt(" Display thread : %1.2f ms %1.1f Hz", drawMs, drawMs > 0 ? 1000.0 / drawMs : 0.0));
        p.drawText(10, 55, Fmt(" OffsetX=%d  OffsetY=%d (Displayed w=%d x h=%d) Fact=%1.4f", offX, offY,
                               picture.width(), picture.height(), zoom));
        p.drawText(10, 70, Fmt(" image_org_w=%d x Image_org_h=%d", frame.Width, frame.Height));
        p.drawText(10, 85, Fmt(" %1.1f FPS", FramesPerSecond(index)));
        p.drawText(10, 100, Fmt(" last exp. time : %1.2f ms", frame.LastExposureMs));
    }
    // From frame to picture coordinates: with offX 320 and zoom 0.5, x = 500 lands at (500 - 320)
    // * 0.5 = 90.
    auto toDisplay = [&](double x, double y) {
        return QPoint(static_cast<int>(std::lround((x - offX) * zoom)), static_cast<int>(std::lround((y - offY) * zoom)));
    };
    const QPoint ref = toDisplay(settings_.Xref, settings_.Yref);
    p.setPen(QPen(Qt::yellow, 2));
    p.drawLine(ref.x() - 10, ref.y(), ref.x() + 10, ref.y());
    p.drawLine(ref.x(), ref.y() - 10, ref.x(), ref.y() + 10);

    // Holds the latest guiding result for this camera; a TimeMs of zero suppresses both the
    // statistics and the position.
    TReduc reduc;
    interface_->GetReduc(index, reduc);
    const int h = picture.height();
    QFont f = p.font();
    f.setBold(false);
    f.setPointSize(8);
    p.setFont(f);
    p.setPen(Qt::yellow);
    if (reduc.TimeMs != 0.0)
        p.drawText(10, h - 20, Fmt(" MEAN %1.1f ADU | RMS : %1.2f ADU (%1.1f ms %1.1f Hz)", reduc.Mean, reduc.Rms,
                                   reduc.TimeMs, 1000.0 / reduc.TimeMs));
    f.setPointSize(11);
    p.setFont(f);
    // Indexed directly by FailCode, so entry 0 is an empty filler and the order must follow the
    // codes. Codes outside 1 to 4 never reach the array.
    static const char* fails[] = {"", " Fail code : Unhandled exception inside centroid proc", " Fail code : SNR too low",
                                  " Fail code : Too close to edge", " Fail code : Too far from previous pos."};
    if (reduc.FailCode >= 1 && reduc.FailCode <= 4) {
        p.drawText(10, h - 50, QString::fromUtf8(fails[reduc.FailCode]));
    } else if (reduc.FailCode == 0 && reduc.PosX >= 0 && reduc.TimeMs != 0.0) {
        const double scale = guiding_.Setup().ScalePixArcsec;
        p.drawText(10, h - 50,
                   Fmt(" Position X %1.1f | Y %1.1f -> DX %1.1f DY %1.1f Distance %1.1f Echelle %1.1f \"/pix  "
                       "Distance %1.1f\"",
                       reduc.PosX, reduc.PosY, reduc.DX, reduc.DY, reduc.Dist, scale, reduc.Dist * scale));
        const QPoint c = toDisplay(reduc.PosX, reduc.PosY);
        // Eleven pixels wide, so the centroid is the middle one with five on either side.
        const QRect box(c.x() - 5, c.y() - 5, 11, 11);
        p.setPen(QPen(Qt::yellow, 1));
        p.drawRect(box);
        // The line from the reference ends at the box corner nearest to it, so it does not cross
        // the box.
        const QPoint corner(ref.x() < c.x() ? box.left() : box.right(), ref.y() < c.y() ? box.top() : box.bottom());
        p.drawLine(ref, corner);
        const QString d = Fmt("%1.1f \"", reduc.Dist * scale);
        const int tw = p.fontMetrics().horizontalAdvance(d);
        // The distance goes on the side away from the reference, clear of the line. With the
        // centroid at x = 200 and the reference to its left, the box ends at 205 and the text
        // starts at 220; on the other side the text width is subtracted too.
        const int tx = ref.x() < c.x() ? box.right() + 15 : box.left() - 15 - tw;
        p.drawText(tx, c.y() + p.fontMetrics().ascent() / 2, d);
    }
    // Activity: ten squares along the bottom-right edge, one left out.
    for (int k = 0; k < 10; ++k) {
        if (k == frameCpt_) continue;
        const int x = picture.width() - (10 - k) * 18;
        p.fillRect(x, h - 12, 8, 10, Qt::red);
    }
    // The gap moves one square to the left per drawn frame and wraps from 0 to 9, so a still gap
    // means no frame is being drawn.
    frameCpt_ = frameCpt_ == 0 ? 9 : frameCpt_ - 1;
}

// Replaces the picture with a grey ramp and the error code, so an old frame is not taken for a
// live one. The tab stays running, and the next good frame replaces the ramp.
void TCameraPanel::HandleDisplay_Error(int index, int sdkCode) {
    if (!interface_ || index < 0 || index >= MaxCameras) return;
    std::atomic<std::int32_t>& counter = interface_->SemaphoreDisplay(index);
    try {
        CameraTab* t = Tab(index);
        if (t) {
            const QSize client = t->Scroll->viewport()->size();
            // One byte per pixel, used as an index into the grey table set below.
            QImage ramp(std::max(1, client.width()), std::max(1, client.height()), QImage::Format_Indexed8);
            QVector<QRgb> table(256);
            for (int k = 0; k < 256; ++k) table[k] = qRgb(k, k, k);
            ramp.setColorTable(table);
            for (int j = 0; j < ramp.height(); ++j) {
                std::uint8_t* line = ramp.scanLine(j);
                // The ramp repeats every 256 columns: column 300 has grey level 44.
                for (int i = 0; i < ramp.width(); ++i) line[i] = static_cast<std::uint8_t>(i & 255);
            }
            t->Display = ramp;
            // QPainter cannot paint on an indexed image, so the text goes on an RGB copy and
            // Display keeps the bare ramp.
            QImage shown = ramp.convertToFormat(QImage::Format_RGB32);
            QPainter p(&shown);
            QFont f = p.font();
            f.setBold(true);
            f.setPointSize(9);
            p.setFont(f);
            p.setPen(Qt::black);
            p.drawText(10, 10 + p.fontMetrics().ascent(),
                       Fmt(" Error, image does not capture (%d) -> Error code : %d - Image : %d", index, sdkCode,
                           interface_->FrameCount(index)));
            p.end();
            t->Scroll->SetPicture(shown);
        }
    } catch (const std::exception& e) {
        LogProcedure(std::string("Main display thread error : ") + e.what());
    }
    // Matches the increment in FrameReadFailed. It stands after the try block so that it also runs
    // when there is no tab or a standard exception was logged.
    if (counter.load() > 0) counter.fetch_sub(1);
}

}  // namespace zarvik
