// The graph window driven through its controls: layout and minimum sizes,
// scales, zooms, the entry box's check, the curve page, the selection
// indicator, data files and the Maths page, closing.
#include <gtest/gtest.h>

#include <QButtonGroup>
#include <QCheckBox>
#include <QLabel>
#include <QDir>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTranslator>

#include <algorithm>
#include <QToolButton>

#include <cmath>

#include "control_panel/graph/graph_screen_image.h"
#include "control_panel/graph/graphex_form.h"
#include "platform/user_prompt.h"
#include "tests/control_panel_screens/clipped_texts.h"

namespace zarvik {
namespace {

// Each test gets a new form with one curve of 50 points, y = 10 + x, and a scripted prompt in
// place of real message boxes.
class GraphexFormTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Installed before the form exists, so a message from its constructor would also reach the
        // script. TearDown deletes the form before it takes the prompt away.
        platform::setUserPrompt(&prompt);
        form = new TGraphexForm;
        Tgraphex& g = *form->GraphC;
        for (int p = 1; p <= 50; ++p) {
            g.SetValeurSerieX(p, p);
            g.SetValeurSerieY(1, p, 10 + p);
        }
        g.Pt_SerieY[1] = 2;
        g.Pt_Size[1] = 3;
        g.Titre = "Essai";
    }
    void TearDown() override {
        // The form may already have deleted itself after being closed. The QPointer is then null,
        // and deleting null does nothing.
        delete form.data();
        platform::setUserPrompt(nullptr);
    }
    // A failed ASSERT here leaves this helper but not the calling test, which goes on and reports
    // its own failures.
    void ShowIt() {
        form->Appear();
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
    }

    platform::ScriptedPrompt prompt;
    QPointer<TGraphexForm> form;
};

TEST_F(GraphexFormTest, NewWindowShowsOnlyTheSettingsButton) {
    EXPECT_EQ(form->windowTitle(), "GraphexForm");
    ShowIt();
    EXPECT_EQ(form->windowTitle(), "Essai");
    EXPECT_TRUE(form->ButtonSet->isVisible());
    EXPECT_FALSE(form->PageControl->isVisible());
    EXPECT_EQ(form->PageControl->count(), 7);
    // Closed, the panel keeps 27 of its 129 pixels: the 127 pixel page control shrinks to 25, and
    // the difference of 102 is taken off.
    EXPECT_EQ(form->PanelPH, 129 - (127 - 25));
    EXPECT_EQ(form->minimumHeight(), form->PanelPH + 200);
    // Integer division, so the minimum is 263.
    EXPECT_EQ(form->minimumWidth(), 527 / 2);
    EXPECT_EQ(form->LabelNBEch->text(), "50");

    QTest::mouseClick(form->ButtonSet, Qt::LeftButton);
    EXPECT_TRUE(form->PageControl->isVisible());
    EXPECT_FALSE(form->ButtonSet->isVisible());
    EXPECT_EQ(form->PanelPH, 129);
    // With the settings open the minimum height is counted from the page control's 127 and not
    // from PanelPH, which is 129.
    EXPECT_EQ(form->minimumHeight(), 127 + 200);
    // The page control's width: the design's 527, or what its widest page
    // needs to show its captions whole in this font.
    EXPECT_EQ(form->minimumWidth(), std::max(527, form->PageControl->sizeHint().width()) + 10);
    EXPECT_GE(form->PageControl->width(), form->PageControl->sizeHint().width());

    form->CollapseSettings();
    EXPECT_EQ(form->PanelPH, 27);
    EXPECT_EQ(form->minimumHeight(), 227);
}

// Each settings page shows its captions whole once the settings are open, in
// French and in English.
TEST_F(GraphexFormTest, SettingsPagesShowTheirTextsWhole) {
    QTranslator english;
    ASSERT_TRUE(english.load(QStringLiteral(ZARVIK_ENGLISH_MODULE), QString(), QString(), QStringLiteral("")));
    for (const bool inEnglish : {false, true}) {
        SCOPED_TRACE(inEnglish ? "English" : "French");
        if (inEnglish) {
            // The window is built anew once the translator is installed, so that its captions are
            // taken in English. TearDown later deletes this second form.
            delete form.data();
            QCoreApplication::installTranslator(&english);
            form = new TGraphexForm;
        }
        ShowIt();
        form->ExpandSettings();
        for (int page = 0; page < form->PageControl->count(); ++page) {
            form->PageControl->setCurrentIndex(page);
            // Lets the page just chosen be laid out before its captions are measured.
            QCoreApplication::processEvents();
            EXPECT_EQ(testing::ClippedTexts(form), std::vector<std::string>{}) << page;
        }
    }
    QCoreApplication::removeTranslator(&english);
}

TEST_F(GraphexFormTest, ResizeRebuildsThePicture) {
    ShowIt();
    form->resize(700, 500);
    QCoreApplication::processEvents();
    // The picture follows the panel less 5 pixels in width and 4 in height. Since the image sits 2
    // pixels in, that leaves 3 on the right and 2 at the bottom.
    EXPECT_EQ(form->GraphC->WidthC, form->PanelI->width() - 5);
    EXPECT_EQ(form->GraphC->HeightC, form->PanelI->height() - 4);
    EXPECT_EQ(form->ScreenPicture().size(), QSize(form->PanelI->width() - 5, form->PanelI->height() - 4));
    EXPECT_EQ(form->PanelP->height(), form->PanelPH);
}

TEST_F(GraphexFormTest, ScaleApplyShiftAndZoom) {
    ShowIt();
    Tgraphex& g = *form->GraphC;
    form->CheckBoxEchAutoX->setChecked(false);
    EXPECT_FALSE(g.AutoAxeX);
    EXPECT_TRUE(form->NbreEditMinX->isEnabled());
    form->NbreEditMinX->setText("20");
    form->NbreEditMaxX->setText("10");
    // A start of 20 above an end of 10 is refused with a message. After the end is corrected to
    // 40, the same button applies both values.
    form->SpeedButtonApplyX->click();
    EXPECT_EQ(prompt.messages().back(), "X début > X fin !!");
    EXPECT_EQ(prompt.messageKinds().back(), platform::MessageKind::Information);
    form->NbreEditMaxX->setText("40");
    form->SpeedButtonApplyX->click();
    EXPECT_EQ(g.DebutEchX, 20);
    EXPECT_EQ(g.FinEchX, 40);
    // The shift is a fifth of the width shown: (40 - 20) / 5 = 4, so 20 to 40 becomes 24 to 44 and
    // the entry boxes follow.
    form->BitBtnPX->click();
    EXPECT_EQ(g.DebutEchX, 24);
    EXPECT_EQ(g.FinEchX, 44);
    EXPECT_EQ(form->NbreEditMinX->text(), "24");

    // Y is still automatic here, so these are the limits in force when the zoom is asked for, and
    // the expected result is worked out from them.
    const double y0 = g.DebutEchY, y1 = g.FinEchY;
    ASSERT_TRUE(form->CheckBoxEchAutoY->isChecked());
    // The zoom moves both ends in by a fifth of the range. In X, 24 to 44 loses 4 at each end and
    // becomes 28 to 40. It also turns the automatic scales off.
    form->SpeedButtonZp->click();
    EXPECT_FALSE(form->CheckBoxEchAutoX->isChecked());
    EXPECT_FALSE(form->CheckBoxEchAutoY->isChecked());
    EXPECT_DOUBLE_EQ(g.DebutEchX, 28);
    EXPECT_DOUBLE_EQ(g.FinEchX, 40);
    EXPECT_DOUBLE_EQ(g.DebutEchY, y0 + (y1 - y0) / 5);
    EXPECT_EQ(form->NbreEditMaxX->text(), "40");
    EXPECT_TRUE(g.NoChxView);
}

TEST_F(GraphexFormTest, EntryBoxRevertsToTheProgramsText) {
    NbreEdit* e = form->PixX;
    ASSERT_EQ(e->Texte(), "700");
    // The digits are accepted as they come, but the letter is refused and the box goes back to the
    // text set by the program, 700, so the digits typed before it are lost too.
    QTest::keyClicks(e, "12a");
    EXPECT_EQ(e->text(), "700");
    ASSERT_FALSE(prompt.messages().empty());
    EXPECT_EQ(prompt.messages().back(), "Entrée incorrecte (caractères A-Z, ou a-z sont interdits) !");
    const auto before = prompt.messages().size();
    // A lone minus sign and an empty box are steps on the way to a number, and E is allowed as an
    // exponent, so none of these may raise a message.
    e->setText("-");
    e->setText("");
    e->setText("1.5E3");
    EXPECT_EQ(prompt.messages().size(), before);
    // setText changes what is shown but leaves the program's text alone. SetText, used by the
    // image size test, is the call that changes the program's text.
    EXPECT_EQ(e->Texte(), "700");
}

TEST_F(GraphexFormTest, CurvePage) {
    ShowIt();
    // Curve 3 holds no data, so choosing it brings a message.
    form->SpinC->setValue(3);
    EXPECT_EQ(prompt.messages().back(), "Cette serie n'existe pas ou est vide...");
    form->SpinC->setValue(1);
    // The button ids match the symbol codes: SetUp gave curve 1 the code 2.
    EXPECT_EQ(form->RadioGroupPointItems->checkedId(), 2);
    form->CheckBoxPlink->setChecked(true);
    EXPECT_TRUE(form->GraphC->Pt_linked[1]);
    form->EditTitreSerie->setText("Courbe");
    EXPECT_EQ(form->GraphC->NameSerie[1], "Courbe");
    // Takes the place of the colour dialog, which would otherwise wait for a person.
    form->ChooseColour = [](const QColor&) { return std::optional<QColor>(QColor(0, 128, 0)); };
    form->Button5->click();
    EXPECT_EQ(form->GraphC->Color_SerieY[1], GraphRgb(0, 128, 0));
    form->BitBtnEffacer->click();
    EXPECT_FALSE(form->GraphC->GetEx_AxeY(1));
}

TEST_F(GraphexFormTest, SelectionIndicatorFollowsAClickAndHidesOnRedraw) {
    ShowIt();
    Tgraphex& g = *form->GraphC;
    const TPlotMapping m = g.Mapping();
    // Point 25 has the value 10 + 25 = 35, which the indicator's text must repeat.
    const QPoint at(static_cast<int>(m.PixelX(25)), static_cast<int>(m.PixelY(35)));
    QTest::mouseClick(form->ScreenImage(), Qt::RightButton, Qt::NoModifier, at);
    QPushButton* b = form->Notifier()->ButtonI;
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(b->isVisible());
    EXPECT_EQ(b->text(), "X =25 Y =35");
    EXPECT_EQ(b->size(), QSize(150, 25));
    g.ViewGraph();
    EXPECT_FALSE(b->isVisible());

    Tgraphex other;
    // The notifier works for the engine of a graph window. A plain engine like this one ends in an
    // exception and is not silently ignored.
    EXPECT_THROW(form->Notifier()->SelecObjet(other, 0, 0, 0, 0, 1, 1), std::bad_cast);
}

TEST_F(GraphexFormTest, RubberBandUnchecksTheAutomaticBoxes) {
    ShowIt();
    const TPlotMapping m = form->GraphC->Mapping();
    QWidget* img = form->ScreenImage();
    // The corners are measured from the plot area's own left and top edges, so the drag stays
    // valid whatever margins the drawing chose.
    QTest::mousePress(img, Qt::LeftButton, Qt::NoModifier, QPoint(m.left + 20, m.top + 20));
    QTest::mouseMove(img, QPoint(m.left + 80, m.top + 70));
    QTest::mouseRelease(img, Qt::LeftButton, Qt::NoModifier, QPoint(m.left + 80, m.top + 70));
    EXPECT_FALSE(form->CheckBoxEchAutoX->isChecked());
    EXPECT_FALSE(form->CheckBoxEchAutoY->isChecked());
    // The box holds rounded text, so the scale goes through the same formatting before the two are
    // compared.
    EXPECT_EQ(form->NbreEditMinX->text().toStdString(), FormatGeneral(form->GraphC->DebutEchX, 5));
}

TEST_F(GraphexFormTest, DataFilesThroughTheButtons) {
    ShowIt();
    QTemporaryDir dir;
    // The name has no extension. The form adds .txt to it, as the check after the click shows.
    const std::string base = QDir(dir.path()).filePath("data").toStdString();
    form->ChooseSaveFile = [&](const QString& filter) {
        EXPECT_EQ(filter, "Fichiers textes|*.txt");
        return std::optional<std::string>(base);
    };
    form->SaveData->click();
    ASSERT_TRUE(QFile::exists(QString::fromStdString(base + ".txt")));

    // Loading asks one question, which is answered yes in advance.
    prompt.scriptAnswers({true});
    form->ChooseOpenFile = [&] { return std::optional<std::string>(base + ".txt"); };
    const int calls = form->GraphC->calls;
    form->ButtonLoadData->click();
    // Curve 1 is in use, so the file's column goes to the first free curve, 2, and the existing
    // data is kept.
    EXPECT_TRUE(form->GraphC->GetEx_AxeY(2));
    EXPECT_EQ(form->ListBoxLogLoad->count(), 1);
    EXPECT_EQ(form->ListBoxLogLoad->item(0)->text(), "Alloue colonne du fichier #1 à la série libre #2");
    // The count of drawings must grow, because a loaded curve has to appear without a further
    // action.
    EXPECT_GT(form->GraphC->calls, calls);
    EXPECT_EQ(form->EditGraphe->text(), "Essai");
}

TEST_F(GraphexFormTest, MathsPageBuildsAndAppliesTheList) {
    ShowIt();
    Tgraphex& g = *form->GraphC;
    // The list is opened and closed before its entries are counted, so that whatever opening it
    // puts there is in place when an index is chosen.
    form->ComboBoxOPleft->showPopup();
    form->ComboBoxOPleft->hidePopup();
    ASSERT_EQ(form->ComboBoxOPleft->count(), 2);
    form->ComboBoxOPleft->setCurrentIndex(1);
    form->ComboBoxOP->showPopup();
    form->ComboBoxOP->hidePopup();
    ASSERT_EQ(form->ComboBoxOP->count(), 5);
    form->ComboBoxOP->setCurrentIndex(0);
    form->NbreEditCstMath->setText("2");
    form->AjouterOP->click();
    ASSERT_EQ(form->ListBoxOP->count(), 1);
    EXPECT_EQ(form->ListBoxOP->item(0)->text(), "CurveY[1] = CurveY[1] * 2");
    form->ButtonApplyMaths->click();
    // Applying leaves the list as it is, so a second click multiplies again: point 1 goes from 11
    // to 22 and then to 44.
    form->ButtonApplyMaths->click();
    EXPECT_EQ(g.GetValeurSerieY(1, 1), 44);
    form->Button9->click();
    EXPECT_EQ(form->ListBoxOP->count(), 0);
}

TEST_F(GraphexFormTest, ClosingTellsTheCreatorAndFreesTheWindow) {
    ShowIt();
    int closed = 0;
    TGraphexForm* sender = nullptr;
    form->Tag = 7;
    // The creator is told while the form is still whole, so its Tag and its engine can be read
    // from here.
    form->OnClose = [&](TGraphexForm* f) {
        ++closed;
        sender = f;
        EXPECT_EQ(f->Tag, 7);
        EXPECT_NE(f->GraphC, nullptr);
    };
    // Taken before closing, for comparison with the sender afterwards.
    TGraphexForm* raw = form;
    form->close();
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(sender, raw);
    // Closing does not delete the form on the spot but posts a deferred deletion. It has to be
    // delivered here before the QPointer can turn null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(form.isNull());
}

TEST_F(GraphexFormTest, ImageButtonsWriteTheChosenSize) {
    ShowIt();
    QTemporaryDir dir;
    const std::string base = QDir(dir.path()).filePath("pic").toStdString();
    form->ChooseSaveFile = [&](const QString&) { return std::optional<std::string>(base); };
    form->PixX->SetText("320");
    form->PixY->SetText("240");
    form->BitBtnSaveGIF->click();
    // The file is read back, so the check covers the size actually written and not just the size
    // asked for.
    QImage back(QString::fromStdString(base + ".gif"));
    EXPECT_EQ(back.size(), QSize(320, 240));
    // A width of 5000 is refused: a message is shown and no file is left.
    form->PixX->SetText("5000");
    form->BitBtnSaveBMP->click();
    EXPECT_FALSE(QFile::exists(QString::fromStdString(base + ".bmp")));
    EXPECT_FALSE(prompt.messages().empty());
}

}  // namespace
}  // namespace zarvik
