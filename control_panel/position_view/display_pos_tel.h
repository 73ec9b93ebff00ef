#pragma once
// TFormDisplayPosTel: the local sky seen from below (zenith in the centre,
// horizon on the rim, north at the top, east on the left) with the site's
// equatorial grid and pole, the mount's position and pier side, a trail of
// its earlier positions, the slew destination and, on mounts with absolute
// encoders, one dial per encoder. The pointer reads the sky in the caption; a
// right-button release on the sky asks whether to slew there.
//
// The sky (gradient, circles, grid, pole) depends only on the size and the
// site: it is drawn once per size into a cached picture that each refresh
// starts from.
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

#include "control_panel/status_windows/mount_access.h"

namespace zarvik {

inline constexpr int kTrailLength = 500;

// The projection of the view: azimuth (from north through east) and
// elevation in radians to a pixel, for the centre (Mx, My) and horizon radius R.
QPoint AzElvToPixel(double Az, double Elv, int Mx, int My, int R);
// The inverse: the azimuth of a pixel (0 at the centre pixel itself) and,
// inside the horizon circle, its elevation. Distance r from the centre too.
struct TPixelSky {
    double Az = 0;
    std::optional<double> Elv;
    double r = 0;
};
TPixelSky PixelToAzElv(int X, int Y, int Mx, int My, int R);
// The sky's grey at a fraction x of the horizon radius (0 centre, 1 rim).
int SkyGrey(double x);

class TFormDisplayPosTel : public QWidget {
    Q_OBJECT
public:
    explicit TFormDisplayPosTel(QWidget* parent = nullptr);

    double Latitude = 0, Longitude = 0;
    TMountAccess AxisThreadRunner;

    std::vector<int> XposM, YposM;
    int IndexTrail = 0;
    int Frayon = 0, FMx = 0, FMy = 0, FLy = 0, Flx = 0;
    double FAlpha = 0, FDelta = 0;
    int FXmouse = 0, FYmouse = 0;
    double FElv = 0, fAH = 0, fAZ = 0;

    void InitParamImage();
    void RefreshView();
    void TimerTimer() { RefreshView(); }
    void ImagePosMouseMove(int X, int Y);
    void ImagePosMouseUp(Qt::MouseButton Button, int X, int Y);

    const QImage& Picture() const { return FPicture; }
    // How many times the sky was drawn (once per size and site).
    int SkyDrawings() const { return FSkyDrawings; }
    QTimer* Timer;

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;

private:
    void DrawSky(QImage& Target);
    struct TDialGeometry {
        double N = 0, z = 0;
        int s = 0, top = 0, left = 0, cx = 0, cy = 0, r = 0, m = 0;
    };
    TDialGeometry DialGeometry(int Axis) const;
    void DrawDialFace(class QPainter& p, int Axis);
    void DrawEncoderDial(class QPainter& p, int Axis, const TAxisInfosData& Data);
    void PointerReadout(int X, int Y);

    QImage FPicture, FSky, FSkyNoDials;
    bool FSkyDials = false;
    QSize FSkySize;
    double FSkyLatitude = 0;
    int FSkyMount = -1;
    int FSkyDrawings = 0;
};

}  // namespace zarvik
