// The Qt form of the main-thread dispatcher and of the user prompt.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <QMessageBox>

#include "control_panel/dialogs/dialog_message_front.h"
#include "foundations/helpers/shared_helpers.h"
#include "control_panel/shell/qt_dispatcher.h"
#include "platform/user_prompt.h"

namespace zarvik {
namespace {

// Each test first builds a QtMainThreadServices and keeps it alive while it works through
// platform::dispatcher(). Where a worker thread needs an answer from the main thread, the test
// serves the loop with serveUntil until a flag turns true, and joins the worker only afterwards.
// The notice tests turn that order round and join first, because posting a notice does not wait
// for the main thread. Dialogs are found among the application's top-level widgets, by a timer
// when the caller is blocked on them and directly when they are not modal.
TEST(QtDispatcher, AWorkersCallRunsOnTheMainThreadAndItsErrorComesBack) {
    QtMainThreadServices services;
    auto& d = platform::dispatcher();
    const auto mainThread = std::this_thread::get_id();
    std::thread::id ranOn;
    std::atomic<bool> caught{false};
    std::atomic<bool> done{false};
    std::thread worker([&] {
        // ranOn needs no atomic: it is written on the main thread by the served call and read
        // there again after the join.
        d.invoke([&] { ranOn = std::this_thread::get_id(); });
        try {
            // The exception is thrown on the main thread but has to surface in the worker with its
            // type intact, or the catch below would not match and the escaping exception would end
            // the program.
            d.invoke([] { throw std::runtime_error("refus"); });
        } catch (const std::runtime_error& e) {
            caught = std::string(e.what()) == "refus";
        }
        // Posted after both invoke calls have returned, so once done is true neither of them is
        // still pending.
        d.post([&] { done = true; });
    });
    // Serving has to come before the join: the worker is blocked in invoke until the main thread
    // runs its call, and a join placed first would wait for ever.
    EXPECT_TRUE(d.serveUntil([&] { return done.load(); }, std::chrono::seconds(10)));
    worker.join();
    EXPECT_EQ(ranOn, mainThread);
    EXPECT_TRUE(caught);
    EXPECT_TRUE(d.onMainThread());
}

TEST(QtDispatcher, ServeUntilKeepsTheLoopServingAndIsBounded) {
    QtMainThreadServices services;
    auto& d = platform::dispatcher();
    // A plain int is enough, since the timer fires on the main thread, inside the loop that
    // serveUntil runs.
    int timerTicks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++timerTicks; });
    timer.start(1);
    std::atomic<bool> flag{false};
    std::thread setter([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        flag = true;  // no event: the loop must still notice
    });
    EXPECT_TRUE(d.serveUntil([&] { return flag.load(); }, std::chrono::seconds(10)));
    setter.join();
    EXPECT_GT(timerTicks, 0);

    const auto start = std::chrono::steady_clock::now();
    // The condition can never hold, so only the time limit ends this call, with false as the
    // result. The upper bound of 2 s is loose to leave room for a slow machine.
    EXPECT_FALSE(d.serveUntil([] { return false; }, std::chrono::milliseconds(50)));
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_GE(took, std::chrono::milliseconds(50));
    EXPECT_LT(took, std::chrono::seconds(2));
}

TEST(QtUserPrompt, AWorkersQuestionIsTheFrontMostDialogOnTheMainThread) {
    QtMainThreadServices services;
    // The worker's question opens the dialog while this test sits in serveUntil, so no line of the
    // test could click it. A timer still fires in the dialog's event loop. It is on the heap and
    // goes through deleteLater because it is dropped from inside its own timeout signal.
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, [poll] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* dlg = qobject_cast<TDialogMessageFront*>(w); dlg && dlg->isVisible()) {
                // Stopped before the click, so that no later tick can press the button a second
                // time.
                poll->stop();
                poll->deleteLater();
                QTest::mouseClick(dlg->ButtonYes, Qt::LeftButton);
            }
    });
    poll->start(5);
    std::atomic<bool> answered{false}, answer{false};
    std::thread worker([&] {
        // The answer is stored before answered is raised, so the main thread cannot see the flag
        // with the answer still missing.
        answer = platform::askYesNoOnMainThread("Continuer le démarrage ?");
        answered = true;
    });
    EXPECT_TRUE(platform::dispatcher().serveUntil([&] { return answered.load(); }, std::chrono::seconds(10)));
    worker.join();
    EXPECT_TRUE(answer);
}

TEST(QtUserPrompt, AWorkersErrorIsTheModalErrorBoxWithOneOk) {
    QtMainThreadServices services;
    QString text;
    bool critical = false, oneButton = false;
    QString title;
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, [&, poll] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
                poll->stop();
                poll->deleteLater();
                // The box is read before accept() closes it, so the checks at the end work on
                // copies and need no pointer to it.
                text = box->text();
                title = box->windowTitle();
                critical = box->icon() == QMessageBox::Critical;
                oneButton = box->buttons().size() == 1;
                box->accept();
            }
    });
    poll->start(5);
    std::atomic<bool> shown{false};
    std::thread worker([&] {
        ErrorMessageBox("Erreur de communication axe 1");
        shown = true;
    });
    EXPECT_TRUE(platform::dispatcher().serveUntil([&] { return shown.load(); }, std::chrono::seconds(10)));
    worker.join();
    EXPECT_EQ(text, "Erreur de communication axe 1");
    EXPECT_EQ(title, QStringLiteral("Zarvik ASTRO"));  // the program's name, not its file's
    EXPECT_TRUE(critical);
    EXPECT_TRUE(oneButton);
}


// The command thread's notices (a refused order): posted, shown on the main
// thread in a warning box that is not modal, left open until the operator
// closes it; neither the poster nor the main thread waits for it.
TEST(QtUserPrompt, ANoticeIsShownWithoutAnyoneWaitingAndStaysUntilClosed) {
    QtMainThreadServices services;
    std::thread worker([] { platform::showNoticeOnMainThread("Monture parquée : seul le déparking est permis !"); });
    worker.join();  // returned with the main thread not serving
    std::atomic<bool> later{false};
    // This marker is queued behind the notice. Once it has run, the notice posted earlier has had
    // its turn and its box can be looked for.
    platform::dispatcher().post([&] { later = true; });
    EXPECT_TRUE(platform::dispatcher().serveUntil([&] { return later.load(); }, std::chrono::seconds(10)));
    QMessageBox* notice = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) notice = box;
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->text(), QString("Monture parquée : seul le déparking est permis !"));
    EXPECT_EQ(notice->icon(), QMessageBox::Warning);
    EXPECT_EQ(notice->windowTitle(), QStringLiteral("Zarvik ASTRO"));
    EXPECT_FALSE(notice->isModal());
    // Wider than the check above: no other window may hold the application modal either.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    notice->close();
    // A condition that is never true makes serveUntil a fixed 50 ms of event handling, which lets
    // the close take effect before the widgets are scanned.
    platform::dispatcher().serveUntil([] { return false; }, std::chrono::milliseconds(50));
    for (QWidget* w : QApplication::topLevelWidgets())
        EXPECT_FALSE(qobject_cast<QMessageBox*>(w) && w->isVisible());
}

// A client retrying a refused order: ten notices make one box, showing the
// newest text and how many came; once closed, the next opens a fresh one.
TEST(QtUserPrompt, RepeatedNoticesShareOneBoxShowingTheNewestAndTheCount) {
    QtMainThreadServices services;
    // Counts visible boxes only, so one that is closed but not yet deleted does not disturb the
    // result.
    auto visibleNotices = [] {
        std::vector<QMessageBox*> boxes;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) boxes.push_back(box);
        return boxes;
    };
    auto serve = [] { platform::dispatcher().serveUntil([] { return false; }, std::chrono::milliseconds(50)); };
    std::thread worker([] {
        for (int i = 1; i <= 10; ++i) platform::showNoticeOnMainThread("Pointage refusé n° " + std::to_string(i));
    });
    // All ten notices are queued before the main thread handles the first one.
    worker.join();
    serve();
    auto boxes = visibleNotices();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0]->text(), QString::fromUtf8("Pointage refusé n° 10"));
    // The space after the number matters: a count such as 100 would not pass.
    EXPECT_TRUE(boxes[0]->informativeText().startsWith(QStringLiteral("10 "))) << boxes[0]->informativeText().toStdString();
    EXPECT_FALSE(boxes[0]->isModal());
    boxes[0]->close();
    serve();
    EXPECT_TRUE(visibleNotices().empty());

    platform::showNoticeOnMainThread("Monture parquée : seul le déparking est permis !");
    serve();
    boxes = visibleNotices();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0]->text(), QString::fromUtf8("Monture parquée : seul le déparking est permis !"));
    // A notice that came once shows no count, and the ten of the closed box are not carried over.
    EXPECT_TRUE(boxes[0]->informativeText().isEmpty());
    boxes[0]->close();
    serve();
}

}  // namespace
}  // namespace zarvik
