/*
 * Finds the bright spot in a camera frame and turns its distance from a reference point into
 * guiding offsets. Each RAW8 frame is copied, its known hot pixels are smoothed, and one pass
 * gathers background statistics and the peak; a weighted centroid then refines the position.
 * Results go to the caller's record under its lock and, when a track is attached, to the track
 * under its own. A frame that gives no measurement clears the track's Valid flag, so old offsets
 * are not taken for current ones. Setup and sensor heights may change from other threads and are
 * copied under setupLock_ for each frame.
 */
#include "moving_targets/camera/camera_guiding.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <stdexcept>

#include "foundations/astro/angle_units.h"
#include "foundations/astro/astro_computations.h"

namespace zarvik {
namespace {

constexpr int kPeakOverNeighbourMax = 50;  // a lone spike stands higher than this above a neighbour
constexpr int kBackgroundColumnsBelow = 100;
constexpr double kDetectionSigmas = 20.0;
// Must stay larger than kCentroidHalfWidth, because the centroid window is read without bounds
// checks: the lowest accepted column is 26, so the window starts at 16.
constexpr int kEdgeMargin = 25;
constexpr double kMaxJumpPix = 500.0;
constexpr double kJumpMemorySeconds = 3.0;
constexpr int kCentroidHalfWidth = 10;

// Values of FailCode; the offsets are fresh only with kMeasured.
enum : std::uint8_t { kMeasured = 0, kError = 1, kNoSpot = 2, kAtEdge = 3, kJumped = 4 };

// The largest of n bytes. Blocks of a fixed width let the compiler use vector
// instructions at the optimisation level of the build; this pass over every
// pixel is most of the measurement's cost.
std::uint8_t LargestByte(const std::uint8_t* p, int n) {
    constexpr int kBlock = 32;
    std::uint8_t lanes[kBlock] = {};
    int i = 0;
    for (; i + kBlock <= n; i += kBlock)
        for (int k = 0; k < kBlock; ++k) lanes[k] = lanes[k] > p[i + k] ? lanes[k] : p[i + k];
    std::uint8_t m = 0;
    for (int k = 0; k < kBlock; ++k) m = std::max(m, lanes[k]);
    // The bytes left over when n is not a multiple of the block width.
    for (; i < n; ++i) m = std::max(m, p[i]);
    return m;
}

}  // namespace

// Positions are counted from 1, with rows counted from the bottom of the sensor; RetrieveHotPixels
// flips them to the frame's top-down rows.
const std::vector<std::pair<int, int>>& SensorHotPixelMap() {
    static const std::vector<std::pair<int, int>> map = {
        {813, 11},    {1865, 14},   {788, 22},   {504, 25},   {1171, 25},  {75, 29},    {295, 32},   {69, 46},
        {440, 52},    {1500, 56},   {1497, 62},  {1331, 63},  {1725, 63},  {139, 88},   {465, 98},   {288, 100},
        {46, 148},    {133, 155},   {1392, 158}, {324, 189},  {83, 200},   {266, 210},  {338, 210},  {1159, 219},
        {278, 224},   {948, 224},   {462, 244},  {1318, 259}, {1700, 277}, {1173, 305}, {960, 317},  {712, 352},
        {184, 362},   {69, 389},    {1600, 401}, {28, 423},   {1245, 459}, {182, 474},  {917, 474},  {1501, 477},
        {1600, 492},  {387, 499},   {606, 520},  {472, 534},  {868, 546},  {939, 589},  {1193, 601}, {1878, 632},
        {621, 643},   {784, 702},   {814, 720},  {1497, 724}, {1405, 728}, {1661, 762}, {444, 764},  {317, 783},
        {878, 791},   {168, 820},   {163, 827},  {607, 850},  {1049, 945}, {33, 975},   {1914, 984}, {1467, 1003},
        {635, 1017},  {707, 1084},  {298, 1120}, {1034, 1147}, {1270, 1216}, {913, 312},
    };
    return map;
}

// Maps the sensor's hot pixels into the frame's own columns and rows, both from 1. Without a known
// sensor height the frame is taken as the full unbinned sensor, and its offsets and binning are
// ignored.
void RetrieveHotPixels(const TimageVideo& frame, int sensorHeight, TThotPixelList& list) {
    list.clear();
    const bool fullFrame = sensorHeight <= 0;
    const int height = fullFrame ? frame.Height : sensorHeight;
    const int offsX = fullFrame ? 0 : frame.OffsX;
    const int offsY = fullFrame ? 0 : frame.OffsY;
    const int bin = fullFrame || frame.Bin < 1 ? 1 : frame.Bin;
    for (const auto& [x, y] : SensorHotPixelMap()) {
        const int sensorCol0 = x - 1 - offsX;           // from 0, within the region
        // With a height of 1200, y = 11 becomes row 1189 from 0. An offset of 1000 leaves 189, and
        // a binning of 2 gives frame row 189 / 2 + 1 = 95.
        const int sensorRow0 = (height - y + 1) - 1 - offsY;
        // Must come before the division, which truncates towards zero: -1 / 2 is 0 and would put
        // an outside pixel in column 1.
        if (sensorCol0 < 0 || sensorRow0 < 0) continue;
        const int col = sensorCol0 / bin + 1;
        const int row = sensorRow0 / bin + 1;
        if (col > frame.Width || row > frame.Height) continue;
        list.push_back({col, row});
    }
}

double PixelScaleArcsec(int bin, double pixelSize_um, double focal_mm) {
    // Written as a negation so that a NaN focal length also gives 0. As an example, binning 2 with
    // 5 um pixels at 1000 mm gives about 2.06 arcseconds a pixel.
    if (!(focal_mm > 0.0)) return 0.0;
    return std::atan(bin * pixelSize_um / 1000.0 / focal_mm) * 180.0 / kPi * 3600.0;
}

void TCameraGuiding::SetSetup(const TCameraGuidingSetup& setup) {
    std::lock_guard lock(setupLock_);
    setup_ = setup;
}

TCameraGuidingSetup TCameraGuiding::Setup() const {
    std::lock_guard lock(setupLock_);
    return setup_;
}

void TCameraGuiding::SetSensorHeight(int cameraIndex, int sensorHeight) {
    if (cameraIndex < 0 || cameraIndex >= MaxCameras) return;
    std::lock_guard lock(setupLock_);
    sensorHeights_[static_cast<std::size_t>(cameraIndex)] = sensorHeight;
}

// Both callbacks capture this, so the object must outlive whoever holds them.
TFramesLost TCameraGuiding::LostCallback() {
    return [this](int) { Withdraw(); };
}

TComputeOnImageOnFly TCameraGuiding::Callback() {
    return [this](int cameraIndex, const TimageVideo& frame, platform::TRankedMutex& resultLock, TReduc& reduc) {
        ComputeOnFly_RMS_Mean(cameraIndex, frame, resultLock, reduc);
    };
}

// Only the flag is cleared; the old offsets stay in the track, so a reader has to check Valid
// first.
void TCameraGuiding::Withdraw() {
    if (!track_) return;
    std::lock_guard lock(track_->CriticalSec);
    track_->Valid = false;
}

void TCameraGuiding::ComputeOnFly_RMS_Mean(int cameraIndex, const TimageVideo& frame, platform::TRankedMutex& resultLock,
                                           TReduc& reduc) {
    // Offsets measured on an earlier frame must not steer the mount.
    if (frame.ImgType != asi::ASI_IMG_RAW8) {
        Withdraw();
        return;
    }
    const auto started = std::chrono::steady_clock::now();
    // The frame has just been read: its date is the measurement's.
    const TDateTime frameDate = NowUTC();
    TCameraGuidingSetup setup;
    int sensorHeight = 0;
    {
        // One short lock gives the whole frame a consistent set-up without blocking SetSetup
        // during the computation.
        std::lock_guard lock(setupLock_);
        setup = setup_;
        if (cameraIndex >= 0 && cameraIndex < MaxCameras)
            sensorHeight = sensorHeights_[static_cast<std::size_t>(cameraIndex)];
    }
    // Kept per thread so that their memory is reused from frame to frame and threads do not share
    // them.
    thread_local std::vector<std::uint8_t> work;
    thread_local TThotPixelList hotPixels;
    try {
        const int W = frame.Width, H = frame.Height;
        const std::size_t pixels = static_cast<std::size_t>(W > 0 ? W : 0) * static_cast<std::size_t>(H > 0 ? H : 0);
        // The scan reads the neighbours on every side, so at least one inner pixel is needed.
        if (W < 3 || H < 3 || frame.MemoryStream.size() < pixels) throw std::runtime_error("frame too small");
        // Works on a copy, since the hot pixel repair below writes into the image.
        work.assign(frame.MemoryStream.begin(), frame.MemoryStream.begin() + static_cast<std::ptrdiff_t>(pixels));
        std::uint8_t* const img = work.data();
        // pixel(r, c), both from 1.
        auto at = [img, W](int r, int c) -> std::uint8_t& { return img[static_cast<std::size_t>(r - 1) * W + (c - 1)]; };

        RetrieveHotPixels(frame, sensorHeight, hotPixels);
        for (const ThotPixel& p : hotPixels) {
            const int c = p.Xpos, r = p.Ypos;
            // Border pixels lack one of the four neighbours; the peak scan leaves the border out
            // as well.
            if (c < 2 || c >= W || r < 2 || r >= H) continue;
            at(r, c) = static_cast<std::uint8_t>((at(r, c - 1) + at(r, c + 1) + at(r - 1, c) + at(r + 1, c)) / 4);
        }

        int peak = 0, peakCol = -1, peakRow = -1;
        std::uint64_t sum = 0, sumSq = 0, count = 0;
        // The background comes from columns 2 to 99, or fewer in a narrow frame: 98 pixels a row
        // when the frame is at least 100 wide.
        const int lastBackgroundCol = std::min(kBackgroundColumnsBelow - 1, W - 1);
        for (int r = 2; r <= H - 1; ++r) {
            const std::uint8_t* row = &at(r, 1);
            for (int c = 2; c <= lastBackgroundCol; ++c) {
                const std::uint32_t d = row[c - 1];
                sum += d;
                sumSq += d * d;
            }
            count += static_cast<std::uint64_t>(std::max(0, lastBackgroundCol - 1));
            // Most rows hold nothing above the peak so far: a plain maximum over
            // the row settles them without looking at neighbours.
            if (LargestByte(row + 1, W - 2) <= peak) continue;
            const std::uint8_t* above = row - W;
            const std::uint8_t* below = row + W;
            for (int c = 2; c <= W - 1; ++c) {
                const int d = row[c - 1];
                if (d <= peak) continue;
                // A value of 200 whose lowest neighbour is 140 stands 60 above it and is skipped;
                // with 160 it is kept. A skipped pixel does not raise the peak, so a fainter real
                // spot can still be found.
                const int lowest = std::min({above[c - 2], above[c - 1], above[c], row[c - 2], row[c], below[c - 2],
                                             below[c - 1], below[c]});
                if (d - lowest > kPeakOverNeighbourMax) continue;  // a lone hot spike
                peak = d;
                peakCol = c;
                peakRow = r;
            }
        }
        if (count == 0) throw std::runtime_error("no background");
        const double mean = static_cast<double>(sum) / static_cast<double>(count);
        // Rounding can leave a flat background a hair below zero variance.
        const double rms = std::sqrt(std::max(0.0, static_cast<double>(sumSq) / static_cast<double>(count) - mean * mean));
        const double level = std::nearbyint(mean);

        std::uint8_t fail = kMeasured;
        bool forgetPrevious = false;
        double posX = 0.0, posY = 0.0;
        // With a mean of 10 and an rms of 2 the peak must exceed 50. When no peak was found it is
        // still 0, which never passes, so the -1 position goes no further.
        if (mean + kDetectionSigmas * rms >= peak) {
            fail = kNoSpot;
        } else if (!(peakCol > kEdgeMargin && peakCol < W - kEdgeMargin && peakRow > kEdgeMargin &&
                     peakRow < H - kEdgeMargin)) {
            fail = kAtEdge;
        } else {
            double prevX = reduc.PrevPosX, prevY = reduc.PrevPosY;
            // Dates are in days, hence the factor 86400.
            const double seconds = (NowUTC() - reduc.TimeLastPos) * 86400.0;
            double jump = 0.0;
            if (seconds < kJumpMemorySeconds) {
                // Uses the peak pixel, as the centroid is worked out only once the jump is
                // accepted.
                jump = std::hypot(prevX - peakCol, prevY - peakRow);
            } else {
                // -1 in both coordinates means no previous position, which lifts the jump limit.
                // The record itself is reset later, under resultLock.
                prevX = prevY = -1.0;
                forgetPrevious = true;
            }
            if ((prevX == -1.0 && prevY == -1.0) || jump < kMaxJumpPix) {
                double sw = 0.0, swx = 0.0, swy = 0.0;
                for (int r = peakRow - kCentroidHalfWidth; r <= peakRow + kCentroidHalfWidth; ++r)
                    for (int c = peakCol - kCentroidHalfWidth; c <= peakCol + kCentroidHalfWidth; ++c) {
                        // Pixels below the background level weigh nothing. With a level of 10,
                        // values of 30 and 50 in columns 100 and 101 weigh 20 and 40 and give
                        // column 100.67.
                        const double w = std::max(0.0, at(r, c) - level);
                        sw += w;
                        swx += c * w;
                        swy += r * w;
                    }
                // A peak above the mean can still sit at the rounded level.
                if (!(sw > 0.0)) throw std::runtime_error("no weight above the background");
                posX = swx / sw;
                posY = swy / sw;
            } else {
                fail = kJumped;
            }
        }
        const double elapsedMs =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();

        // Taken only after the computation, so readers wait briefly. The track's lock is nested
        // inside this one, an order other code holding both must keep.
        std::lock_guard lock(resultLock);
        reduc.Rms = rms;
        reduc.Mean = mean;
        reduc.TimeMs = elapsedMs;
        reduc.FailCode = fail;
        if (forgetPrevious) reduc.PrevPosX = reduc.PrevPosY = -1.0;
        if (fail == kMeasured) {
            reduc.PosX = posX;
            reduc.PosY = posY;
            // The offset runs from the spot to the reference: Xref 320 with the spot at 318.5
            // gives +1.5.
            reduc.DX = setup.Xref - posX;
            reduc.DY = setup.Yref - posY;
            reduc.Dist = std::hypot(reduc.DX, reduc.DY);
            if (track_) {
                // The flag and the offsets change under one lock, so a reader holding it cannot
                // see a valid flag with half-updated values.
                std::lock_guard trackLock(track_->CriticalSec);
                track_->Valid = true;
                track_->FrameDateUTC = frameDate;
                track_->DX_asArcsec = reduc.DX * setup.ScalePixArcsec;
                track_->DY_asArcsec = reduc.DY * setup.ScalePixArcsec;
                track_->Dist_asArcsec = std::hypot(track_->DX_asArcsec, track_->DY_asArcsec);
                track_->DistMxArcsec = setup.DistMaxPix * setup.ScalePixArcsec;
            }
        } else {
            // The offsets are zeroed but PosX and PosY keep the last measured position.
            reduc.DX = reduc.DY = 0.0;
            if (track_) {
                std::lock_guard trackLock(track_->CriticalSec);
                track_->Valid = false;
            }
        }
    } catch (const std::exception&) {
        {
            // After an exception only the code changes in the record, so the other figures may
            // date from an earlier frame. The inner scope releases this lock before Withdraw takes
            // the track's.
            std::lock_guard lock(resultLock);
            reduc.FailCode = kError;
        }
        Withdraw();
    }
}

}  // namespace zarvik
