/*
 * Paints the sky dome into a picture and turns mouse positions back into sky coordinates. A
 * one-second timer calls RefreshView, which queries the mount, starts from a cached background,
 * paints the trail, position, destination and encoder hands over it and asks for a repaint;
 * paintEvent only copies the finished picture. InitParamImage sets the centre and radius shared by
 * drawing and pointer code, so it has to run before either. A right-button release inside the
 * horizon circle, once confirmed, ends in a slew command.
 */
#include "control_panel/position_view/display_pos_tel.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <mutex>

#include "control_panel/status_windows/status_texts.h"
#include "foundations/astro/angle_texts.h"
#include "foundations/astro/angle_units.h"
#include "foundations/astro/astro_computations.h"
#include "foundations/helpers/shared_helpers.h"
#include "foundations/logs/event_log.h"
#include "platform/user_prompt.h"

namespace zarvik {

namespace {

// Changes the painter for whatever follows: the font stays Arial 7, and a boxed label leaves a
// white pen and no brush. Callers that need another font or pen set it again afterwards.
void DrawCenteredLabel(QPainter& p, int x, int y, const QString& text, bool boxed) {
    QFont f(QStringLiteral("Arial"));
    f.setPointSize(7);
    p.setFont(f);
    const QFontMetrics m(f);
    const int w = m.horizontalAdvance(text), h = m.height();
    const int left = x - w / 2, top = y - h / 2;
    if (boxed) {
        p.setBrush(Qt::black);
        p.drawRect(QRect(QPoint(left - 4, top), QPoint(left + w + 4, top + h)));
        p.setBrush(Qt::NoBrush);
        p.setPen(Qt::white);
    }
    // One pixel more than the measured width keeps the last character from being clipped.
    p.drawText(QRect(left, top, w + 1, h), Qt::AlignLeft | Qt::AlignTop, text);
}

// A ray of the encoder dial, angle in degrees counter-clockwise from the right.
void Ray(QPainter& p, int cx, int cy, double a, double r1, double r2) {
    // The sine is subtracted because pixel rows grow downwards: a = 90 gives a point straight
    // above the centre.
    const double c = std::cos(a * kDegToRad), s = std::sin(a * kDegToRad);
    p.drawLine(QPointF(cx + r1 * c, cy - r1 * s), QPointF(cx + r2 * c, cy - r2 * s));
}

}  // namespace

// The distance from the centre is R·cos(Elv), and the minus on the sine puts east on the left.
// With centre (420, 420) and R = 378, azimuth 90° and elevation 60° give d = 189 and the pixel
// (231, 420). The cosine is even, so the sign of the elevation is lost: -10° lands on the same
// pixel as +10°.
QPoint AzElvToPixel(double Az, double Elv, int Mx, int My, int R) {
    const double d = R * std::cos(Elv);
    return {static_cast<int>(std::lround(Mx - d * std::sin(Az))), static_cast<int>(std::lround(My - d * std::cos(Az)))};
}

TPixelSky PixelToAzElv(int X, int Y, int Mx, int My, int R) {
    TPixelSky s;
    const double dx = X - Mx, dy = Y - My;
    s.r = std::sqrt(dx * dx + dy * dy);
    if (s.r > 0) {
        // The arc cosine covers only the upper half of the view; the next lines mirror the lower
        // half and bring the result into 0 to 2π. For a pixel at equal distances right of and
        // below the centre: 45° - 90° = -45°, then 180° + 45° = 225°, south-west. The clamp keeps
        // a rounding excess over 1 from giving NaN.
        double az = std::acos(std::clamp(dx / s.r, -1.0, 1.0)) - kPi / 2;
        if (dy > 0) az = kPi - az;
        if (az < 0) az += 2 * kPi;
        if (az >= 2 * kPi) az -= 2 * kPi;
        s.Az = az;
    }
    // The strict comparison leaves the rim itself without an elevation, and it also prevents a
    // division by zero when R is 0.
    if (s.r < R) s.Elv = std::acos(s.r / R);
    return s;
}

// A seventh-degree polynomial in Horner form. It slightly overshoots at both ends, hence the
// clamp: x = 0 gives -0.000125 and so 0, black, while x = 1 gives about 1.017 and so 255, white.
int SkyGrey(double x) {
    const double b = -1.25004e-4 + x * (0.41072 + x * (-8.06457 + x * (56.35665 + x * (-186.34058 +
                                                  x * (316.23755 + x * (-267.16539 + x * 89.58299))))));
    return static_cast<int>(std::lround(255 * std::clamp(b, 0.0, 1.0)));
}

// Closing the window destroys it, and the timer goes with it as its child. Mouse tracking is
// needed so that the pointer readout works without a button held down.
TFormDisplayPosTel::TFormDisplayPosTel(QWidget* parent) : QWidget(parent, Qt::Tool) {
    setObjectName(QStringLiteral("TFormDisplayPosTel"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(tr("Position de telescope"));
    setFont(QFont(QStringLiteral("Tahoma")));
    setMouseTracking(true);
    setMinimumSize(840, 840);
    IndexTrail = 0;
    // -100 marks an unused trail slot; RefreshView skips slots whose two coordinates are at or
    // below -50.
    XposM.assign(kTrailLength, -100);
    YposM.assign(kTrailLength, -100);
    resize(840, 840);
    // Qt holds back the resize event of a widget that is not shown yet, so the geometry is
    // computed here for any use before the first show.
    InitParamImage();
    Timer = new QTimer(this);
    Timer->setObjectName(QStringLiteral("Timer"));
    Timer->setInterval(1000);
    connect(Timer, &QTimer::timeout, this, &TFormDisplayPosTel::TimerTimer);
    Timer->start();
}

void TFormDisplayPosTel::InitParamImage() {
    Flx = width();
    FLy = height();
    FMx = Flx / 2;
    FMy = FLy / 2;
    // Taking the smaller half keeps the circle inside a window of any proportions, and the
    // remaining tenth leaves room for the labels on the rim. A window of 840 by 840 gives the
    // centre (420, 420) and the radius 378.
    Frayon = static_cast<int>(std::lround(0.9 * std::min(FMx, FMy)));
}

// The new centre and radius must be in place before the redraw. RefreshView sees the changed size
// and rebuilds the background, and an IndexTrail of 0 makes it clear the stored marks.
void TFormDisplayPosTel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    InitParamImage();
    // The trail's pixels belong to the old size.
    IndexTrail = 0;
    RefreshView();
}

// Paints the whole static background in layers, so the order matters: the gradient discs would
// cover the circles, grid and labels if drawn later. It is costly, with one filled disc per pixel
// of radius, so RefreshView calls it only when its cache key changes.
void TFormDisplayPosTel::DrawSky(QImage& T) {
    ++FSkyDrawings;
    QPainter p(&T);
    const QPoint c(FMx, FMy);
    p.setPen(Qt::white);
    p.setBrush(Qt::black);
    p.drawRect(0, 0, Flx, FLy);
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(c, Frayon, Frayon);
    // Each disc covers the larger ones: the grey at radius n follows the curve.
    for (int n = Frayon; n >= 0; --n) {
        const int g = SkyGrey(Frayon > 0 ? double(n) / Frayon : 0);
        p.setPen(QColor(g, g, g));
        p.setBrush(QColor(g, g, g));
        p.drawEllipse(c, n, n);
    }
    QPen dotted(Qt::white);
    dotted.setStyle(Qt::DotLine);
    p.setPen(dotted);
    // A circle of constant elevation has radius Frayon·cos(elevation): for Frayon = 378, 267
    // pixels at 45° and 189 at 60°.
    const int r45 = static_cast<int>(std::lround(Frayon * std::cos(45 * kDegToRad)));
    const int r60 = static_cast<int>(std::lround(Frayon * std::cos(60 * kDegToRad)));
    p.drawEllipse(c, r45, r45);
    p.drawEllipse(c, r60, r60);
    p.drawLine(FMx - Frayon, FMy, FMx + Frayon, FMy);
    p.drawLine(FMx, FMy - Frayon, FMx, FMy + Frayon);
    p.setPen(Qt::white);
    DrawCenteredLabel(p, FMx, FMy - Frayon, QStringLiteral("N"), true);
    p.setPen(Qt::white);
    DrawCenteredLabel(p, FMx, FMy + Frayon, QStringLiteral("S"), true);
    p.setPen(Qt::white);
    DrawCenteredLabel(p, FMx - Frayon, FMy, QStringLiteral("E"), true);
    p.setPen(Qt::white);
    DrawCenteredLabel(p, FMx + Frayon, FMy, tr("O", "west"), true);
    p.setPen(Qt::white);
    DrawCenteredLabel(p, FMx - r60, FMy, QStringLiteral("60°"), true);
    p.setPen(Qt::white);
    DrawCenteredLabel(p, FMx - r45, FMy, QStringLiteral("45°"), true);
    TMountType mount = Equatorial_ForkMount;
    {
        // The mount type is copied so that the lock is not held during the long drawing below.
        std::lock_guard g(ProcessRecordsLock());
        mount = GeneralParameters.MounType;
    }
    QPen grid(QColor(101, 101, 101));
    grid.setStyle(Qt::DotLine);
    p.setPen(grid);
    p.setBrush(Qt::NoBrush);
    const TLatitude lat{Latitude};
    // Circles of declination, each sampled at 241 hour angles from -180° to 180°. Elevation peaks
    // at hour angle 0 and falls off on both sides, so the part above 10° is one unbroken arc and
    // the last point needs no reset when samples are skipped.
    for (int dec = -75; dec <= 75; dec += 15) {
        std::optional<QPoint> last;
        for (int k = 0; k <= 240; ++k) {
            const TElevationAzimuth h = CalculeAZAFromAH_Delta((-180 + 1.5 * k) * kDegToRad, dec * kDegToRad, lat);
            if (h.Elevation <= 10 * kDegToRad) continue;
            const QPoint q = AzElvToPixel(h.Azimuth, h.Elevation, FMx, FMy, Frayon);
            if (last) p.drawLine(*last, q);
            last = q;
        }
    }
    // Hour circles from -6 h to +6 h in steps of 15°, left out for an alt-azimuth mount. Each runs
    // from declination -89° to 89°, short of the poles, and a point at or below 10° elevation ends
    // the current stroke.
    if (mount != Altaz_Mount) {
        for (int ah = -6; ah <= 6; ++ah) {
            std::optional<QPoint> last;
            for (int dec = -89; dec <= 89; ++dec) {
                const TElevationAzimuth h = CalculeAZAFromAH_Delta(ah * 15 * kDegToRad, dec * kDegToRad, lat);
                if (h.Elevation <= 10 * kDegToRad) {
                    last.reset();
                    continue;
                }
                const QPoint q = AzElvToPixel(h.Azimuth, h.Elevation, FMx, FMy, Frayon);
                if (last) p.drawLine(*last, q);
                last = q;
            }
        }
    }
    const bool north = Latitude > 0;
    // The visible pole stands as high as the absolute latitude, due north or due south. At
    // latitude 45° with the sizes above it falls on (420, 153). Latitude 0 takes the southern
    // branch and puts the pole on the lower rim.
    const QPoint pole = north ? AzElvToPixel(0, Latitude, FMx, FMy, Frayon)
                              : AzElvToPixel(kPi, -Latitude, FMx, FMy, Frayon);
    p.setPen(Qt::white);
    DrawCenteredLabel(p, pole.x() + 15, pole.y() + 10, north ? QStringLiteral("NP") : QStringLiteral("SP"), true);
    p.setPen(Qt::white);
    p.setBrush(Qt::white);
    p.drawEllipse(pole, 5, 5);
    p.setBrush(Qt::NoBrush);
    QFont f(QStringLiteral("Tahoma"));
    f.setPointSize(8);
    p.setFont(f);
    const QString hint = tr("Click souris bouton gauche");
    const int w = QFontMetrics(f).horizontalAdvance(hint);
    p.drawText(QRect(Flx - 5 - w, 5, w + 1, QFontMetrics(f).height()), Qt::AlignLeft | Qt::AlignTop, hint);
}

// Places the dial of axis 1 in the lower left corner and that of the other axis in the lower right
// one. In a window of 840 by 840 the side s is 210, top is 629, and left is 1 or 629. DrawDialFace
// and DrawEncoderDial both take their layout from here, which keeps the moving hands aligned with
// the cached face.
TFormDisplayPosTel::TDialGeometry TFormDisplayPosTel::DialGeometry(int Axis) const {
    TDialGeometry g;
    {
        // Steps per turn and zero position are read under one lock so that they belong to the same
        // state of the settings.
        std::lock_guard lock(ProcessRecordsLock());
        g.N = (Axis == 1 ? HardwareParametersAxis1 : HardwareParametersAxis2).ParamsMiscION.NbStepsPerTour;
        g.z = static_cast<double>(Axis == 1 ? GeneralParameters.InitSetupAbsPurPos.ZeroAngleCod1
                                            : GeneralParameters.InitSetupAbsPurPos.ZeroAngleCod2);
    }
    g.s = std::max(FLy / 4, Flx / 4);
    g.top = FLy - g.s - 1;
    g.left = Axis == 1 ? 1 : Flx - g.s - 1;
    g.cx = g.left + g.s / 2;
    g.cy = g.top + g.s / 2;
    g.r = static_cast<int>(std::lround(g.s / 2.0 * 0.82));
    g.m = static_cast<int>(std::lround(g.s / 2.0 * 0.7));
    return g;
}

// What does not move on a dial: drawn with the sky.
void TFormDisplayPosTel::DrawDialFace(QPainter& p, int Axis) {
    const TDialGeometry g = DialGeometry(Axis);
    // Without a positive number of steps per turn the scale is undefined, and the hands would
    // divide by zero; both dial methods therefore draw nothing.
    if (g.N <= 0) return;
    const int cx = g.cx, cy = g.cy, r = g.r, m = g.m;
    p.setPen(Qt::white);
    p.setBrush(Qt::black);
    p.drawRect(g.left, g.top, g.s, g.s);
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPoint(cx, cy), r, r);
    p.drawEllipse(QPoint(cx, cy), m, m);
    p.drawLine(cx - r, cy, cx + r, cy);
    QFont f(QStringLiteral("Tahoma"));
    f.setPointSize(8);
    p.setFont(f);
    const QFontMetrics fm(f);
    const int w = fm.horizontalAdvance(QStringLiteral("55")), h = fm.height() / 2;
    // drawText takes the baseline, so adding the ascent lets y mean the top of the text.
    auto text = [&p, &fm](int x, int y, const QString& t) { p.drawText(x, y + fm.ascent(), t); };
    text(cx + r + 2, cy - h, QStringLiteral("0"));
    // The scale is in whole millions of steps and runs counter-clockwise from 0 on the right. With
    // 40,000,000 steps per turn the top reads 10, the left 20 and the bottom 30.
    text(cx - r - 2 * (w / 2) - 2, cy - h, QString::number(std::lround(g.N * 0.5 / 1e6)));
    text(cx - w / 2, cy - r - 2 * h, QString::number(std::lround(g.N * 0.25 / 1e6)));
    text(cx - w / 2, cy + r + 1, QString::number(std::lround(g.N * 0.75 / 1e6)));
    p.drawLine(cx, cy - r, cx, cy + r);
    for (int a = 0; a <= 360; a += 10) Ray(p, cx, cy, a, m, r);
}

void TFormDisplayPosTel::DrawEncoderDial(QPainter& p, int Axis, const TAxisInfosData& Data) {
    const TDialGeometry g = DialGeometry(Axis);
    if (g.N <= 0) return;
    const double N = g.N, z = g.z, c = Data.CodeurCount;
    const int cx = g.cx, cy = g.cy, r = g.r, m = g.m;
    p.setPen(QPen(Qt::red, 3));
    // The red hand is the current count and covers only the outer part of the dial; the yellow one
    // is the configured zero and starts at the centre.
    Ray(p, cx, cy, c / N * 360, 0.9 * m, r);
    p.setPen(QPen(Qt::yellow, 3));
    Ray(p, cx, cy, z / N * 360, 0, r);
    QFont f(QStringLiteral("Tahoma"));
    f.setPointSize(8);
    p.setFont(f);
    const QFontMetrics fm(f);
    const int h = fm.height() / 2;
    auto text = [&p, &fm](int x, int y, const QString& t) { p.drawText(x, y + fm.ascent(), t); };
    p.setPen(QPen(Qt::red, 1));
    text(cx + 3, cy - 2 * h - 1, QString::fromStdString(PrintfText("Cod.: %1.3f p", c / 1e6)));
    // Angle from the zero position, counted forwards. With N = 40,000,000, a count of 2,000,000
    // and a zero at 5,000,000, the difference is -27°, shown as 333.00. One turn is added at most,
    // which suffices while both values lie within a single turn.
    double rel = (c - z) / N * 360;
    if (rel < 0) rel += 360;
    p.setPen(Qt::yellow);
    text(cx + 3, cy + 2, QString::fromStdString(PrintfText("Rel.: %1.2f °", rel)));
    p.setPen(QColor(0, 255, 0));
    const QString ph = QString::fromStdString(PrintfText("Ph.: %1.0f °", Data.PhaseAngle_deg));
    text(cx - 3 - fm.horizontalAdvance(ph), cy + 2, ph);
}

// Rebuilds the picture from the mount's current state. It runs from the timer and on each resize,
// and Timer must already exist, because the error handlers below stop it.
void TFormDisplayPosTel::RefreshView() {
    bool data = false;
    Tinfos_Astro_Positionner astro;
    TAxisInfosData a1, a2;
    TGlobalStatus status = Gstat_OFFLINE;
    double dRA = 0, dDec = 0, dAz = 0, dElv = 0;
    if (AxisThreadRunner.Exists()) {
        // The four queries count as one: if any of them throws, everything read is dropped and the
        // view shows the bare sky until a later refresh succeeds.
        try {
            AxisThreadRunner.RetrieveInfos_ASTRO(astro);
            AxisThreadRunner.RetrieveInfosAXIS(a1, a2);
            status = AxisThreadRunner.GlobalStatus();
            AxisThreadRunner.GetDestinations(dRA, dDec, dAz, dElv);
            data = true;
        } catch (...) {
            data = false;
        }
    }
    try {
        if (IndexTrail == 0) {
            std::fill(XposM.begin(), XposM.end(), -100);
            std::fill(YposM.begin(), YposM.end(), -100);
        }
        TMountType mount = Equatorial_ForkMount;
        bool absolute = false;
        {
            std::lock_guard g(ProcessRecordsLock());
            mount = GeneralParameters.MounType;
            absolute = GeneralParameters.IsAbsoluteEnc;
        }
        const QSize size(std::max(1, Flx), std::max(1, FLy));
        // The background is rebuilt when the size, latitude, mount type or presence of absolute
        // encoders differs from the cached one. The size is at least 1 by 1, so the initially null
        // image never matches and the first call draws.
        if (FSky.size() != size || FSkyLatitude != Latitude || FSkyMount != mount || FSkyDials != absolute) {
            FSky = QImage(size, QImage::Format_RGB32);
            FSkyLatitude = Latitude;
            FSkyMount = mount;
            FSkyDials = absolute;
            DrawSky(FSky);
            // Must come before the dial faces are painted. QImage shares its pixels until one side
            // is written to, so the painter opened on FSky detaches it and this copy keeps the
            // plain sky.
            FSkyNoDials = FSky;
            if (absolute) {
                QPainter p(&FSky);
                DrawDialFace(p, 1);
                DrawDialFace(p, 2);
            }
        }
        // The dials' faces show only with data.
        FPicture = data ? FSky : FSkyNoDials;
        if (data) {
            // Opening the painter detaches FPicture from the cached sky, so nothing drawn here
            // reaches the cache.
            QPainter p(&FPicture);
            const QPoint P = AzElvToPixel(astro.AzimuthApp, astro.HauteurApp, FMx, FMy, Frayon);
            // Each trail mark is the outline a one-pixel pen gives a 6x6
            // rectangle, drawn as four filled strips: the same pixels at half
            // the cost of stroking 500 small rectangles, the largest part of
            // a redraw after the copy of the sky.
            const QColor trail(128, 128, 128);
            for (int i = 0; i < kTrailLength; ++i) {
                if (XposM[i] <= -50 && YposM[i] <= -50) continue;
                const int x = XposM[i] - 3, y = YposM[i] - 3;
                p.fillRect(x, y, 7, 1, trail);
                p.fillRect(x, y + 6, 7, 1, trail);
                p.fillRect(x, y + 1, 1, 5, trail);
                p.fillRect(x + 6, y + 1, 1, 5, trail);
            }
            // Below the horizon the projection would show the mount at a mirrored place, so the
            // marker is drawn only for a positive elevation. It is red, except on a German mount
            // with the tube on the east side, where it is yellow; only German mounts get the side
            // text.
            if (astro.HauteurApp > 0) {
                QColor colour = Qt::red;
                QString side;
                if (mount == Equatorial_GermanMount) {
                    if (astro.GermanSideCurrent == EastSideOfPier) {
                        colour = Qt::yellow;
                        side = tr("Tube Est");
                    } else {
                        side = tr("Tube Ouest");
                    }
                }
                p.setPen(colour);
                p.setBrush(colour);
                p.drawEllipse(P, 5, 5);
                if (!side.isEmpty()) {
                    QFont f(QStringLiteral("Tahoma"));
                    f.setPointSize(9);
                    p.setFont(f);
                    p.drawText(QRect(P.x() + 7, P.y() + 7, 200, 30), Qt::AlignLeft | Qt::AlignTop, side);
                }
            }
            // A position on the same pixel as the last entry is not stored again, so a slowly
            // moving mount does not fill the trail with duplicates. The test on IndexTrail guards
            // the index -1 of an empty trail.
            const bool same = IndexTrail > 0 && XposM[IndexTrail - 1] == P.x() && YposM[IndexTrail - 1] == P.y();
            if (!same) {
                if (IndexTrail < kTrailLength) {
                    XposM[IndexTrail] = P.x();
                    YposM[IndexTrail] = P.y();
                    ++IndexTrail;
                } else {
                    // With all 500 slots in use the oldest entry is dropped by shifting the rest
                    // down by one. IndexTrail stays at 500, so the comparison above still reads
                    // the newest entry.
                    std::move(XposM.begin() + 1, XposM.end(), XposM.begin());
                    std::move(YposM.begin() + 1, YposM.end(), YposM.begin());
                    XposM.back() = P.x();
                    YposM.back() = P.y();
                }
            }
            // The green destination disc appears only while the mount is slewing or parking. The
            // projection needs the horizontal pair, so the equatorial destination is not used.
            if ((status == Gstat_SlewingTo || status == Gstat_ParkingTo) && astro.HauteurApp > 0) {
                const QPoint d = AzElvToPixel(dAz, dElv, FMx, FMy, Frayon);
                p.setPen(QColor(0, 255, 0));
                p.setBrush(QColor(0, 255, 0));
                p.drawEllipse(QRect(QPoint(d.x() - 3, d.y() - 3), QPoint(d.x() + 4, d.y() + 4)));
            }
            if (absolute) {
                DrawEncoderDial(p, 1, a1);
                DrawEncoderDial(p, 2, a2);
            }
        }
    } catch (const std::exception& e) {
        // The view then changes only on a resize or a pointer movement.
        Timer->stop();
        AddLog(std::string("TFormDisplayPosTel.RefreshView -> ") + e.what(), ErrorMessageLog, NoLevel);
    } catch (...) {
        Timer->stop();
    }
    // Only schedules a paintEvent; it is reached after an error too, so whatever picture exists is
    // shown.
    update();
}

void TFormDisplayPosTel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.drawImage(0, 0, FPicture);
}

void TFormDisplayPosTel::PointerReadout(int X, int Y) {
    const TPixelSky s = PixelToAzElv(X, Y, FMx, FMy, Frayon);
    // Outside the horizon circle there is no elevation, so the fields and the caption keep their
    // last values.
    if (!s.Elv) return;
    // One time serves both conversions, so the right ascension and the hour angle in the caption
    // agree with each other.
    const double t = NowUTC();
    const TEquatorialPlace q = AzElvToRADec(s.Az, *s.Elv, TLatitude{Latitude}, TWestLongitude{Longitude}, t);
    FAlpha = q.RA;
    FDelta = q.Dec;
    fAH = HourAngle(t, TWestLongitude{Longitude}, FAlpha);
    FElv = *s.Elv;
    fAZ = s.Az;
    // The translated text is the format string itself: a translation must keep the same
    // conversions in the same order, two numbers and then three strings.
    setWindowTitle(QString::fromStdString(PrintfText(
        tr("Position de télescope : Az = %1.1f°  Elv = %1.1f° | AH = %s -> RA = %s DEC = %s").toUtf8().constData(),
        fAZ / kDegToRad, FElv / kDegToRad, HourAngleHMText(fAH).c_str(), RadToHMSTextInt(FAlpha).c_str(),
        RadToDMSTextInt(FDelta).c_str())));
}

void TFormDisplayPosTel::ImagePosMouseMove(int X, int Y) {
    PointerReadout(X, Y);
    const double dx = X - FMx, dy = Y - FMy;
    // No painter can be opened on a null image, which is the state before the first refresh. The
    // caption has already been updated by then.
    if (FPicture.isNull()) return;
    QPainter p(&FPicture);
    p.setPen(Qt::white);
    p.setBrush(Qt::NoBrush);
    const QFontMetrics fm(p.font());
    auto text = [&](int y, const std::string& s) {
        p.drawText(QRect(3, y, fm.horizontalAdvance(QString::fromStdString(s)) + 1, fm.height()),
                   Qt::AlignLeft | Qt::AlignTop, QString::fromStdString(s));
    };
    // These lines go straight into the current picture; the next RefreshView replaces it and they
    // vanish until the pointer moves again.
    text(2, PrintfText("X : %d Y : %d", X, Y));
    text(22, PrintfText("DX : %1.0f  DY : %1.0f", dx, dy));
    text(42, PrintfText("R : %1.0f Frayon : %d", std::sqrt(dx * dx + dy * dy), Frayon));
    update();
}

void TFormDisplayPosTel::ImagePosMouseUp(Qt::MouseButton Button, int X, int Y) {
    FXmouse = X;
    FYmouse = Y;
    if (Button != Qt::RightButton) return;
    const TPixelSky s = PixelToAzElv(X, Y, FMx, FMy, Frayon);
    // The complement of the test in PixelToAzElv, so past this point an elevation exists and the
    // PointerReadout below does set the coordinates.
    if (s.r >= Frayon) {
        ErrorMessageBox("Outside Frame");
        return;
    }
    // With no mount attached the release ends here, before a question that could lead to nothing.
    if (!AxisThreadRunner.Exists()) return;
    // The point released, whatever the pointer last moved over.
    PointerReadout(X, Y);
    const std::string question = PrintfText(
        tr("Déplacer le télescope sur ce point Alpha = %s Delta =%s (AZ = %1.1f °  Elevation = %1.1f °  AH = %s) ?")
            .toUtf8()
            .constData(),
        RadToHMSTextInt(FAlpha).c_str(), RadToDMSTextInt(FDelta).c_str(), fAZ / kDegToRad, FElv / kDegToRad,
        HourAngleHMText(fAH).c_str());
    if (!platform::userPrompt().askYesNo(question)) return;
    // A refused or failed command is reported to the user rather than letting the exception escape
    // through Qt's event handling.
    try {
        AxisThreadRunner.MoveTo(FAlpha, FDelta);
    } catch (const std::exception& e) {
        ErrorMessageBox(e.what());
    }
}

void TFormDisplayPosTel::mouseMoveEvent(QMouseEvent* e) {
    // Widget coordinates serve directly as picture coordinates because paintEvent draws the
    // picture at (0, 0) without scaling.
    ImagePosMouseMove(e->position().toPoint().x(), e->position().toPoint().y());
}

void TFormDisplayPosTel::mouseReleaseEvent(QMouseEvent* e) {
    ImagePosMouseUp(e->button(), e->position().toPoint().x(), e->position().toPoint().y());
}

}  // namespace zarvik
