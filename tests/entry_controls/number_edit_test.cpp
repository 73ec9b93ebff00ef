// Number boxes driven through real focus changes.
#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <optional>

#include "entry_controls/number_edit.h"
#include "number_edit_fixture.h"

namespace zarvik {
namespace {

using testing::NumberEditTest;

struct LeaveCase {
    const char* typed;
    TTypeValue kind;
    double min, max;
    const char* shown;    // text after leaving
    const char* message;  // "" when accepted
};

TEST_F(NumberEditTest, LeavingTheBoxChecksRewritesOrReportsAndMarks) {
    const auto I = TTypeValue::Int, F = TTypeValue::Float;
    const LeaveCase cases[] = {
        {"2+3*4", I, 0, 0, "20", ""},
        {"7/2", I, 0, 0, "7/2", "7/2 n'est pas une valeur entière valide !"},
        {"1 2", I, 0, 0, "12", ""},
        {"1e3", F, 0, 0, "1000", ""},
        {"1e3", I, 0, 0, "1e3", "Entrée incorrecte (caractères A-Z, ou a-z sont interdits) !"},
        {"1/3", F, 0, 0, "0.333333333333333", ""},
        {"abc", F, 0, 0, "abc", "Entrée incorrecte (caractères A-Z, ou a-z sont interdits) !"},
        {"24", I, 0, 23, "24", "Nombre trop grand par rapport à la valeur maximale autorisée : 23"},
        {"-0.5", F, 0, 100, "-0.5", "Nombre trop petit par rapport à la valeur minimale autorisée : 0"},
        {"123456", I, 0, 0, "123456", ""},
        {"0.50", F, 0, 0, "0.5", ""},
        {"", I, 0, 23, "", ""},
    };
    for (const LeaveCase& c : cases) {
        SCOPED_TRACE(c.typed);
        box->setTypeValue(c.kind);
        box->setMinValue(c.min);
        box->setMaxValue(c.max);
        const auto before = prompt.messages().size();
        TypeAndLeave(QString::fromUtf8(c.typed));
        EXPECT_EQ(box->text().toStdString(), c.shown);
        const auto messages = prompt.messages();
        if (*c.message) {
            ASSERT_EQ(messages.size(), before + 1);  // reported once
            EXPECT_EQ(messages.back(), c.message);
            EXPECT_EQ(box->CurrentColour(), TNumberEdit::ErrorColour());
            EXPECT_TRUE(box->hasFocus()) << "the focus goes back into the box";
        } else {
            EXPECT_EQ(messages.size(), before);
            EXPECT_FALSE(box->Marked());
            EXPECT_TRUE(other->hasFocus());
        }
        // Whatever happened, the next case starts from a clean box.
        box->setText("0");
        other->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
    }
}

TEST_F(NumberEditTest, AMarkedBoxStaysMarkedUntilEnteredAgain) {
    box->setTypeValue(TTypeValue::Int);
    TypeAndLeave("7/2");
    ASSERT_TRUE(box->Marked());
    ASSERT_TRUE(box->hasFocus());
    // The user goes elsewhere with a blank box (never checked): still marked.
    box->clear();
    other->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
    EXPECT_TRUE(box->Marked());
    EXPECT_EQ(prompt.messages().size(), 1u);
    // Entering it again restores the normal colour.
    box->setFocus(Qt::MouseFocusReason);
    QCoreApplication::processEvents();
    EXPECT_FALSE(box->Marked());
}

TEST_F(NumberEditTest, ACorrectedEntryLosesTheMark) {
    box->setTypeValue(TTypeValue::Int);
    TypeAndLeave("7/2");
    ASSERT_TRUE(box->Marked());
    box->setText("8/2");
    other->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
    EXPECT_EQ(box->text(), "4");
    EXPECT_FALSE(box->Marked());
    EXPECT_TRUE(other->hasFocus());
}

// A rejected entry left again unchanged is not reported again: the box
// keeps its mark and takes the focus back, without another message box
// (which would take the keystrokes meant for the box); a new rejected entry
// is reported.
TEST_F(NumberEditTest, ARejectedEntryIsReportedOnceHoweverOftenItIsLeft) {
    box->setTypeValue(TTypeValue::Float);
    box->setMinValue(-5);
    box->setMaxValue(60);
    TypeAndLeave("75");
    ASSERT_EQ(prompt.messages().size(), 1u);
    for (int i = 0; i < 3; ++i) {
        other->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
        EXPECT_TRUE(box->hasFocus()) << "the focus goes back into the box";
        EXPECT_TRUE(box->Marked());
    }
    EXPECT_EQ(prompt.messages().size(), 1u);
    TypeAndLeave("80");
    ASSERT_EQ(prompt.messages().size(), 2u);
    EXPECT_EQ(prompt.messages().back(), "Nombre trop grand par rapport à la valeur maximale autorisée : 60");
    // Once accepted, the same rejected entry typed again is reported again.
    TypeAndLeave("30");
    EXPECT_TRUE(other->hasFocus());
    TypeAndLeave("80");
    EXPECT_EQ(prompt.messages().size(), 3u);
}

TEST_F(NumberEditTest, LosingTheFocusToAnotherWindowIsNotLeavingTheBox) {
    box->setTypeValue(TTypeValue::Int);
    box->setFocus(Qt::MouseFocusReason);
    box->setText("abc");
    QFocusEvent out(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
    QApplication::sendEvent(box, &out);
    EXPECT_TRUE(prompt.messages().empty());
    EXPECT_EQ(box->text(), "abc");
}

// The plain number a line edit holds, as the windows read a box they check
// themselves: a finite number with "." as separator, blanks around it ignored.
TEST(FiniteNumber, TakesOnlyAFiniteNumber) {
    struct Case {
        const char* text;
        std::optional<double> value;
    };
    const Case cases[] = {
        {" 1.5 ", 1.5}, {"-2e3", -2000.0}, {"0", 0.0},   {"", std::nullopt},    {"  ", std::nullopt},
        {"abc", std::nullopt}, {"1,5", std::nullopt}, {"1.5x", std::nullopt}, {"inf", std::nullopt},
        {"-inf", std::nullopt}, {"nan", std::nullopt}, {"1e400", std::nullopt},
    };
    QLineEdit edit;
    for (const Case& c : cases) {
        edit.setText(QString::fromUtf8(c.text));
        EXPECT_EQ(FiniteNumber(&edit), c.value) << '"' << c.text << '"';
    }
}

}  // namespace
}  // namespace zarvik
