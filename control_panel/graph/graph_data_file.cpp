/*
 * Turns a graph into data lines, titles and legends and saves them, and reads such text back as
 * new curves. A load splits the file into lines, derives the column layout from the first one,
 * claims a free curve per column, then fills the points line by line against abscissae the graph
 * already holds. Helpers report trouble by throwing, and the load function catches this in one
 * place and frees the curves it claimed. A spectrometer export takes a separate path that replaces
 * the abscissae and writes to curve 1.
 */
#include "control_panel/graph/graph_data_file.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <optional>

#include "entry_controls/number_text.h"
#include "control_panel/graph/graph_form_text.h"
#include "foundations/helpers/western_text.h"
#include "foundations/helpers/whole_file.h"

namespace zarvik {
namespace {

// The cast keeps bytes from 0x80 up, such as the parts of a UTF-8 "é", from comparing as negative
// chars and being trimmed as blanks.
bool IsBlank(char c) { return static_cast<unsigned char>(c) <= 0x20; }

std::string Trim(const std::string& s) {
    std::size_t a = 0, b = s.size();
    while (a < b && IsBlank(s[a])) ++a;
    while (b > a && IsBlank(s[b - 1])) --b;
    return s.substr(a, b - a);
}

std::size_t CharacterCount(const std::string& utf8) {
    std::size_t n = 0;
    // UTF-8 continuation bytes have the form 10xxxxxx and are skipped, so "é" (C3 A9) counts as
    // one character.
    for (const char c : utf8)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
    return n;
}

std::optional<double> ToNumber(const std::string& field) { return ParsePlainReal(field); }

// The text after the two marker characters of an error field ("@+0.5").
std::optional<double> ErrorLength(const std::string& field) {
    // The marker is dropped together with its sign, so "@-0.5" gives 0.5: a lower error is kept as
    // a length, not as a negative number.
    if (field.size() < 2) return std::nullopt;
    return ToNumber(field.substr(2));
}

// Abscissae match when they are equal or written alike in the file's form,
// so a graph's own file always loads back into it.
bool SameAbscissa(double fileValue, double graphValue) {
    // A number rounded when written reads back as a slightly different double; comparing the texts
    // still lets it match the stored one.
    return fileValue == graphValue || GraphNumberText(fileValue) == GraphNumberText(graphValue);
}

std::string Tr(const char* text) { return FormTr(text); }

struct TColumn {
    bool errorBars = false;
    int errorFields = 0;  // fields after the value: 0, 1 ("@+" alone) or 2
    // Stays 0 until PlaceColumns assigns a curve; curves are numbered from 1.
    int curve = 0;
};

// A failure of the load after its first checks: the message has been shown
// (or is the general one) and the created curves go.
struct TLoadFailure {};

}  // namespace

std::vector<int> EvenlyThinnedIndices(int count, int n) {
    std::vector<int> out;
    if (count <= 0) return out;
    // Besides the case where everything fits, this keeps n = 1 from dividing by zero below: with n
    // under 2 the result is just index 0.
    if (count <= n || n < 2) {
        for (int i = 0; i < std::min(count, std::max(n, 1)); ++i) out.push_back(i);
        return out;
    }
    out.reserve(static_cast<std::size_t>(n));
    // For count = 6 and n = 4 the positions 0, 1.67, 3.33 and 5 round to 0, 2, 3 and 5. Since
    // count exceeds n here, the step is above 1 and no index comes out twice. The product is taken
    // in double, so it cannot overflow an int.
    for (int k = 0; k < n; ++k)
        out.push_back(static_cast<int>(std::llround(static_cast<double>(k) * (count - 1) / (n - 1))));
    return out;
}

std::string GraphNumberText(double v) { return FloatToStrGeneral(v); }

std::vector<std::string> SplitSpaceFields(const std::string& line) {
    std::vector<std::string> out;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && line[i] == ' ') ++i;
        if (i >= line.size()) break;
        std::size_t j = i;
        while (j < line.size() && line[j] != ' ') ++j;
        // Only the space separates fields, so a tab can sit inside one; trimming removes it at the
        // ends, and a field made of nothing but control characters is dropped.
        std::string f = Trim(line.substr(i, j - i));
        if (f.size() > 255) f.resize(255);
        if (!f.empty()) out.push_back(std::move(f));
        i = j;
    }
    return out;
}

bool IsValidUtf8(const std::string& bytes) {
    // DecodeUtf8 moves i past each character it reads, which is what advances this loop.
    for (std::size_t i = 0; i < bytes.size();)
        if (!DecodeUtf8(bytes, i)) return false;
    return true;
}

std::string WesternToUtf8(const std::string& bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (const char ch : bytes) AppendUtf8(out, WesternCodePoint(static_cast<unsigned char>(ch)).value_or(U'?'));
    return out;
}

// A malformed sequence is one "?" for each of its bytes, as files were always written.
std::string Utf8ToWestern(const std::string& utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        // The start is kept because decoding may move i; after a failure the scan resumes one byte
        // further on, so a good character following a bad byte is still found.
        const std::size_t start = i;
        const std::optional<char32_t> c = DecodeUtf8(utf8, i);
        if (!c) {
            out += '?';
            i = start + 1;
            continue;
        }
        // A character that the Western code page lacks is written as "?" and cannot be recovered
        // on loading.
        out += static_cast<char>(WesternByte(*c).value_or('?'));
    }
    return out;
}

std::vector<std::string> SplitFileLines(const std::string& bytes) {
    // The choice is made for the whole text: a single invalid UTF-8 sequence anywhere makes all of
    // it read as Western. Plain ASCII reads the same either way.
    const std::string text = IsValidUtf8(bytes) ? bytes : WesternToUtf8(bytes);
    std::vector<std::string> lines;
    std::size_t start = 0;
    // A final line end adds no empty line, but empty lines in between are kept: "a\r\n\r\nb\r\n"
    // gives "a", "" and "b".
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(std::move(line));
        start = end + 1;
    }
    return lines;
}

std::string GraphDataFileText(const Tgraphex& graph) {
    std::string out;
    const int n = graph.NSerieAxeX();
    for (int i = 1; i <= n; ++i) {
        // A point at 1 with value 0.5 and errors of 0.1 becomes "1   0.5 @+0.1 @-0.1"; the run of
        // spaces does no harm, as SplitSpaceFields cuts at whole runs.
        out += GraphNumberText(graph.X()[static_cast<std::size_t>(i - 1)]) + "  ";
        for (int c = 1; c <= kGraphCurves; ++c) {
            if (!graph.GetEx_AxeY(c)) continue;
            const auto k = static_cast<std::size_t>(i - 1);
            out += " " + GraphNumberText(graph.Y(c)[k]);
            if (graph.HasErrorBars(c))
                out += " @+" + GraphNumberText(graph.Upper(c)[k]) + " @-" + GraphNumberText(graph.Lower(c)[k]);
        }
        out += "\r\n";
    }
    // Loading tells the titles apart by their order alone, so an empty title must still write its
    // "#" line.
    out += "#" + graph.Titre + "\r\n";
    out += "#" + graph.AxeXlabel + "\r\n";
    out += "#" + graph.AxeYlabel + "\r\n";
    int rank = 0;
    for (int c = 1; c <= kGraphCurves; ++c) {
        if (!graph.GetEx_AxeY(c)) continue;
        // The rank advances for curves without a shown name too, since they also fill a column.
        // With curves 2 and 5 present, a legend for curve 5 reads "$2@name".
        ++rank;
        if (graph.NameSerAff[c]) out += "$" + std::to_string(rank) + "@" + graph.NameSerie[c] + "\r\n";
    }
    return out;
}

bool SaveGraphDataFile(const Tgraphex& graph, const std::string& fileName, std::string& error) {
    return WriteWholeFile(fileName, Utf8ToWestern(GraphDataFileText(graph)), error);
}

bool IsSpectrometerExport(const std::string& firstLine) { return firstLine == "SpectraSuite Data File"; }

std::vector<TSpectrumPoint> ReadSpectrometerPoints(const std::vector<std::string>& lines) {
    std::vector<TSpectrumPoint> points;
    std::size_t i = 0;
    while (i < lines.size() && lines[i] != ">>>>>Begin Processed Spectral Data<<<<<") ++i;
    // Steps over the marker line itself. Without a marker i is already at the end, so the loop
    // does not run and the result is empty.
    for (++i; i < lines.size(); ++i) {
        const std::string& l = lines[i];
        const auto tab = l.find('\t');
        if (tab == std::string::npos) continue;
        const auto tab2 = l.find('\t', tab + 1);
        const auto x = ToNumber(Trim(l.substr(0, tab)));
        // The value ends at a second tab if there is one, so further columns are ignored; a line
        // whose two fields are not both numbers is passed over.
        const auto y = ToNumber(Trim(l.substr(tab + 1, tab2 == std::string::npos ? std::string::npos : tab2 - tab - 1)));
        if (x && y) points.push_back({*x, *y});
    }
    return points;
}

namespace {

TGraphLoadResult LoadSpectrum(Tgraphex& graph, const std::string& fileName, const std::vector<std::string>& lines) {
    const auto all = ReadSpectrometerPoints(lines);
    // Leaves before the graph is touched, so an export without points changes nothing.
    if (all.empty()) return TGraphLoadResult::Refused;
    // A long spectrum is thinned evenly, so it keeps its whole range.
    const auto kept = EvenlyThinnedIndices(static_cast<int>(all.size()), kThinnedPoints);
    const int n = static_cast<int>(kept.size());
    graph.SetNSerieAxeX(n);
    if (!graph.GetEx_AxeY(1)) graph.SetEx_AxeY(1, true);
    graph.Pt_linked[1] = true;
    graph.Pt_SerieY[1] = 1;
    graph.Pt_thickN[1] = 2;
    graph.Color_SerieY[1] = clGraphBlack;
    graph.Pt_Labels[1] = false;
    for (int p = 1; p <= n; ++p) {
        // Points count from 1 and the kept indices from 0, and each kept index in turn selects a
        // sample of the full spectrum.
        const auto& pt = all[static_cast<std::size_t>(kept[static_cast<std::size_t>(p - 1)])];
        graph.SetValeurSerieX(p, pt.x);
        graph.SetValeurSerieY(1, p, pt.y);
    }
    graph.AxeXlabel = "Wavelength";
    graph.AxeYlabel = "Transmission %";
    graph.Titre = "Spectrum : " + QFileInfo(QString::fromStdString(fileName)).fileName().toStdString();
    return TGraphLoadResult::Accepted;
}

// Takes the untranslated text and translates it here; a window that supplies no callback simply
// shows nothing.
void Inform(const TGraphLoadUi& ui, const char* text) {
    if (ui.Inform) ui.Inform(Tr(text));
}

void ShowPointCount(const TGraphLoadUi& ui) {
    if (ui.PointCountChanged) ui.PointCountChanged();
}

std::vector<std::string> ReadFileLines(const std::string& fileName) {
    QFile file(QString::fromStdString(fileName));
    // This exception leaves LoadGraphDataFile uncaught, because the lines are read before its try
    // block; callers have to handle it apart from the returned result.
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(Tr(QT_TRANSLATE_NOOP("TGraphexForm", "Impossible de lire le fichier ")) + fileName +
                                 " : " + file.errorString().toStdString());
    const QByteArray raw = file.readAll();
    return SplitFileLines(std::string(raw.constData(), static_cast<std::size_t>(raw.size())));
}

// The user is shown the first line and asked whether to go on; a line too
// long to show is refused first.
bool FirstLineAccepted(const std::string& first, const TGraphLoadUi& ui) {
    if (CharacterCount(first) > 1000) {
        Inform(ui, QT_TRANSLATE_NOOP("TGraphexForm", "Première ligne du fichier > 1000 caractères !"));
        return false;
    }
    const std::string question = Tr(QT_TRANSLATE_NOOP("TGraphexForm", "Contenu de la première ligne  ")) + "\"" +
                                 first + "\"" + Tr(QT_TRANSLATE_NOOP("TGraphexForm", ", continuer ?"));
    // Without an Ask callback the answer counts as no, and the file is refused.
    return ui.Ask && ui.Ask(question);
}

// The Y columns of the first line's fields (after its abscissa): a value
// each, maybe followed by "@+" alone or by "@+" and "@-". errorFields counts
// those error fields, which every data line must have as well.
std::vector<TColumn> ReadColumns(const std::vector<std::string>& fields, int& errorFields) {
    // The fields "1 0.5 @+0.1 @-0.1 2 @+0.3" give two columns, the first with error bars and two
    // error fields, the second without bars and with one, so errorFields ends at 3.
    std::vector<TColumn> columns;
    errorFields = 0;
    for (std::size_t k = 1; k < fields.size();) {
        if (ToNumber(fields[k])) {
            columns.push_back({});
            ++k;
            continue;
        }
        // Anything that is neither a number nor an upper error following a value ends the load.
        if (fields[k].find("@+") == std::string::npos || columns.empty()) throw TLoadFailure{};
        ++errorFields;
        if (k + 1 < fields.size() && fields[k + 1].find("@-") != std::string::npos) {
            ++errorFields;
            columns.back().errorBars = true;
            columns.back().errorFields = 2;
            k += 2;
        } else {
            // A lone upper error gives the curve no error bars; it is still counted so that
            // FillPoint can step over it.
            columns.back().errorFields = 1;
            k += 1;
        }
    }
    return columns;
}

// Gives each column the next free curve, reporting where it goes; created
// lists the curves taken. When the curves run out, the ones taken are freed
// again and false is returned.
bool PlaceColumns(Tgraphex& graph, std::vector<TColumn>& columns, std::vector<int>& created,
                  const TGraphLoadUi& ui) {
    if (ui.ClearReport) ui.ClearReport();
    for (std::size_t r = 0; r < columns.size(); ++r) {
        // The search restarts at 1 for each column; curves given to earlier columns are already
        // switched on and so are skipped.
        int c = 1;
        while (c <= kGraphCurves && graph.GetEx_AxeY(c)) ++c;
        if (c > kGraphCurves) {
            Inform(ui, QT_TRANSLATE_NOOP("TGraphexForm", "Plus de séries disponibles..."));
            for (const int cc : created) graph.SetEx_AxeY(cc, false);
            // Emptied so that the caller's own cleanup does not free these curves a second time.
            created.clear();
            return false;
        }
        const std::string rank = std::to_string(r + 1);
        if (ui.Report)
            ui.Report(Tr(QT_TRANSLATE_NOOP("TGraphexForm", "Alloue colonne du fichier #")) + rank +
                      Tr(QT_TRANSLATE_NOOP("TGraphexForm", " à la série libre #")) + std::to_string(c));
        columns[r].curve = c;
        graph.SetEx_AxeY(c, true);
        created.push_back(c);
        graph.Pt_SerieY[c] = static_cast<std::uint8_t>(std::min<std::size_t>(r + 1, 255));
        graph.Pt_Size[c] = 3;
        graph.Color_SerieY[c] = clGraphBlack;
        graph.SetIncertainty(c, columns[r].errorBars);
        if (columns[r].errorBars && ui.Report)
            ui.Report(Tr(QT_TRANSLATE_NOOP("TGraphexForm", "Incertitudes présentées à la colonne : ")) + rank);
    }
    return true;
}

// Fills point p of every column from the fields of one data line.
void FillPoint(Tgraphex& graph, const std::vector<TColumn>& columns, const std::vector<std::string>& f, int p) {
    // Field 0 is the abscissa, so values start at 1. A line with too few fields makes at() throw
    // std::out_of_range, which LoadGraphDataFile treats as a failed load.
    std::size_t k = 1;
    for (const TColumn& col : columns) {
        const auto y = ToNumber(f.at(k));
        if (!y) throw TLoadFailure{};
        graph.SetValeurSerieY(col.curve, p, *y);
        if (col.errorBars) {
            const auto up = ErrorLength(f.at(k + 1));
            const auto low = ErrorLength(f.at(k + 2));
            if (!up || !low) throw TLoadFailure{};
            graph.SetValeurSerieIncertaintyP(col.curve, p, *up);
            graph.SetValeurSerieIncertaintyM(col.curve, p, *low);
        }
        // Steps over the value and its error fields: columns with 2 and 1 error fields have their
        // values at 1 and 4, and k ends at 6, the number of fields.
        k += 1 + static_cast<std::size_t>(col.errorFields);
    }
}

// "$rank@name": the name of the rank-th column's curve (a rank outside the
// columns is passed over).
void ReadLegendLine(Tgraphex& graph, const std::string& line, const std::vector<TColumn>& columns) {
    const auto at = line.find('@');
    if (at == std::string::npos) throw TLoadFailure{};
    // For "$2@Temp" the rank text is "2" and the name "Temp". The first "@" is the separator, so a
    // name may contain others.
    const std::string number = Trim(line.substr(1, at - 1));
    const auto rank = ParsePlainInt(number);
    // Ranks written like "1.0" or "1e0" are rejected, whatever ParsePlainInt makes of them.
    if (!rank || number.find_first_of(".eE") != std::string::npos) throw TLoadFailure{};
    if (*rank >= 1 && *rank <= static_cast<int>(columns.size())) {
        const int c = columns[static_cast<std::size_t>(*rank - 1)].curve;
        graph.NameSerie[c] = line.substr(at + 1);
        graph.NameSerAff[c] = true;
    }
}

// The lines after the first: comments ('/'), the three titles ('#': the
// graph's, then the X and Y axes'), legends ('$') and the data lines, each on
// the graph's own abscissa. Returns how many data lines the file holds, the
// first line included.
int ReadFollowingLines(Tgraphex& graph, const std::vector<std::string>& lines, const std::vector<TColumn>& columns,
                       int errorFields, const TGraphLoadUi& ui) {
    // Starts at 1 because the caller has already filled point 1 from the first line.
    int dataLines = 1;
    int titles = 0;
    for (std::size_t li = 1; li < lines.size(); ++li) {
        const std::string line = Trim(lines[li]);
        if (line.empty() || line[0] == '/') continue;
        if (line[0] == '#') {
            // From the fourth "#" line on, the text is ignored like a comment.
            if (titles < 3) {
                const std::string text = line.substr(1);
                if (titles == 0) graph.Titre = text;
                else if (titles == 1) graph.AxeXlabel = text;
                else graph.AxeYlabel = text;
                if (ui.TitleRead) ui.TitleRead(titles, text);
                ++titles;
            }
            continue;
        }
        if (line[0] == '$') {
            ReadLegendLine(graph, line, columns);
            continue;
        }
        // Numbers data lines only, so comments, titles and legends between them do not shift the
        // points.
        const int p = ++dataLines;
        const auto f = SplitSpaceFields(line);
        const auto x = ToNumber(f.at(0));
        // The range check must come before the abscissa is looked up and the point filled, as a
        // file may hold more data lines than the graph has points.
        if (!x || p > graph.NSerieAxeX()) throw TLoadFailure{};
        if (!SameAbscissa(*x, graph.GetValeurSerieX(p))) {
            Inform(ui, QT_TRANSLATE_NOOP("TGraphexForm", "Le premier chiffre des abscisses ne correspond pas !"));
            throw TLoadFailure{};
        }
        // With two columns and 3 error fields, a line needs 6 fields: 6 - 3 equals the two values
        // plus the abscissa.
        if (static_cast<int>(f.size()) - errorFields != static_cast<int>(columns.size()) + 1) {
            Inform(ui, QT_TRANSLATE_NOOP("TGraphexForm",
                                         "Cette ligne n'a pas le nombre de colonnes de la première ligne  "));
            throw TLoadFailure{};
        }
        FillPoint(graph, columns, f, p);
    }
    return dataLines;
}

}  // namespace

TGraphLoadResult LoadGraphDataFile(Tgraphex& graph, const std::string& fileName, bool /*mustCareOfPreviousX*/,
                                   const TGraphLoadUi& ui) {
    const auto lines = ReadFileLines(fileName);
    // An empty file is treated as an empty first line: the user is still asked, and the field
    // count below then stops the load.
    const std::string first = lines.empty() ? std::string() : lines.front();
    if (IsSpectrometerExport(first)) return LoadSpectrum(graph, fileName, lines);
    if (!FirstLineAccepted(first, ui)) return TGraphLoadResult::Refused;

    const auto fields = SplitSpaceFields(first);
    if (fields.size() < 2) {
        Inform(ui, QT_TRANSLATE_NOOP("TGraphexForm", "Besoin d'au moins 2 séries !!"));
        ShowPointCount(ui);
        return TGraphLoadResult::Accepted;
    }

    // Declared outside the try block so that the cleanup after it can see which curves were taken.
    std::vector<int> created;
    try {
        const auto x1 = ToNumber(fields[0]);
        if (!x1 || graph.NSerieAxeX() < 1) throw TLoadFailure{};
        // A mismatch here is found before any curve is created, so there is nothing to undo; on a
        // later line it fails the load instead.
        if (!SameAbscissa(*x1, graph.GetValeurSerieX(1))) {
            Inform(ui, QT_TRANSLATE_NOOP("TGraphexForm", "Le premier chiffre des abscisses ne correspond pas !"));
            ShowPointCount(ui);
            return TGraphLoadResult::Accepted;
        }
        int errorFields = 0;
        std::vector<TColumn> columns = ReadColumns(fields, errorFields);
        // Stays at 1 when the curves run out, so for a graph with more than one point the count
        // check below fails the load.
        int dataLines = 1;
        if (PlaceColumns(graph, columns, created, ui)) {
            FillPoint(graph, columns, fields, 1);
            dataLines = ReadFollowingLines(graph, lines, columns, errorFields, ui);
        }
        // Catches files with too few data lines; surplus ones have already failed in
        // ReadFollowingLines.
        if (dataLines != graph.NSerieAxeX()) {
            Inform(ui, QT_TRANSLATE_NOOP("TGraphexForm", "Nombre de points ne correspondent pas !"));
            throw TLoadFailure{};
        }
        ShowPointCount(ui);
        return TGraphLoadResult::Accepted;
    } catch (const TLoadFailure&) {
    } catch (const std::out_of_range&) {
    } catch (const EgraphexError&) {
    }
    // All three kinds of exception arrive here: a failure thrown by the helpers, a field missing
    // from a line, and an error raised by the graph. Freeing the created curves takes the
    // half-filled columns out again.
    for (const int c : created) graph.SetEx_AxeY(c, false);
    Inform(ui, QT_TRANSLATE_NOOP("TGraphexForm", "Une erreur est survenue pendant le chargement du fichier texte"));
    return TGraphLoadResult::Failed;
}

}  // namespace zarvik
