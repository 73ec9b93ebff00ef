#pragma once
// The data of a graph, free of any drawing: up to 16 curves (ordinate
// series) sharing one abscissa series, each curve with optional error
// lengths and point texts. At most 1400 points are stored; writing beyond
// that scrolls the series so they always hold the last 1400 values, while
// the logical point count keeps growing. Curves are numbered 1 to 16 and
// points from 1.
#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace zarvik {

// Raised by the value accessors; nothing has changed when it is raised.
class EgraphexError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

inline constexpr int kGraphCurves = 16;
inline constexpr int kGraphMaxPoints = 1400;
inline constexpr int kGraphMaxPointTexts = 140;

// The French texts of the accessors' errors (translated when an English
// module is loaded).
std::string GraphIndexErrorText(long long index, long long max);
std::string GraphMissingDataText(int curve);

class TGraphexData {
public:
    TGraphexData() = default;

    // Number of points stored in every series (0 to 1400).
    int NSerieAxeX() const { return FNSerieAxeX; }
    // Resizes every series to n (n <= 1400: the first min(old, n) values
    // kept, new positions without a value); n > 1400: resized to 1400 and
    // every series moved down one place, the logical count becoming n.
    void SetNSerieAxeX(int n);
    // Logical number of points: grows on past 1400 while storage stays there.
    int NSerieAxeX_REAL() const { return FNSerieAxeX_REAL; }

    double GetValeurSerieX(int Index) const;
    void SetValeurSerieX(int Index, double Value);
    double GetValeurSerieY(int CurveID, int Xpoints) const;
    void SetValeurSerieY(int CurveID, int Xpoints, double Value);

    bool GetEx_AxeY(int CurveID) const;
    void SetEx_AxeY(int CurveID, bool WantsToExist);
    bool GetIncertainty(int CurveID) const;
    void SetIncertainty(int CurveID, bool WantsToExist);

    // Upper and lower error lengths (the bar goes from y - lower to y + upper).
    double GetValeurSerieIncertaintyP(int CurveID, int Xpoints) const;
    double GetValeurSerieIncertaintyM(int CurveID, int Xpoints) const;
    void SetValeurSerieIncertaintyP(int CurveID, int Xpoints, double Value);
    void SetValeurSerieIncertaintyM(int CurveID, int Xpoints, double Value);

    // Texts drawn beside points 1 to 140 of a curve.
    const std::string& SerieYLabel(int CurveID, int Point) const;
    void SetSerieYLabel(int CurveID, int Point, std::string text);

    // Direct read access for the drawing (positions from 0; no checks).
    const std::vector<double>& X() const { return F_SerieX; }
    const std::vector<double>& Y(int CurveID) const { return curves_[CurveID - 1].y; }
    const std::vector<double>& Upper(int CurveID) const { return curves_[CurveID - 1].upper; }
    const std::vector<double>& Lower(int CurveID) const { return curves_[CurveID - 1].lower; }
    bool HasErrorBars(int CurveID) const {
        const auto& c = curves_[CurveID - 1];
        return c.exists && c.incertainty;
    }

private:
    struct Curve {
        bool exists = false;
        bool incertainty = false;
        std::vector<double> y, upper, lower;
        std::array<std::string, kGraphMaxPointTexts> labels;
    };

    void CheckCurve(int CurveID) const;
    void CheckErrorData(int CurveID, int Xpoints) const;
    static std::size_t Slot(int position);
    void ResizeStorage(int n);

    int FNSerieAxeX = 0;
    int FNSerieAxeX_REAL = 0;
    std::vector<double> F_SerieX;
    std::array<Curve, kGraphCurves> curves_;
};

}  // namespace zarvik
