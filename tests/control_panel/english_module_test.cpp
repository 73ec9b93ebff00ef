// The English module: a window shown in English shows no French text, the
// lower layers' messages follow the interface language, and the dialogs'
// standard buttons speak the interface language (Qt's own captions are
// English whatever the language).
#include <QAbstractButton>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QRegularExpression>
#include <QSet>
#include <QTranslator>
#include <QXmlStreamReader>

#include "control_panel/dialogs/ip_changer_network.h"
#include "control_panel/dialogs/setup_startup_mount.h"
#include "main_form_fixture.h"

namespace zarvik {
namespace {

// The English module installed for one test.
class English {
public:
    English() {
        loaded = translator.load(QStringLiteral(ZARVIK_ENGLISH_MODULE), QString(), QString(), QStringLiteral(""));
        QCoreApplication::installTranslator(&translator);
    }
    ~English() { QCoreApplication::removeTranslator(&translator); }
    bool loaded = false;

private:
    QTranslator translator;
};

// The French texts of the module that English writes otherwise.
QSet<QString> FrenchTexts() {
    QFile f(QStringLiteral(ZARVIK_SOURCE_DIR "/control_panel/translations/Zarvik_ASTRO_ASCOM_control_en.ts"));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    QSet<QString> out;
    QXmlStreamReader xml(&f);
    QString source;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement) continue;
        if (xml.name() == QLatin1String("source")) source = xml.readElementText();
        if (xml.name() == QLatin1String("translation")) {
            const QString english = xml.readElementText();
            if (!source.trimmed().isEmpty() && english != source) out.insert(source);
        }
    }
    return out;
}

// Every text the window shows: captions of labels, buttons and groups.
QStringList ShownTexts(QWidget* window) {
    QStringList out{window->windowTitle()};
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(window)) continue;
        if (auto* l = qobject_cast<QLabel*>(w)) out << l->text();
        if (auto* b = qobject_cast<QAbstractButton*>(w)) out << b->text();
        if (auto* g = qobject_cast<QGroupBox*>(w)) out << g->title();
    }
    return out;
}

void ExpectNoFrench(QWidget* window) {
    static const QSet<QString> french = FrenchTexts();
    ASSERT_GT(french.size(), 500);
    // Letters no English text of the program uses.
    static const QRegularExpression accents(QStringLiteral("[éèêàâçùûôî]"));
    for (const QString& text : ShownTexts(window)) {
        EXPECT_FALSE(french.contains(text)) << "French text: " << text.toStdString();
        EXPECT_FALSE(accents.match(text).hasMatch()) << "French text: " << text.toStdString();
    }
}

using EnglishModuleTest = testing::MainFormTest;

TEST_F(EnglishModuleTest, ConnectedMainWindowShowsNoFrench) {
    English english;
    ASSERT_TRUE(english.loaded);
    startDrives();
    TMainForm& w = makeWindow();
    connectReady(w);
    // A refresh of the read-outs (mount state, pointing model, side of pier).
    ASSERT_TRUE(serveUntil([&] { return w.LabelPOMstatus->text().size() > 1; }));
    EXPECT_EQ(w.LabelPOMstatus->text().toStdString(), "Pointing model inactive, + rates");
    EXPECT_EQ(w.SpeedButtonOuest->text().toStdString(), "W");
    EXPECT_EQ(w.SpeedButtonEst->text().toStdString(), "E");
    ExpectNoFrench(&w);
    w.ApplyEventControls("OnEndPark");
    EXPECT_EQ(w.ButtonPark->text().toStdString(), "Unpark mount");
    w.ApplyEventControls("OnUnPark");
    EXPECT_EQ(w.ButtonPark->text().toStdString(), "Park the mount");
    ExpectNoFrench(&w);
}

TEST_F(EnglishModuleTest, NetworkSetUpMessagesFollowTheLanguage) {
    TIPChangerTexts t;
    t.PC = "192.168.0.5";
    t.Mask = "255.255.255.0";
    t.Change[1] = true;
    t.Before[1] = "192.168.1.20";
    t.After[1] = "192.168.0.12";
    t.Before[0] = "192.168.0.30";
    t.After[0] = "192.168.0.11";
    EXPECT_FALSE(ValidateIPChangerTexts(t));
    t.Change[1] = false;
    EXPECT_TRUE(ValidateIPChangerTexts(t));
    {
        English english;
        t.Change[1] = true;
        EXPECT_FALSE(ValidateIPChangerTexts(t));
        t.Change[1] = false;
        EXPECT_TRUE(ValidateIPChangerTexts(t));
    }
    EXPECT_EQ(prompt.messages(),
              (std::vector<std::string>{
                  "L'adresse du PC (192.168.0.5) n'est pas sur le même sous réseau que 192.168.1.20 !",
                  "Attention ! Aucun changement d'addresses ne sera effectué !",
                  "The PC's address (192.168.0.5) is not on the same subnet as 192.168.1.20!",
                  "Warning! No address will be changed!"}));
}

TEST_F(EnglishModuleTest, StandardButtonsSpeakTheInterfaceLanguage) {
    {
        TFormSetupStartupMount french(Equatorial_GermanMount);
        EXPECT_EQ(french.ButtonOK->text().toStdString(), "OK");
        EXPECT_EQ(french.ButtonCancel->text().toStdString(), "Annuler");
    }
    English english;
    TFormSetupStartupMount d(Equatorial_GermanMount);
    EXPECT_EQ(d.ButtonCancel->text().toStdString(), "Cancel");
    ExpectNoFrench(&d);
}

}  // namespace
}  // namespace zarvik
