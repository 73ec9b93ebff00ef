// The front-most warning dialog and its self-answering question.
#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QMainWindow>
#include <QTest>
#include <QTimer>

#include <functional>

#include "control_panel/dialogs/dialog_message_front.h"
#include "control_panel/shell/qt_dispatcher.h"
#include "entry_controls/widget_fixture.h"

namespace zarvik {
namespace {

// Runs `act` on the front-most dialog once it is shown.
void WhenDialogShows(std::function<void(TDialogMessageFront&)> act) {
    // The timer outlives this function, so it lives on the heap and deletes itself once it has
    // found its dialog.
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, [poll, act] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* d = qobject_cast<TDialogMessageFront*>(w);
            if (d && d->isVisible()) {
                // Stopped before the action runs, because an action that waits for a window
                // processes events, and a further tick would run it a second time on the same
                // dialog.
                poll->stop();
                poll->deleteLater();
                act(*d);
                // The action has usually closed the dialog, so the walk through the widgets ends
                // here.
                return;
            }
        }
    });
    poll->start(5);
}

TEST(AskYesNoFront, TrueOnlyForOui) {
    WhenDialogShows([](TDialogMessageFront& d) {
        EXPECT_EQ(d.LabelMessage->text(), "Continuer ?");
        EXPECT_EQ(d.ButtonYes->text(), "Oui");
        EXPECT_EQ(d.ButtonNO->text(), "Non");
        EXPECT_EQ(d.windowTitle(), "Monture Morvane : avertissement");
        EXPECT_TRUE(d.windowFlags() & Qt::WindowStaysOnTopHint);
        QTest::mouseClick(d.ButtonYes, Qt::LeftButton);
    });
    // Blocks until the action registered above has clicked, then returns the answer.
    EXPECT_TRUE(AskYesNoFront("Continuer ?"));
    WhenDialogShows([](TDialogMessageFront& d) { QTest::mouseClick(d.ButtonNO, Qt::LeftButton); });
    EXPECT_FALSE(AskYesNoFront("Continuer ?"));
    // The window's close box (or Escape) is not a Yes.
    WhenDialogShows([](TDialogMessageFront& d) { d.close(); });
    EXPECT_FALSE(AskYesNoFront("Continuer ?"));
    WhenDialogShows([](TDialogMessageFront& d) { QTest::keyClick(&d, Qt::Key_Escape); });
    EXPECT_FALSE(AskYesNoFront("Continuer ?"));
}

// A question longer than the label's few lines, as the question about a
// satellite pass going beyond the axes' reach is in either language, is
// shown whole: the dialog grows, its buttons below the text.
TEST(AskYesNoFront, ALongQuestionIsShownWhole) {
    const char* const questions[] = {
        "Le passage du satellite est hors d'atteinte des axes de 21:14:05 à 21:15:32 TU (hauteur 62.3° à 81.9°) : "
        "vitesse de l'axe 1 jusqu'à 28512\"/s au-delà de sa vitesse maximale de 18000\"/s.\nLa monture le suivra "
        "jusqu'au début de cette partie, où le passage prendra fin. Suivre ce passage ?",
        "The satellite pass is beyond the axes' reach from 21:14:05 to 21:15:32 UT (elevation 62.3° to 81.9°): axis 1 "
        "speed up to 28512\"/s beyond its top speed of 18000\"/s.\nThe mount will follow it up to the start of that "
        "part, where the pass will end. Follow this pass?",
    };
    for (const char* question : questions) {
        SCOPED_TRACE(question);
        // The measures are copied out while the dialog is open, as it can no longer be asked once
        // the question has returned.
        int needed = 0, shown = 0, labelBottom = 0, buttonTop = 0, buttonBottom = 0, height = 0;
        WhenDialogShows([&](TDialogMessageFront& d) {
            // The height the wrapped text needs at the label's actual width, compared below with
            // the height the label got: needing 96 pixels in a label of 100 passes, needing 120
            // fails.
            needed = d.LabelMessage->heightForWidth(d.LabelMessage->width());
            shown = d.LabelMessage->height();
            labelBottom = d.LabelMessage->geometry().bottom();
            buttonTop = d.ButtonYes->geometry().top();
            buttonBottom = d.ButtonYes->geometry().bottom();
            height = d.height();
            QTest::mouseClick(d.ButtonYes, Qt::LeftButton);
        });
        EXPECT_TRUE(AskYesNoFront(question));
        EXPECT_LE(needed, shown);
        // Vertical positions grow downwards, so a larger top means the button starts below the
        // label's last row.
        EXPECT_GT(buttonTop, labelBottom);
        EXPECT_LT(buttonBottom, height);
    }
}

TEST(AskYesNoFront, AQuestionComesToTheFrontAndRestoresAMinimisedMainWindow) {
    QMainWindow main;
    main.showMinimized();
    ASSERT_TRUE(main.isMinimized());
    bool active = false;
    WhenDialogShows([&](TDialogMessageFront& d) {
        // Whether it became active is what is read next.
        static_cast<void>(QTest::qWaitForWindowActive(&d, 1000));
        // Read before the click, since a closed dialog is no longer active.
        active = d.isActiveWindow();
        QTest::mouseClick(d.ButtonNO, Qt::LeftButton);
    });
    AskYesNoFront("Retourner le tube ?");
    EXPECT_FALSE(main.isMinimized());
    EXPECT_TRUE(active);
}

// A click reaches a window the way a user's does: through the window system,
// where a window blocked by a modal one gets nothing.
void ClickThroughWindow(QWidget* button) {
    QWidget* top = button->window();
    // The native window exists only once the widget has been created on screen, so the caller
    // waits for the dialog to be exposed first.
    ASSERT_TRUE(top->windowHandle());
    // The click is sent to the window and not to the button, so the button's centre has to be
    // given in the window's coordinates.
    const QPoint at = button->mapTo(top, button->rect().center());
    QTest::mouseClick(top->windowHandle(), Qt::LeftButton, {}, at);
}

// Runs `inside` from within the modal show of another dialog, as the
// minor-body search and the pass wait do, and closes that dialog afterwards.
void FromInsideAModalDialog(const std::function<void()>& inside) {
    QDialog outer;
    outer.setWindowTitle(QStringLiteral("Recherche"));
    outer.resize(300, 200);
    // Queued before exec, so it fires once the outer dialog's loop is running. The outer dialog is
    // accepted only after the inner call has returned, which keeps it modal for as long as the
    // question is open.
    QTimer::singleShot(0, &outer, [&] {
        inside();
        outer.accept();
    });
    outer.exec();
}

TEST(AskYesNoFront, AQuestionAskedInsideAModalDialogIsAnsweredByAUsersClick) {
    struct Case {
        const char* button;
        bool expected;
    };
    for (const Case c : {Case{"Oui", true}, Case{"Non", false}}) {
        SCOPED_TRACE(c.button);
        bool answered = false;
        // Starts as the opposite of the expected answer, so a question that never returned cannot
        // pass for a right one.
        bool answer = !c.expected;
        WhenDialogShows([&](TDialogMessageFront& d) {
            (void)QTest::qWaitForWindowExposed(&d, 2000);
            ClickThroughWindow(QString::fromUtf8(c.button) == QStringLiteral("Oui") ? d.ButtonYes : d.ButtonNO);
            // A click the window system refused leaves the question open: end it
            // so the test fails instead of hanging.
            QTimer::singleShot(3000, &d, [&d] { d.done(mrCancel); });
        });
        FromInsideAModalDialog([&] {
            answer = AskYesNoFront("Continuer la recherche ?");
            // Reached only when the question has returned to its caller inside the outer dialog.
            answered = true;
        });
        EXPECT_TRUE(answered);
        EXPECT_EQ(answer, c.expected);
    }
}

TEST(ShowMessageFront, AWarningShownInsideAModalDialogIsClosedByAUsersClick) {
    bool closedByClick = false;
    WhenDialogShows([&](TDialogMessageFront& d) {
        (void)QTest::qWaitForWindowExposed(&d, 2000);
        ClickThroughWindow(d.ButtonYes);
        // Visibility is read straight after the click: a dialog still showing did not receive it,
        // and is then ended by hand so that the outer dialog can close too.
        closedByClick = !d.isVisible();
        if (!closedByClick) d.done(mrCancel);
    });
    FromInsideAModalDialog([] { ShowMessageFront("Corriger ?"); });
    EXPECT_TRUE(closedByClick);
}

// Errors, warnings and notices each have their own box.
TEST(QtUserPrompt, EachKindOfMessageHasItsOwnBox) {
    struct Case {
        platform::MessageKind kind;
        QMessageBox::Icon icon;
    };
    for (const Case c : {Case{platform::MessageKind::Error, QMessageBox::Critical},
                         Case{platform::MessageKind::Warning, QMessageBox::Warning},
                         Case{platform::MessageKind::Information, QMessageBox::Information}}) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        // None of the cases expects this value, so a box that was never found fails the
        // comparison.
        QMessageBox::Icon shown = QMessageBox::NoIcon;
        // WhenDialogShows looks for another dialog class, so this test polls for the active
        // message box itself. The reference to the local is valid because showMessage blocks until
        // the box is answered.
        auto* poll = new QTimer;
        QObject::connect(poll, &QTimer::timeout, [poll, &shown] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                poll->stop();
                poll->deleteLater();
                // The icon is read first, as the click on Ok ends the box.
                shown = box->icon();
                box->button(QMessageBox::Ok)->click();
            }
        });
        poll->start(5);
        QtUserPrompt prompt;
        prompt.showMessage("Position de la monture recalibrée.", c.kind);
        EXPECT_EQ(shown, c.icon);
    }
}

TEST(ShowMessageFront, OneOkButtonInTheMiddle) {
    WhenDialogShows([](TDialogMessageFront& d) {
        // The notice uses the same dialog as the question: the No button is hidden and the Yes
        // button becomes OK, moved to the middle.
        EXPECT_FALSE(d.ButtonNO->isVisible());
        EXPECT_EQ(d.ButtonYes->text(), "OK");
        EXPECT_EQ(d.ButtonYes->x(), 222);
        EXPECT_EQ(d.LabelMessage->text(), "Arrêt sidéral");
        QTest::mouseClick(d.ButtonYes, Qt::LeftButton);
    });
    ShowMessageFront("Arrêt sidéral");
}

TEST(DialogMessageFront, AnUnansweredAutoQuestionClosesWithCancelOnItsTenthTick) {
    TDialogMessageFront d;
    d.setAutoTimer(true);
    EXPECT_EQ(d.ButtonYes->text(), "Ok");
    EXPECT_EQ(d.ButtonNO->text(), "Annuler");
    EXPECT_TRUE(d.TimerDisplay->isActive());
    EXPECT_EQ(d.TimerDisplay->interval(), 1000);
    // Unlike exec, open returns at once, so the ticks can be called one by one with no event loop
    // adding real ones.
    d.open();
    for (int tick = 1; tick <= 9; ++tick) {
        d.TimerDisplayTimer();
        ASSERT_TRUE(d.isVisible()) << "closed early, on tick " << tick;
    }
    // Nine ticks leave the question open and the tenth ends it, which at 1000 ms a tick makes ten
    // seconds for the operator to answer.
    d.TimerDisplayTimer();
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(d.result(), mrCancel);
    EXPECT_FALSE(d.TimerDisplay->isActive());
}

TEST(DialogMessageFront, TheRealTimerEndsTheModalShowWithCancel) {
    TDialogMessageFront d;
    d.setAutoTimer(true);
    // Set after setAutoTimer, which starts the timer at one second. At 2 ms, ten ticks take some
    // 20 ms.
    d.TimerDisplay->setInterval(2);  // ten quick ticks
    EXPECT_EQ(d.exec(), mrCancel);
}

TEST(DialogMessageFront, AnnulerAnswersNoAtOnceAndNoLaterTickActs) {
    TDialogMessageFront d;
    d.setAutoTimer(true);
    d.open();
    // One tick has already been counted, so the click interrupts a countdown in progress.
    d.TimerDisplayTimer();
    QTest::mouseClick(d.ButtonNO, Qt::LeftButton);
    // A click on Annuler gives mrNo, which keeps it distinct from the mrCancel of a question
    // nobody answered.
    EXPECT_EQ(d.result(), mrNo);
    EXPECT_FALSE(d.TimerDisplay->isActive());
    EXPECT_FALSE(d.isVisible());
    TDialogMessageFront yes;
    yes.setAutoTimer(true);
    yes.open();
    QTest::mouseClick(yes.ButtonYes, Qt::LeftButton);
    EXPECT_EQ(yes.result(), mrYes);
    EXPECT_FALSE(yes.TimerDisplay->isActive());
    // Without AutoTimer nothing changes.
    TDialogMessageFront plain;
    plain.setAutoTimer(false);
    // The captions tell the two modes apart: Oui for a plain question, Ok for one that answers
    // itself.
    EXPECT_EQ(plain.ButtonYes->text(), "Oui");
    EXPECT_FALSE(plain.TimerDisplay->isActive());
}

}  // namespace
}  // namespace zarvik
