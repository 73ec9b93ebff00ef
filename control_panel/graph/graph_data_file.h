#pragma once
// The graph's data text files: saving the curves of a graph, adding the
// columns of such a file (or of a spectrometer export) as new curves, and
// the text helpers both share. Files are written in the Western single-byte
// code page with CR LF line ends, whole or not at all; they are read as
// UTF-8 when they are valid UTF-8, else as that code page.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "control_panel/graph/graphex.h"

namespace zarvik {

// Most points a thinned series keeps.
inline constexpr int kThinnedPoints = kGraphMaxPoints;

// Indices (from 0) of n samples kept evenly out of count, the first and the
// last included; all of them when count <= n.
std::vector<int> EvenlyThinnedIndices(int count, int n);

// The shortest general form of a number ("1.5E-7", "1E15", "0.25").
std::string GraphNumberText(double v);
// Fields of a line cut at runs of spaces, each trimmed of blanks and
// control characters and kept to 255 characters.
std::vector<std::string> SplitSpaceFields(const std::string& line);

// Text conversions of the Western code page.
std::string Utf8ToWestern(const std::string& utf8);
std::string WesternToUtf8(const std::string& bytes);
bool IsValidUtf8(const std::string& bytes);

// The file's text (UTF-8, CR LF): one data line per stored point, the three
// title lines and the legend lines. A legend line carries the rank of its
// curve among the saved columns, which is what loading reads.
std::string GraphDataFileText(const Tgraphex& graph);
// Writes it in the Western code page, whole or not at all; false with a
// reason when the file cannot be written.
bool SaveGraphDataFile(const Tgraphex& graph, const std::string& fileName, std::string& error);

// What a load asks of the window around it.
struct TGraphLoadUi {
    std::function<bool(const std::string&)> Ask;        // Yes/No question
    std::function<void(const std::string&)> Inform;     // information box
    std::function<void()> ClearReport;                  // the load report list emptied
    std::function<void(const std::string&)> Report;     // one line added to it
    std::function<void(int which, const std::string&)> TitleRead;  // 0 graph, 1 X, 2 Y title
    std::function<void()> PointCountChanged;            // the point-count label to refresh
};

enum class TGraphLoadResult { Accepted, Refused, Failed };

// Adds the Y columns of a data file as new curves of the graph (its
// abscissae must be the graph's), or reads a spectrometer export into curve
// 1. Accepted: the user accepted the first line, or an export gave points;
// Refused: nothing read; Failed: the load was undone after its messages.
// Raises std::runtime_error when the file cannot be read.
TGraphLoadResult LoadGraphDataFile(Tgraphex& graph, const std::string& fileName, bool mustCareOfPreviousX,
                                   const TGraphLoadUi& ui);

// The spectrometer export's points (wavelength, value), empty when the text
// is not such an export or has no point.
struct TSpectrumPoint {
    double x = 0, y = 0;
};
bool IsSpectrometerExport(const std::string& firstLine);
std::vector<TSpectrumPoint> ReadSpectrometerPoints(const std::vector<std::string>& lines);

// The lines of a text read from a file (UTF-8), without their line ends.
std::vector<std::string> SplitFileLines(const std::string& bytes);

}  // namespace zarvik
