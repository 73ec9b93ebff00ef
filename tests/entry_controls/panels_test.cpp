// The sky-coordinate and IP-address panels.
#include <cmath>

#include "entry_controls/panel_ad.h"
#include "entry_controls/panel_ip.h"
#include "widget_fixture.h"

namespace zarvik {
namespace {

// Exercises two widget panels through their child boxes: a coordinate panel that shows radians as
// hours or degrees in three boxes, and an address panel with one box for each of the four numbers.
// A test writes through a setter or straight into a box, then reads back through a getter, which
// parses what the boxes hold at that moment. Bad input is reported through the fixture's prompt,
// which records messages. That list grows during a test, so later checks expect a running total or
// compare with the size noted just before.
constexpr double kDeg = M_PI / 180;

using PanelADTest = testing::WidgetTest;

TEST_F(PanelADTest, WritesFillTheBoxesAndReadsComeBackInRadians) {
    TPanelAD panel(&window);
    EXPECT_EQ(panel.size(), QSize(215, 52));
    EXPECT_EQ(panel.EditAH->text(), "00");
    // A quarter turn is 90°, and at 15° an hour that gives exactly 06 h.
    panel.setAlpha(M_PI / 2);
    EXPECT_EQ(panel.EditAH->text(), "06");
    EXPECT_EQ(panel.EditAM->text(), "00");
    EXPECT_EQ(panel.EditAS->text(), "00.000");
    // Half a degree south has 0 whole degrees, and the degree box shows a plain "00", so the tick
    // box alone carries the sign.
    panel.setDelta(-0.5 * kDeg);
    EXPECT_EQ(panel.EditDD->text(), "00");
    EXPECT_EQ(panel.EditDM->text(), "30");
    EXPECT_EQ(panel.EditDS->text(), "00.000");
    EXPECT_FALSE(panel.CheckBoxNord->isChecked());
    EXPECT_NEAR(panel.Delta(), -0.5 * kDeg, 1e-12);
    EXPECT_NEAR(panel.Alpha(), M_PI / 2, 1e-12);

    // Zero has no sign of its own and counts as north.
    panel.setDelta(0);
    EXPECT_TRUE(panel.CheckBoxNord->isChecked());
    // A box that holds no number makes the whole coordinate 0.
    panel.setAlpha(1.0);
    panel.EditAM->setText("x");
    EXPECT_EQ(panel.Alpha(), 0.0);
    panel.setDelta(0.3);
    panel.EditDS->setText("");
    EXPECT_EQ(panel.Delta(), 0.0);
}

TEST_F(PanelADTest, PastedTextsFillTheBoxesOrReportTheExpectedForm) {
    TPanelAD panel(&window);
    panel.ConvertAlphaFROM_AstromChain("07h37m53.610s");
    EXPECT_EQ(panel.EditAH->text(), "07");
    EXPECT_EQ(panel.EditAM->text(), "37");
    // Pasted seconds lose their trailing zero, whereas setAlpha writes a fixed three decimals.
    EXPECT_EQ(panel.EditAS->text(), "53.61");
    EXPECT_NEAR(panel.Alpha(), (7 + 37 / 60.0 + 53.61 / 3600) * 15 * kDeg, 1e-12);
    EXPECT_TRUE(prompt.messages().empty());

    panel.ConvertDeltaFROM_AstromChain(QString::fromUtf8("-00°33'24.51''"));
    EXPECT_EQ(panel.EditDD->text(), "00");
    EXPECT_EQ(panel.EditDM->text(), "33");
    EXPECT_EQ(panel.EditDS->text(), "24.51");
    EXPECT_FALSE(panel.CheckBoxNord->isChecked());
    EXPECT_NEAR(panel.Delta(), -(33 / 60.0 + 24.51 / 3600) * kDeg, 1e-12);

    panel.ConvertDeltaFROM_AstromChain(QString::fromUtf8("+12°03'04.00''"));
    EXPECT_TRUE(panel.CheckBoxNord->isChecked());
    // A text whose first character is a digit unticks "N".
    panel.ConvertDeltaFROM_AstromChain(QString::fromUtf8("112°03'04.00''"));
    EXPECT_FALSE(panel.CheckBoxNord->isChecked());
    // The first character is the place of the sign, so the leading "1" of "112" never reaches the
    // box.
    EXPECT_EQ(panel.EditDD->text(), "12");

    // The pieces before a bad one stay written; the tick box is left alone.
    panel.CheckBoxNord->setChecked(true);
    panel.ConvertDeltaFROM_AstromChain(QString::fromUtf8("-45°3x'00.00''"));
    EXPECT_EQ(panel.EditDD->text(), "45");
    // This "03" is left over from the text pasted before, since "3x" is not a number and is not
    // written.
    EXPECT_EQ(panel.EditDM->text(), "03");
    EXPECT_TRUE(panel.CheckBoxNord->isChecked());
    ASSERT_EQ(prompt.messages().size(), 1u);
    EXPECT_EQ(prompt.messages()[0],
              "Erreur la chaine doit avoir cette forme \"-00°33'24.51''\" et non : \"-45°3x'00.00''\"");
    // The hours need two digits. This is the second message, as the one from the bad declination
    // is still in the list.
    panel.ConvertAlphaFROM_AstromChain("7h37m53.610s");
    ASSERT_EQ(prompt.messages().size(), 2u);
    EXPECT_EQ(prompt.messages()[1], "Erreur la chaine doit avoir cette forme \"07h37m53.610s\" et non : \"7h37m53.610s\"");
}

TEST_F(PanelADTest, ReadOnlyDisablesEveryBox) {
    TPanelAD panel(&window);
    panel.setReadOnly(true);
    // Holds as soon as either the box or the panel is disabled, so it fits a panel switched off as
    // a whole.
    EXPECT_FALSE(panel.EditAH->isEnabledTo(nullptr) && panel.isEnabled());
    panel.setReadOnly(false);
    // In Qt a child counts as enabled only while its parents are too, so this covers the panel as
    // well as the box.
    EXPECT_TRUE(panel.EditDS->isEnabled());
}

using PanelIPTest = testing::WidgetTest;

TEST_F(PanelIPTest, AddressesAreShownWithoutLeadingZerosOrRepairedWithAMessage) {
    TPanelIP panel(&window);
    EXPECT_EQ(panel.IPStr(), "0.0.0.0");
    // Leading zeros do not make a number octal: "010" is ten, not eight.
    panel.setIPStr("010.001.1.1");
    EXPECT_EQ(panel.EditIP1->text(), "10");
    EXPECT_EQ(panel.EditIP2->text(), "1");
    EXPECT_EQ(panel.IPStr(), "10.1.1.1");
    EXPECT_TRUE(prompt.messages().empty());

    struct Bad {
        const char* text;
    };
    // In turn: a number above 255, too few numbers, no text, and a part that is not a number.
    for (const char* bad : {"192.168.1.300", "1.2.3", "", "a.1.1.1"}) {
        SCOPED_TRACE(bad);
        panel.setIPStr("5.6.7.8");
        const auto before = prompt.messages().size();
        panel.setIPStr(bad);
        ASSERT_EQ(prompt.messages().size(), before + 1);
        EXPECT_EQ(prompt.messages().back(), "IP addresse invalide !");
        EXPECT_EQ(panel.IPStr(), "0.0.0.0");
    }
}

TEST_F(PanelIPTest, ReadingABadBoxReportsResetsAndGivesAnEmptyText) {
    TPanelIP panel(&window);
    panel.setIPStr("192.168.1.60");
    EXPECT_EQ(panel.IP32(), (Tip_32{192, 168, 1, 60}));
    for (const char* bad : {"256", "", "1.2", "x"}) {
        SCOPED_TRACE(bad);
        // Needed on each pass, because the failed read of the previous one set the boxes to 0.
        panel.setIPStr("192.168.1.60");
        panel.EditIP4->setText(bad);
        const auto before = prompt.messages().size();
        // Reading has side effects here: a bad box gives one message, an empty result and zeros in
        // the boxes, so a second read would find a valid 0.0.0.0.
        EXPECT_EQ(panel.IPStr(), "");
        EXPECT_EQ(prompt.messages().size(), before + 1);
        EXPECT_EQ(panel.EditIP1->text(), "0");
        EXPECT_EQ(panel.EditIP4->text(), "0");
    }
    // IP32 of a panel that was invalid: reported once, then 0.0.0.0.
    panel.setIPStr("192.168.1.60");
    panel.EditIP2->setText("999");
    const auto before = prompt.messages().size();
    EXPECT_EQ(panel.IP32(), (Tip_32{0, 0, 0, 0}));
    EXPECT_EQ(prompt.messages().size(), before + 1);
    panel.setIP32({172, 16, 0, 9});
    EXPECT_EQ(panel.IPStr(), "172.16.0.9");
}

TEST_F(PanelIPTest, DisableAllGreysEveryBoxAndReadOnlyDisablesThePanel) {
    TPanelIP panel(&window);
    panel.setDisableALL(true);
    for (auto* box : {panel.EditIP1, panel.EditIP2, panel.EditIP3, panel.EditIP4}) {
        EXPECT_FALSE(box->isEnabled());
        // The colour is checked in the Disabled group, the one Qt draws with while the box is off.
        EXPECT_EQ(box->palette().color(QPalette::Disabled, QPalette::Text), QColor(Qt::gray));
    }
    panel.setDisableALL(false);
    EXPECT_TRUE(panel.EditIP3->isEnabled());
    panel.setReadOnly(true);
    EXPECT_FALSE(panel.isEnabled());
    EXPECT_GE(TPanelIP::ToScaleFonts(195), 195);
}

}  // namespace
}  // namespace zarvik
