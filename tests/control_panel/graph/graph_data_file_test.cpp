// The graph's data text files: the saved text, loading it back as new
// curves, refused files that add nothing, the code page and spectrometer
// exports.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cmath>

#include "control_panel/graph/graph_data_file.h"
#include "platform/user_prompt.h"

namespace zarvik {
namespace {

// Three points, curves 1 and 3, curve 3 with error bars, legend on curve 1.
void FillExample(Tgraphex& g) {
    // Curve 2 stays absent on purpose: curve 3 is then the second column of the file, so curve
    // number and column rank differ.
    for (int p = 1; p <= 3; ++p) {
        g.SetValeurSerieX(p, p * 0.5);
        g.SetValeurSerieY(1, p, p * 10.0);
        g.SetValeurSerieY(3, p, -1.5e-7 * p);
    }
    // The curve must exist before its error bars are switched on, since the call does nothing for
    // an absent curve. The lengths below need the arrays this creates.
    g.SetIncertainty(3, true);
    for (int p = 1; p <= 3; ++p) {
        g.SetValeurSerieIncertaintyP(3, p, 0.25);
        g.SetValeurSerieIncertaintyM(3, p, 1e15);
    }
    g.NameSerie[1] = "Vitesse";
    g.NameSerAff[1] = true;
    // The name is set but its NameSerAff flag is not, so no legend line for curve 3 may appear in
    // the saved text.
    g.NameSerie[3] = "Hidden";
    g.Titre = "T";
    g.AxeXlabel = "X";
    g.AxeYlabel = "Y";
}

// Plays the user during a load: it answers the question with a preset value and keeps what it is
// asked and told. The callbacks capture this, so a Recorder has to stay in place and outlive the
// Ui() result it hands out.
struct Recorder {
    std::vector<std::string> asked, informed, report;
    bool answer = true;
    TGraphLoadUi Ui() {
        TGraphLoadUi ui;
        ui.Ask = [this](const std::string& q) {
            asked.push_back(q);
            return answer;
        };
        ui.Inform = [this](const std::string& t) { informed.push_back(t); };
        // Clearing empties the list, so report holds only the lines that came after the last
        // clear.
        ui.ClearReport = [this] { report.clear(); };
        ui.Report = [this](const std::string& t) { report.push_back(t); };
        return ui;
    }
};

class GraphDataFileTest : public ::testing::Test {
protected:
    // Writes the bytes unchanged, without text mode, so that line ends and code page bytes reach
    // the disk as the test spells them. The file closes when f goes out of scope, before the
    // caller loads the returned path.
    std::string Write(const std::string& name, const std::string& bytes) {
        const QString path = QDir(dir.path()).filePath(QString::fromStdString(name));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes.data(), static_cast<qint64>(bytes.size()));
        return path.toStdString();
    }
    // Returns the raw bytes without any decoding, which lets a test look at the code page on disk.
    std::string Read(const std::string& path) {
        QFile f(QString::fromStdString(path));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray b = f.readAll();
        return std::string(b.constData(), static_cast<std::size_t>(b.size()));
    }
    int CurveCount(const Tgraphex& g) {
        int n = 0;
        // Curves are numbered from 1 to kGraphCurves inclusive, and a present curve adds 1 to the
        // sum.
        for (int c = 1; c <= kGraphCurves; ++c) n += g.GetEx_AxeY(c);
        return n;
    }
    // A new folder for every test of the fixture, deleted with it, so files cannot leak from one
    // test to the next.
    QTemporaryDir dir;
};

TEST(GraphNumberText, ShortestGeneralForm) {
    // At most 15 significant digits are written, so 1/3 ends after fifteen threes, and large or
    // small values take an exponent without plus sign or padding zeros.
    const std::pair<double, const char*> cases[] = {{1.5e-7, "1.5E-7"}, {1e15, "1E15"}, {0.25, "0.25"},
                                                    {-3, "-3"},         {0, "0"},         {123456.5, "123456.5"},
                                                    {1.0 / 3, "0.333333333333333"}};
    for (const auto& [v, text] : cases) EXPECT_EQ(GraphNumberText(v), text) << v;
}

TEST(EvenlyThinned, KeepsFirstAndLastAndSpreadsEvenly) {
    // Fewer points than the limit are all kept, as indices that count from 0.
    EXPECT_EQ(EvenlyThinnedIndices(3, 1400), (std::vector<int>{0, 1, 2}));
    const auto k = EvenlyThinnedIndices(5000, 1400);
    ASSERT_EQ(k.size(), 1400u);
    EXPECT_EQ(k.front(), 0);
    EXPECT_EQ(k.back(), 4999);
    // Indices must rise strictly, so no point is taken twice. The mean step is 4999 / 1399, about
    // 3.57, which is why no gap may exceed 4.
    for (std::size_t i = 1; i < k.size(); ++i) {
        EXPECT_GT(k[i], k[i - 1]);
        EXPECT_LE(k[i] - k[i - 1], 4);
    }
}

TEST_F(GraphDataFileTest, SavedTextOfTheExample) {
    Tgraphex g;
    FillExample(g);
    // A row is the abscissa, three spaces, then the columns. The two error lengths follow their
    // curve's value, marked @+ and @-. After the rows come title, X label and Y label in that
    // order, then the legends.
    EXPECT_EQ(GraphDataFileText(g),
              "0.5   10 -1.5E-7 @+0.25 @-1E15\r\n"
              "1   20 -3E-7 @+0.25 @-1E15\r\n"
              "1.5   30 -4.5E-7 @+0.25 @-1E15\r\n"
              "#T\r\n#X\r\n#Y\r\n"
              "$1@Vitesse\r\n");
}

TEST_F(GraphDataFileTest, LegendsCarryTheColumnRank) {
    Tgraphex g;
    // Curves 2 and 5 are the only ones present, so they become columns 1 and 2.
    g.SetValeurSerieX(1, 1);
    g.SetValeurSerieY(2, 1, 5);
    g.SetValeurSerieY(5, 1, 6);
    g.NameSerie[5] = "Cinq";
    g.NameSerAff[5] = true;
    // Curve 5 is the second column of the file.
    EXPECT_NE(GraphDataFileText(g).find("$2@Cinq\r\n"), std::string::npos);
}

TEST_F(GraphDataFileTest, ExampleRoundTripsIntoTwoNewCurves) {
    Tgraphex g;
    FillExample(g);
    const std::string path = QDir(dir.path()).filePath("example.txt").toStdString();
    std::string error;
    ASSERT_TRUE(SaveGraphDataFile(g, path, error)) << error;

    Recorder r;
    // Loads into the same graph, whose point count and abscissas therefore match the file. Curves
    // 1 and 3 are taken, so the two columns go to the free curves 2 and 4.
    ASSERT_EQ(LoadGraphDataFile(g, path, true, r.Ui()), TGraphLoadResult::Accepted);
    ASSERT_EQ(r.asked.size(), 1u);
    EXPECT_EQ(r.asked[0], "Contenu de la première ligne  \"0.5   10 -1.5E-7 @+0.25 @-1E15\", continuer ?");
    EXPECT_TRUE(r.informed.empty());
    // The error bars are reported against the file's column, 2, not against curve 4 which receives
    // them.
    EXPECT_EQ(r.report, (std::vector<std::string>{"Alloue colonne du fichier #1 à la série libre #2",
                                                  "Alloue colonne du fichier #2 à la série libre #4",
                                                  "Incertitudes présentées à la colonne : 2"}));
    ASSERT_TRUE(g.GetEx_AxeY(2));
    ASSERT_TRUE(g.GetEx_AxeY(4));
    EXPECT_FALSE(g.GetIncertainty(2));
    EXPECT_TRUE(g.GetIncertainty(4));
    // The point symbol follows the column rank here, 1 and 2, rather than the curve numbers 2 and
    // 4.
    EXPECT_EQ(g.Pt_SerieY[2], 1);
    EXPECT_EQ(g.Pt_SerieY[4], 2);
    EXPECT_EQ(g.Pt_Size[2], 3);
    EXPECT_EQ(g.Pt_Size[4], 3);
    for (int p = 1; p <= 3; ++p) {
        // Compared exactly, without tolerance: the numbers written as text must come back as the
        // same doubles.
        EXPECT_EQ(g.GetValeurSerieY(2, p), g.GetValeurSerieY(1, p));
        EXPECT_EQ(g.GetValeurSerieY(4, p), g.GetValeurSerieY(3, p));
        EXPECT_EQ(g.GetValeurSerieIncertaintyP(4, p), 0.25);
        EXPECT_EQ(g.GetValeurSerieIncertaintyM(4, p), 1e15);
    }
    // The legend "$1" names column 1 and so lands on curve 2. Column 2 had no legend line, so
    // curve 4 gets no visible name.
    EXPECT_EQ(g.NameSerie[2], "Vitesse");
    EXPECT_TRUE(g.NameSerAff[2]);
    EXPECT_FALSE(g.NameSerAff[4]);
}

// Files refused after the first line add no curve at all.
TEST_F(GraphDataFileTest, RefusedFilesAddNothing) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> informed;
    };
    // This general text closes every refusal in the table. Where a more specific reason is known,
    // it comes just before it.
    const std::string failure = "Une erreur est survenue pendant le chargement du fichier texte";
    const Case cases[] = {
        {"one line short", "1 5\r\n2 6\r\n", {"Nombre de points ne correspondent pas !", failure}},
        {"text first line", "Temps Valeur\r\n1 5\r\n2 6\r\n3 7\r\n", {failure}},
        {"later wrong abscissa", "1 5\r\n2.5 6\r\n3 7\r\n",
         {"Le premier chiffre des abscisses ne correspond pas !", failure}},
        {"wrong column count", "1 5 6\r\n2 6\r\n3 7 8\r\n",
         {"Cette ligne n'a pas le nombre de colonnes de la première ligne  ", failure}},
        {"value that does not convert", "1 5\r\n2 x\r\n3 7\r\n", {failure}},
        {"legend without a number", "1 5\r\n2 6\r\n3 7\r\n$a@Nom\r\n", {failure}},
        {"one line too many", "1 5\r\n2 6\r\n3 7\r\n4 8\r\n", {failure}},
    };
    for (const Case& c : cases) {
        Tgraphex g;
        // Three points at abscissas 1, 2 and 3, which the files must match. "2.5 6" fails on its
        // abscissa, and files with two or four rows fail on the count.
        for (int p = 1; p <= 3; ++p) g.SetValeurSerieX(p, p);
        // Creates curve 1, so the expected count of 1 shows both that the existing curve survives
        // and that no half-loaded curve is left behind.
        g.SetValeurSerieY(1, 1, 0);
        Recorder r;
        EXPECT_EQ(LoadGraphDataFile(g, Write("f.txt", c.text), true, r.Ui()), TGraphLoadResult::Failed) << c.name;
        EXPECT_EQ(r.informed, c.informed) << c.name;
        EXPECT_EQ(CurveCount(g), 1) << c.name;
    }
}

TEST_F(GraphDataFileTest, FirstLineChecksEndTheLoadEarly) {
    Tgraphex g;
    // Two abscissas and no curve, so a count of 0 at the end proves that none of the four loads
    // added one.
    for (int p = 1; p <= 2; ++p) g.SetValeurSerieX(p, p);
    {
        Recorder r;
        // The user says no at the question about the first line, which gives Refused instead of
        // Failed.
        r.answer = false;
        EXPECT_EQ(LoadGraphDataFile(g, Write("a.txt", "1 5\r\n2 6\r\n"), true, r.Ui()), TGraphLoadResult::Refused);
    }
    {
        Recorder r;
        // 1001 characters, one more than the limit. The length is checked before the question, so
        // nothing has been asked.
        EXPECT_EQ(LoadGraphDataFile(g, Write("b.txt", std::string(1001, '1') + "\r\n"), true, r.Ui()),
                  TGraphLoadResult::Refused);
        EXPECT_EQ(r.informed, (std::vector<std::string>{"Première ligne du fichier > 1000 caractères !"}));
        EXPECT_TRUE(r.asked.empty());
    }
    {
        Recorder r;
        // A lone column holds only abscissas. The load informs the user and still returns
        // Accepted, so that result alone does not mean a curve was added.
        EXPECT_EQ(LoadGraphDataFile(g, Write("c.txt", "1\r\n2\r\n"), true, r.Ui()), TGraphLoadResult::Accepted);
        EXPECT_EQ(r.informed, (std::vector<std::string>{"Besoin d'au moins 2 séries !!"}));
    }
    {
        Recorder r;
        // A wrong abscissa in the first row is treated differently from one in a later row: it
        // gives Accepted with one message, not Failed with two.
        EXPECT_EQ(LoadGraphDataFile(g, Write("d.txt", "7 5\r\n2 6\r\n"), true, r.Ui()), TGraphLoadResult::Accepted);
        EXPECT_EQ(r.informed, (std::vector<std::string>{"Le premier chiffre des abscisses ne correspond pas !"}));
    }
    EXPECT_EQ(CurveCount(g), 0);
}

TEST_F(GraphDataFileTest, CommentsTitlesAndNoFreeCurve) {
    Tgraphex g;
    for (int p = 1; p <= 2; ++p) g.SetValeurSerieX(p, p);
    Recorder r;
    // Lines starting with "/" are skipped, and "#" lines may stand between the rows. They fill
    // title, X label and Y label by order of appearance, and the fourth is ignored.
    ASSERT_EQ(LoadGraphDataFile(g, Write("t.txt", "1 5\r\n/ comment\r\n#G\r\n2 6\r\n#Xt\r\n#Yt\r\n#fourth\r\n"),
                                true, r.Ui()),
              TGraphLoadResult::Accepted);
    EXPECT_EQ(g.Titre, "G");
    EXPECT_EQ(g.AxeXlabel, "Xt");
    EXPECT_EQ(g.AxeYlabel, "Yt");
    EXPECT_EQ(g.GetValeurSerieY(1, 2), 6);

    // Every curve taken: the columns cannot be placed and the load fails.
    for (int c = 2; c <= kGraphCurves; ++c) g.SetEx_AxeY(c, true);
    Recorder full;
    EXPECT_EQ(LoadGraphDataFile(g, Write("u.txt", "1 5 6\r\n2 6 7\r\n"), true, full.Ui()), TGraphLoadResult::Failed);
    // Only the first message is compared, which leaves room for others after it.
    EXPECT_EQ(full.informed.front(), "Plus de séries disponibles...");
}

TEST_F(GraphDataFileTest, WesternCodePageOnDiskAndReadBack) {
    Tgraphex g;
    g.SetValeurSerieX(1, 1);
    g.SetValeurSerieY(1, 1, 2);
    g.Titre = "Élévation €";
    const std::string path = QDir(dir.path()).filePath("w.txt").toStdString();
    std::string error;
    ASSERT_TRUE(SaveGraphDataFile(g, path, error));
    const std::string bytes = Read(path);
    // In the Western code page É is the single byte C9, é is E9 and the euro sign is 80.
    EXPECT_NE(bytes.find("#\xC9l\xE9vation \x80\r\n"), std::string::npos);
    EXPECT_EQ(SplitFileLines(bytes)[1], "#Élévation €");
    // UTF-8 text is taken as it is.
    EXPECT_EQ(SplitFileLines("#Élévation\n")[0], "#Élévation");
    // A folder that does not exist: nothing written, a reason given.
    EXPECT_FALSE(SaveGraphDataFile(g, dir.path().toStdString() + "/none/x.txt", error));
    EXPECT_FALSE(error.empty());
}

// Bad bytes: the writer puts one "?" for each byte of a malformed sequence,
// and a file that is not valid UTF-8 is read whole in the Western code page,
// so the graph files stored so far read as they always did.
TEST(GraphDataFileText, MalformedBytesKeepTheirFormerReading) {
    // Used by both tables. In the first, utf8 is the text to write and western the bytes expected.
    // In the second, utf8 holds raw file bytes and western the UTF-8 text they should be read as.
    struct Case {
        const char* name;
        std::string utf8, western;
    };
    const Case written[] = {
        {"overlong line feed", "a\xC0\x8A" "b", "a??b"},
        {"surrogate", "a\xED\xA0\x80" "b", "a???b"},
        {"past U+10FFFF", "a\xF4\x90\x80\x80" "b", "a????b"},
        {"cut short by a plain byte", "a\xE2\x82(", "a?" "?("},
        {"cut short at the end", "a\xC3", "a?"},
        {"stray continuation byte", "a\x80" "b", "a?b"},
        {"lead byte past F7", "a\xF8" "b", "a?b"},
        {"outside the code page", "a\xE2\x9C\x93" "b", "a?b"},
        {"in the code page", "\xC5\x92\xE2\x80\x94\xC3\xBF", "\x8C\x97\xFF"},
    };
    for (const Case& c : written) EXPECT_EQ(Utf8ToWestern(c.utf8), c.western) << c.name;

    // One bad byte switches the whole file to the Western page: in the last case C3 A9 would be
    // "é" in UTF-8 but reads as "Ã©" because of the FF after it. Bytes the page leaves unused
    // become "?".
    const Case read[] = {
        {"Western bytes", "#\xC9l\xE9vation \x80", "#Élévation €"},
        {"an overlong form is two Western letters", "#\xC0\x8A", "#ÀŠ"},
        {"unused bytes of the page", "#\x81\x8D\x8F\x90\x9D", "#?????"},
        {"valid UTF-8 beside a bad byte", "#\xC3\xA9\xFF", "#Ã©ÿ"},
    };
    for (const Case& c : read) {
        EXPECT_FALSE(IsValidUtf8(c.utf8)) << c.name;
        EXPECT_EQ(SplitFileLines(c.utf8 + "\r\n1 2\r\n")[0], c.western) << c.name;
    }
}

TEST_F(GraphDataFileTest, SpectrometerExport) {
    std::string text = "SpectraSuite Data File\r\nDate: x\r\n>>>>>Begin Processed Spectral Data<<<<<\r\n";
    // 5000 rows from 300.5 to 5299.5, far more than the graph stores, with values that repeat from
    // 0 to 99.
    for (int i = 0; i < 5000; ++i) text += std::to_string(300 + i) + ".5\t" + std::to_string(i % 100) + "\r\n";
    text += ">>>>>End Processed Spectral Data<<<<<\r\n";
    Tgraphex g;
    Recorder r;
    ASSERT_EQ(LoadGraphDataFile(g, Write("spectrum.txt", text), true, r.Ui()), TGraphLoadResult::Accepted);
    // An export is recognised by its header and loads without the question about the first line.
    EXPECT_TRUE(r.asked.empty());
    // Thinned to 1400 points with both ends kept, so the last point is row 4999 with the value
    // 4999 % 100 = 99.
    ASSERT_EQ(g.NSerieAxeX(), 1400);
    EXPECT_EQ(g.GetValeurSerieX(1), 300.5);
    EXPECT_EQ(g.GetValeurSerieX(1400), 5299.5);
    EXPECT_EQ(g.GetValeurSerieY(1, 1400), 99);
    // The curve arrives joined by a line, and the titles are set by the loader, the main one from
    // the file name without its folder.
    EXPECT_TRUE(g.Pt_linked[1]);
    EXPECT_EQ(g.Pt_SerieY[1], 1);
    EXPECT_EQ(g.Pt_thickN[1], 2);
    EXPECT_EQ(g.Titre, "Spectrum : spectrum.txt");
    EXPECT_EQ(g.AxeXlabel, "Wavelength");
    EXPECT_EQ(g.AxeYlabel, "Transmission %");

    // Commas as decimal separators give no point and change nothing.
    Tgraphex h;
    // One existing point, so the checks below would notice if the refused file had cleared or
    // replaced the axis.
    h.SetValeurSerieX(1, 7);
    EXPECT_EQ(LoadGraphDataFile(h,
                                Write("comma.txt", "SpectraSuite Data File\r\n>>>>>Begin Processed Spectral Data<<<<<\r\n"
                                                   "300,5\t1,5\r\n"),
                                true, r.Ui()),
              TGraphLoadResult::Refused);
    EXPECT_EQ(h.NSerieAxeX(), 1);
    EXPECT_FALSE(h.GetEx_AxeY(1));
}

}  // namespace
}  // namespace zarvik
