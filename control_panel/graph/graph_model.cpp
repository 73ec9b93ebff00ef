/*
 * Stores the shared abscissas and the curves' values, and keeps their vectors the same length
 * while points are added. Writing an X or Y value past the logical count goes through
 * SetNSerieAxeX, which resizes the series and, beyond the storage limit, scrolls them. Accessors
 * check curve and point numbers first, then use Slot to turn a logical position into an index. An
 * existing curve has y as long as F_SerieX, and so have its error vectors when error lengths are
 * on.
 */
#include "control_panel/graph/graph_model.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "control_panel/graph/graph_text.h"

namespace zarvik {
namespace {

// Marks a position nobody has written yet; not being finite, it is left out of extents and of the
// nearest-point search.
constexpr double kNoValue = std::numeric_limits<double>::quiet_NaN();

// Replaces the first "#" of a message by a number.
std::string WithNumber(std::string text, long long n) {
    // A text without "#" comes back unchanged.
    const auto hash = text.find('#');
    if (hash != std::string::npos) text.replace(hash, 1, std::to_string(n));
    return text;
}

void Resize(std::vector<double>& v, int n) { v.resize(static_cast<std::size_t>(n), kNoValue); }

// The oldest value drops out at the front and the freed last place waits for the new one.
void ScrollOne(std::vector<double>& v) {
    if (v.empty()) return;
    std::move(v.begin() + 1, v.end(), v.begin());
    v.back() = kNoValue;
}

}  // namespace

std::string GraphIndexErrorText(long long index, long long max) {
    // The index replaces "#" and the maximum is appended, as in "Index (17) en dehors de
    // l'intervalle, max= 16". A translation must therefore keep the "#" and end where the maximum
    // belongs.
    return WithNumber(GraphTr(QT_TRANSLATE_NOOP("Tgraphex", "Index (#) en dehors de l'intervalle, max= ")), index) +
           std::to_string(max);
}

std::string GraphMissingDataText(int curve) {
    return GraphTr(QT_TRANSLATE_NOOP("Tgraphex", "Ces données n'existent pas : ")) + std::to_string(curve);
}

std::size_t TGraphexData::Slot(int position) {
    // Position 1 is index 0, and 1400 and every later position share index 1399. Positions below 1
    // must be refused beforehand, as they would wrap to a huge index.
    return static_cast<std::size_t>(std::min(position, kGraphMaxPoints) - 1);
}

void TGraphexData::CheckCurve(int CurveID) const {
    if (CurveID < 1 || CurveID > kGraphCurves) throw EgraphexError(GraphIndexErrorText(CurveID, kGraphCurves));
}

// Curves that do not exist are skipped and keep empty vectors; SetEx_AxeY gives them the current
// length when they are created.
void TGraphexData::ResizeStorage(int n) {
    Resize(F_SerieX, n);
    for (auto& c : curves_) {
        if (!c.exists) continue;
        Resize(c.y, n);
        if (c.incertainty) {
            Resize(c.upper, n);
            Resize(c.lower, n);
        }
    }
    FNSerieAxeX = n;
    FNSerieAxeX_REAL = n;
}

// Each call with n above the limit scrolls by one place, however far n jumps and even when n is
// repeated. The setters call it only for positions past the logical count, so writing X and then Y
// at 1401 scrolls once.
void TGraphexData::SetNSerieAxeX(int n) {
    if (n < 0) throw EgraphexError(GraphIndexErrorText(n, kGraphMaxPoints));
    if (n <= kGraphMaxPoints) {
        ResizeStorage(n);
        return;
    }
    ResizeStorage(kGraphMaxPoints);
    ScrollOne(F_SerieX);
    for (auto& c : curves_) {
        if (!c.exists) continue;
        ScrollOne(c.y);
        if (c.incertainty) {
            ScrollOne(c.upper);
            ScrollOne(c.lower);
        }
    }
    // ResizeStorage has just set the logical count to 1400, so the real one has to be stored after
    // it.
    FNSerieAxeX_REAL = n;
}

double TGraphexData::GetValeurSerieX(int Index) const {
    // The test uses the logical count: after 1500 points, position 1450 is accepted and reads the
    // last stored value.
    if (Index < 1 || Index > FNSerieAxeX_REAL) throw EgraphexError(GraphIndexErrorText(Index, FNSerieAxeX));
    return F_SerieX[Slot(Index)];
}

void TGraphexData::SetValeurSerieX(int Index, double Value) {
    if (Index < 1) throw EgraphexError(GraphIndexErrorText(Index, FNSerieAxeX));
    // With 5 points, writing position 8 lengthens the series of every existing curve to 8 and
    // leaves 6 and 7 without a value.
    if (Index > FNSerieAxeX_REAL) SetNSerieAxeX(Index);
    F_SerieX[Slot(Index)] = Value;
}

double TGraphexData::GetValeurSerieY(int CurveID, int Xpoints) const {
    CheckCurve(CurveID);
    const auto& c = curves_[CurveID - 1];
    if (!c.exists) throw EgraphexError(GraphMissingDataText(CurveID));
    if (Xpoints < 1 || Xpoints > FNSerieAxeX_REAL)
        throw EgraphexError(GraphIndexErrorText(Xpoints, FNSerieAxeX_REAL));
    return c.y[Slot(Xpoints)];
}

void TGraphexData::SetValeurSerieY(int CurveID, int Xpoints, double Value) {
    CheckCurve(CurveID);
    if (Xpoints < 1) throw EgraphexError(GraphIndexErrorText(Xpoints, FNSerieAxeX_REAL));
    if (Xpoints > FNSerieAxeX_REAL) SetNSerieAxeX(Xpoints);
    // Writing to a missing curve creates it. The growth above comes first, so the new curve starts
    // at the final length.
    if (!curves_[CurveID - 1].exists) SetEx_AxeY(CurveID, true);
    curves_[CurveID - 1].y[Slot(Xpoints)] = Value;
}

bool TGraphexData::GetEx_AxeY(int CurveID) const {
    CheckCurve(CurveID);
    return curves_[CurveID - 1].exists;
}

// Asking for the state a curve already has changes nothing, so its values survive. Removal empties
// the vectors but keeps the incertainty flag and the point texts, and a curve created again gets
// fresh error vectors if the flag is still set.
void TGraphexData::SetEx_AxeY(int CurveID, bool WantsToExist) {
    const bool exists = GetEx_AxeY(CurveID);
    auto& c = curves_[CurveID - 1];
    if (WantsToExist && !exists) {
        c.exists = true;
        c.y.assign(static_cast<std::size_t>(FNSerieAxeX), kNoValue);
        if (c.incertainty) {
            c.upper.assign(static_cast<std::size_t>(FNSerieAxeX), kNoValue);
            c.lower.assign(static_cast<std::size_t>(FNSerieAxeX), kNoValue);
        }
    } else if (!WantsToExist && exists) {
        c.exists = false;
        c.y = {};
        c.upper = {};
        c.lower = {};
    }
}

bool TGraphexData::GetIncertainty(int CurveID) const {
    CheckCurve(CurveID);
    return curves_[CurveID - 1].incertainty;
}

void TGraphexData::SetIncertainty(int CurveID, bool WantsToExist) {
    // Called for its range check only.
    GetIncertainty(CurveID);
    auto& c = curves_[CurveID - 1];
    if (!c.exists) return;
    // The vectors are filled only on a real change, so switching on twice keeps the error lengths
    // already written.
    if (WantsToExist && !c.incertainty) {
        c.upper.assign(static_cast<std::size_t>(FNSerieAxeX), kNoValue);
        c.lower.assign(static_cast<std::size_t>(FNSerieAxeX), kNoValue);
    } else if (!WantsToExist && c.incertainty) {
        c.upper = {};
        c.lower = {};
    }
    c.incertainty = WantsToExist;
}

// HasErrorBars indexes without a check, so the curve number is tested before it. Unlike the X and
// Y setters, the error setters never lengthen the series: the point must exist already.
void TGraphexData::CheckErrorData(int CurveID, int Xpoints) const {
    CheckCurve(CurveID);
    if (!HasErrorBars(CurveID)) throw EgraphexError(GraphMissingDataText(CurveID));
    if (Xpoints < 1 || Xpoints > FNSerieAxeX_REAL) throw EgraphexError(GraphIndexErrorText(Xpoints, FNSerieAxeX));
}

double TGraphexData::GetValeurSerieIncertaintyP(int CurveID, int Xpoints) const {
    CheckErrorData(CurveID, Xpoints);
    return curves_[CurveID - 1].upper[Slot(Xpoints)];
}

double TGraphexData::GetValeurSerieIncertaintyM(int CurveID, int Xpoints) const {
    CheckErrorData(CurveID, Xpoints);
    return curves_[CurveID - 1].lower[Slot(Xpoints)];
}

void TGraphexData::SetValeurSerieIncertaintyP(int CurveID, int Xpoints, double Value) {
    CheckErrorData(CurveID, Xpoints);
    curves_[CurveID - 1].upper[Slot(Xpoints)] = Value;
}

void TGraphexData::SetValeurSerieIncertaintyM(int CurveID, int Xpoints, double Value) {
    CheckErrorData(CurveID, Xpoints);
    curves_[CurveID - 1].lower[Slot(Xpoints)] = Value;
}

// The texts belong to positions, not values: they need neither an existing curve nor an existing
// point, and scrolling leaves them in place.
const std::string& TGraphexData::SerieYLabel(int CurveID, int Point) const {
    CheckCurve(CurveID);
    if (Point < 1 || Point > kGraphMaxPointTexts)
        throw EgraphexError(GraphIndexErrorText(Point, kGraphMaxPointTexts));
    return curves_[CurveID - 1].labels[static_cast<std::size_t>(Point - 1)];
}

void TGraphexData::SetSerieYLabel(int CurveID, int Point, std::string text) {
    // The returned text is ignored; the call is there to throw on a bad curve or point before
    // anything is written.
    SerieYLabel(CurveID, Point);
    curves_[CurveID - 1].labels[static_cast<std::size_t>(Point - 1)] = std::move(text);
}

}  // namespace zarvik
