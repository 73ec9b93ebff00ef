/*
 * Loads satellite element files for the selector. LoadCustomElementFile chooses by extension: XML
 * goes through ReadProgrammingPeriods, other files through the TLE text reader. The XML reader
 * first turns the document into a tree of Node objects, then walks that tree, so a parse error is
 * found before a value is used. Errors travel as exceptions and end in LoadCustomElementFile,
 * which turns those derived from std::exception into ErrorText.
 */
#include "moving_targets/qt/programming_periods_xml.h"

#include <QFile>
#include <QXmlStreamReader>

#include <initializer_list>
#include <memory>
#include <stdexcept>
#include <vector>

#include "platform/ui_text.h"

namespace zarvik {

namespace {

// reason: marked in kSatelliteFileTexts, its places taking the names given.
[[noreturn]] void LoadError(const char* reason, std::initializer_list<std::string> names = {}) {
    // Formatted once, then both languages get the same untranslated prefix.
    const platform::TToldText told = platform::toldFormat(kSatelliteFileTexts, reason, names);
    throw platform::ETold({"XML Load error:" + told.French, "XML Load error:" + told.Shown});
}

// Qt's own account of a file or document it could not read.
[[noreturn]] void LoadError(const QString& reason) { throw std::runtime_error("XML Load error:" + reason.toStdString()); }

// The elements of the document, kept as a small tree.
struct Node {
    // The local name: QXmlStreamReader::name() leaves out a namespace prefix.
    QString name;
    QString text;  // all text inside the element, descendants included
    // Children in document order, owned here; the raw pointers given out by All and Last live only
    // as long as the tree.
    std::vector<std::unique_ptr<Node>> children;

    // Looks at direct children only, with an exact, case-sensitive match; the result keeps
    // document order, which Last relies on.
    std::vector<const Node*> All(const QString& childName) const {
        std::vector<const Node*> found;
        for (const auto& c : children)
            if (c->name == childName) found.push_back(c.get());
        return found;
    }
    const Node* Last(const QString& childName) const {
        const auto all = All(childName);
        return all.empty() ? nullptr : all.back();
    }
    // The error names both the element sought and its parent. It is thrown directly, not through
    // LoadError, so its text has no "XML Load error:" prefix.
    const Node& Required(const QString& childName) const {
        const Node* n = Last(childName);
        if (!n)
            throw platform::ETold(platform::toldFormat(
                kSatelliteFileTexts, QT_TRANSLATE_NOOP("zarvik::SatelliteFiles", "élément %1 absent de %2"),
                {childName.toStdString(), name.toStdString()}));
        return *n;
    }
};

// Reads the element the reader has just entered, with everything inside it.
std::unique_ptr<Node> ReadElement(QXmlStreamReader& xml) {
    // Each nested call consumes its own end tag, so the first EndElement this loop meets closes
    // this node.
    auto node = std::make_unique<Node>();
    node->name = xml.name().toString();
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
            case QXmlStreamReader::StartElement: {
                auto child = ReadElement(xml);
                // Keeps text in reading order: for <A>x<B>y</B>z</A>, B holds "y" and A holds
                // "xyz".
                node->text += child->text;
                node->children.push_back(std::move(child));
                break;
            }
            case QXmlStreamReader::Characters: node->text += xml.text(); break;
            // The five predefined entities arrive as Characters; only a reference the reader left
            // unresolved comes here. LoadError does not return, so control never falls into the
            // next case.
            case QXmlStreamReader::EntityReference:
                LoadError(QT_TRANSLATE_NOOP("zarvik::SatelliteFiles", "entité non prise en charge : %1"),
                          {xml.name().toString().toStdString()});
            case QXmlStreamReader::DTD:
                LoadError(QT_TRANSLATE_NOOP("zarvik::SatelliteFiles", "déclaration de type de document refusée"));
            case QXmlStreamReader::EndElement: return node;
            default: break;
        }
    }
    // Reached when the reader stopped before the end tag. The node is then incomplete, and
    // ReadProgrammingPeriods rejects it through hasError().
    return node;
}

}  // namespace

// Parses to the end of the file before extracting anything, so trailing malformed content also
// refuses the file.
TProgrammingPeriods ReadProgrammingPeriods(const std::string& path) {
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly)) LoadError(file.errorString());
    QXmlStreamReader xml(&file);
    std::unique_ptr<Node> root;
    while (!xml.atEnd()) {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::DTD) LoadError(QT_TRANSLATE_NOOP("zarvik::SatelliteFiles", "déclaration de type de document refusée"));
        if (token == QXmlStreamReader::StartElement) {
            if (root) LoadError(QT_TRANSLATE_NOOP("zarvik::SatelliteFiles", "plusieurs éléments racine"));
            root = ReadElement(xml);
        }
    }
    // Tested before root, because a parse error also ends the loop and may leave no tree or a cut
    // one; the parser's reason is then the one reported.
    if (xml.hasError()) LoadError(xml.errorString());
    if (!root) LoadError(QT_TRANSLATE_NOOP("zarvik::SatelliteFiles", "document vide"));
    if (root->name != QLatin1String("QXW_PROGRAMMING_PERIODS"))
        LoadError(QT_TRANSLATE_NOOP("zarvik::SatelliteFiles", "élément racine inattendu : %1"), {root->name.toStdString()});

    TProgrammingPeriods result;
    // The last HEADER gives the name, yet an earlier one without SATELLITE still throws. Names are
    // read before DATA because each period receives the name, wherever HEADER stands in the file.
    for (const Node* header : root->All("HEADER"))
        result.SatelliteName = header->Required("SATELLITE").text.trimmed().toStdString();
    // Each DATA is decoded in full, so a bad period in an earlier one still refuses the file.
    for (const Node* data : root->All("DATA")) {
        TATLE_t periods;
        for (const Node* period : data->All("PERIOD")) {
            const Node& dates = period->Required("DATES");
            const TDateTime start = ParseXmlDate(dates.Required("START").text.trimmed().toStdString());
            const TDateTime end = ParseXmlDate(dates.Required("END").text.trimmed().toStdString());
            const Node& tle = period->Required("TLE");
            periods.push_back(MakeProgrammingPeriod(result.SatelliteName, start, end,
                                                    tle.Required("LINE1").text.trimmed().toStdString(),
                                                    tle.Required("LINE2").text.trimmed().toStdString()));
        }
        // Replaces, does not append: a DATA with three periods followed by one with two leaves
        // two.
        result.Periods = std::move(periods);
    }
    return result;
}

}  // namespace zarvik

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "foundations/settings/friendly_texts.h"
#include "platform/ui_text.h"

namespace zarvik {

// Every field is filled inside the try block, so a result is either complete, empty, or an error
// text alone.
TCustomElementFile LoadCustomElementFile(const std::string& path, TDateTime now) {
    TCustomElementFile result;
    const std::filesystem::path file(path);
    const std::string name = file.filename().string();
    std::string extension = file.extension().string();
    // The cast to unsigned char matters: toupper is undefined for negative char values, which
    // accented bytes can be.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    try {
        if (extension == ".XML") {
            const TProgrammingPeriods periods = ReadProgrammingPeriods(path);
            // Returns the untouched default, so Loaded is false and ErrorText is empty. It also
            // guarantees at least one period for the choice below.
            if (periods.Periods.empty()) return result;
            const TPeriodChoice choice = ChooseProgrammingPeriod(periods.Periods, now, path);
            // Refers into the local periods list; the assignment to Elements copies it before that
            // list goes.
            const TElemSat& chosen = periods.Periods[choice.Index].ElemSat;
            result.InfoText = choice.Text;
            result.OutNameSat = periods.SatelliteName;
            result.SelectedText =
                platform::uiFormat(kSatelliteFileTexts, QT_TRANSLATE_NOOP("zarvik::SatelliteFiles", "%1  Date TLE ->%2"),
                                   {periods.SatelliteName, FriendlyDateTimeText(chosen.DateTLE)});
            result.Elements = chosen;
        } else {
            result.Elements = ReadTleTextFile(path, now);
            result.OutNameSat = result.Elements.NameSat.str();
            result.SelectedText = result.OutNameSat;
        }
        result.Loaded = true;
        result.FileLabel = platform::uiFormat(kSatelliteFileTexts, QT_TRANSLATE_NOOP("zarvik::SatelliteFiles", "Fichier : %1"), {name});
    } catch (const std::exception& e) {
        // Drops fields filled before the exception, so Loaded is false and the previous selection
        // stays.
        result = TCustomElementFile{};
        result.ErrorText = CustomFileErrorText(name, platform::shownError(e));
    }
    return result;
}

}  // namespace zarvik
