#pragma once
// Finds French texts in a window shown in English: any shown caption that is
// one of the English module's French sources (with an English text of its
// own), or that carries letters no English text of the program uses. Used by
// the tests and by the screenshot program (which lists what it finds).
#include <QAbstractButton>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QRegularExpression>
#include <QSet>
#include <QTabWidget>
#include <QTreeWidget>
#include <QXmlStreamReader>

#include <string>
#include <vector>

namespace zarvik::testing {

// The French sources of the module whose English differs, but for those
// that are also the English of another text (the compass point "NO" is the
// English of "NON").
inline QSet<QString> FrenchSources(const QString& tsFile) {
    QFile f(tsFile);
    QSet<QString> out, english;
    if (!f.open(QIODevice::ReadOnly)) return out;
    QXmlStreamReader xml(&f);
    QString source;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement) continue;
        if (xml.name() == QLatin1String("source")) source = xml.readElementText();
        if (xml.name() == QLatin1String("translation")) {
            const QString translation = xml.readElementText();
            english.insert(translation);
            if (!source.trimmed().isEmpty() && translation != source) out.insert(source);
        }
    }
    return out - english;
}

// Every text the window shows: its title, captions of labels, buttons and
// groups, tab titles, list choices and table cells.
inline QStringList ShownTexts(QWidget* window) {
    QStringList out{window->windowTitle()};
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(window)) continue;
        if (auto* l = qobject_cast<QLabel*>(w)) out << l->text();
        if (auto* b = qobject_cast<QAbstractButton*>(w)) out << b->text();
        if (auto* g = qobject_cast<QGroupBox*>(w)) out << g->title();
        if (auto* t = qobject_cast<QTabWidget*>(w))
            for (int i = 0; i < t->count(); ++i) out << t->tabText(i);
        if (auto* c = qobject_cast<QComboBox*>(w))
            for (int i = 0; i < c->count(); ++i) out << c->itemText(i);
        if (auto* tree = qobject_cast<QTreeWidget*>(w)) {
            for (int c = 0; c < tree->columnCount(); ++c) out << tree->headerItem()->text(c);
            for (int i = 0; i < tree->topLevelItemCount(); ++i)
                for (int c = 0; c < tree->columnCount(); ++c) out << tree->topLevelItem(i)->text(c);
        }
    }
    return out;
}

inline std::vector<std::string> FrenchTextsShown(QWidget* window, const QSet<QString>& french) {
    static const QRegularExpression accents(QStringLiteral("[éèêàâçùûôî]"));
    // French words no English text of the program uses.
    static const QRegularExpression words(
        QStringLiteral("\\b(Axe|Vitesse|Erreur|Monture|Hauteur|Oui|Non|de|du|des|le|la|les|et|sur|pour|avec|au|aux)\\b"));
    std::vector<std::string> out;
    for (QString text : ShownTexts(window)) {
        // Line breaks put in by the window itself.
        const QString joined = text.replace(QLatin1Char('\n'), QLatin1Char(' '));
        if (french.contains(joined) || accents.match(joined).hasMatch() || words.match(joined).hasMatch())
            out.push_back(joined.toStdString());
    }
    return out;
}

}  // namespace zarvik::testing
