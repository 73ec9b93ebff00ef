#pragma once
// Turning a camera frame into the picture the camera panel shows, and the
// scales of the panel's control rows.
#include <QImage>

#include <string>

#include "moving_targets/camera/camera_records.h"

namespace zarvik {

// What part of a frame is shown, and how large.
struct TFrameView {
    double Zoom = 1.0;
    int ScrollX = 0, ScrollY = 0;     // scroll positions, display pixels
    int Width = 0, Height = 0;        // the picture's size
    bool ShowSaturation = false;      // 8-bit frames: level 255 in red
};

// Resamples the visible part of the frame into a picture of the view's size.
// Display pixel (i, j) takes the frame value at ((i + ScrollX) / Zoom,
// (j + ScrollY) / Zoom) (frame pixels counted from 0), interpolated between
// the four surrounding pixels and held at the frame's edges. 8-bit frames give
// an Indexed8 grey picture (entry 255 pure red when ShowSaturation), 16-bit
// frames the same grey with 5000 shown black and 32000 white, colour frames
// RGB32. A frame whose data is shorter than its size says, or of an unknown
// type, gives a null picture.
QImage RenderFrame(const TimageVideo& frame, const TFrameView& view);

// The grey level of a 16-bit sample.
int Grey16(double value);

// The zoom factor of a zoom list entry (0 = "Auto"): Auto fits the frame in
// the client area without ever enlarging it; a bad entry gives 1.
double ZoomFactor(int entry, int clientWidth, int clientHeight, int frameWidth, int frameHeight);

// Exposure row: bar position (0-200) to microseconds and back, and its text.
long ExposureFromPosition(int position, double minS);
int PositionFromExposure(double microseconds, double minS);
std::string ExposureText(long microseconds);
// Linear row.
long LinearFromPosition(int position, double minS, double maxS);
int PositionFromLinear(double value, double minS, double maxS);

}  // namespace zarvik
