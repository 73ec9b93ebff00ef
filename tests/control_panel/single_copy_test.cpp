// One copy per user, shown with real processes: this test program started
// again in its --shell-child mode stands in for the control program (see
// main_test.cpp), each child with the activity named on its command line.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <QTemporaryDir>

#include "control_panel/shell/single_copy.h"
#include "process_helpers.h"

namespace zarvik {
namespace {

using testing::StartChild;
using testing::WaitForOutput;

struct Copy {
    std::unique_ptr<QProcess> process;
    QString output;
    int pid = 0;
};

Copy StartCopy(const QString& activity, bool minimised = false) {
    Copy c;
    QStringList args{"--shell-child", activity};
    if (minimised) args << "--minimised";
    c.process = StartChild(args);
    if (WaitForOutput(*c.process, "running", c.output)) c.pid = static_cast<int>(c.process->processId());
    return c;
}

// A second copy that ends at once; its exit code.
int StartCopyThatEnds(const QString& activity) {
    auto p = StartChild({"--shell-child", activity});
    EXPECT_TRUE(p->waitForFinished(20000));
    EXPECT_FALSE(QString::fromUtf8(p->readAllStandardOutput()).contains("running"));
    return p->exitStatus() == QProcess::NormalExit ? p->exitCode() : -1;
}

// Ends a copy as the desktop would (SIGTERM): it leaves its loop and releases its count.
void Stop(Copy& c) {
    c.process->terminate();
    EXPECT_TRUE(c.process->waitForFinished(10000));
    EXPECT_EQ(c.process->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(c.process->exitCode(), 0);
}

std::filesystem::path Folder() { return SingleCopyFolder(); }

TEST(SingleCopy, AConnectedCopyIsBroughtBackAndTheNewOneEnds) {
    Copy first = StartCopy("connected", true);
    ASSERT_GT(first.pid, 0) << first.output.toStdString();
    EXPECT_EQ(ReadInstanceRecord(Folder()).Connected, 1);
    EXPECT_EQ(StartCopyThatEnds("idle"), 0);
    EXPECT_TRUE(WaitForOutput(*first.process, "restored", first.output)) << first.output.toStdString();
    EXPECT_EQ(first.process->state(), QProcess::Running);
    const TInstanceRecord r = ReadInstanceRecord(Folder());
    EXPECT_EQ(r.WindowPid, first.pid);
    EXPECT_EQ(r.Count, 1);
    Stop(first);
    EXPECT_EQ(ReadInstanceRecord(Folder()).Count, 0);
}

TEST(SingleCopy, ABusyCopyIsNeverClosed) {
    for (const char* activity : {"connecting", "commissioning", "ascom"}) {
        SCOPED_TRACE(activity);
        Copy first = StartCopy(activity, true);
        ASSERT_GT(first.pid, 0);
        EXPECT_EQ(StartCopyThatEnds("idle"), 0);
        EXPECT_TRUE(WaitForOutput(*first.process, "restored", first.output));
        EXPECT_EQ(first.process->state(), QProcess::Running);
        EXPECT_EQ(ReadInstanceRecord(Folder()).WindowPid, first.pid);
        EXPECT_EQ(ReadInstanceRecord(Folder()).Count, 1);
        Stop(first);
    }
}

TEST(SingleCopy, AnIdleCopyClosesAndTheNewOneTakesOver) {
    Copy first = StartCopy("idle");
    ASSERT_GT(first.pid, 0);
    Copy second = StartCopy("idle");
    ASSERT_GT(second.pid, 0) << second.output.toStdString();
    ASSERT_TRUE(first.process->waitForFinished(10000));
    EXPECT_EQ(first.process->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(first.process->exitCode(), 0);
    const TInstanceRecord r = ReadInstanceRecord(Folder());
    EXPECT_EQ(r.WindowPid, second.pid);
    EXPECT_EQ(r.Count, 1);
    EXPECT_EQ(r.Connected, 0);
    Stop(second);
}

TEST(SingleCopy, AHungIdleCopyIsKilledAfterFiveSeconds) {
    Copy first = StartCopy("idle");
    ASSERT_GT(first.pid, 0);
    ASSERT_EQ(::kill(first.pid, SIGSTOP), 0);
    const auto start = std::chrono::steady_clock::now();
    Copy second = StartCopy("idle");
    const auto waited = std::chrono::steady_clock::now() - start;
    ASSERT_GT(second.pid, 0) << second.output.toStdString();
    EXPECT_GE(waited, std::chrono::milliseconds(4900));
    ASSERT_TRUE(first.process->waitForFinished(5000));
    EXPECT_EQ(first.process->exitStatus(), QProcess::CrashExit);
    const TInstanceRecord r = ReadInstanceRecord(Folder());
    EXPECT_EQ(r.WindowPid, second.pid);
    EXPECT_EQ(r.Count, 1);
    Stop(second);
}

TEST(SingleCopy, ACrashedCopysRecordIsTakenOver) {
    Copy first = StartCopy("connected");
    ASSERT_GT(first.pid, 0);
    ::kill(first.pid, SIGKILL);
    ASSERT_TRUE(first.process->waitForFinished(5000));
    // The record still says a connected copy runs; its lock says otherwise.
    TInstanceRecord r = ReadInstanceRecord(Folder());
    EXPECT_EQ(r.WindowPid, first.pid);
    EXPECT_EQ(r.Connected, 1);
    Copy second = StartCopy("idle");
    ASSERT_GT(second.pid, 0) << second.output.toStdString();
    r = ReadInstanceRecord(Folder());
    EXPECT_EQ(r.WindowPid, second.pid);
    EXPECT_EQ(r.Connected, 0);
    EXPECT_EQ(r.Count, 1);
    Stop(second);
}

TEST(SingleCopy, TheRecordKeepsItsPackedLayout) {
    const auto bytes = EncodeInstanceRecord({0x01020304, 1, -2});
    ASSERT_EQ(bytes.size(), 2057u);
    EXPECT_EQ(bytes[0], 0x04);
    EXPECT_EQ(bytes[3], 0x01);
    EXPECT_EQ(bytes[4], 1);
    EXPECT_EQ(bytes[5], 0xFE);
    EXPECT_EQ(bytes[8], 0xFF);
    const TInstanceRecord back = DecodeInstanceRecord(bytes.data());
    EXPECT_EQ(back.WindowPid, 0x01020304);
    EXPECT_EQ(back.Count, -2);
    EXPECT_TRUE((TCopyActivity{false, false, false, 1}).Busy());
    EXPECT_FALSE(TCopyActivity{}.Busy());
}

TEST(SingleCopy, TheFolderIsTheUsersOwnAndNobodyElses) {
    QTemporaryDir dir, tmp;
    const QByteArray previous = qgetenv("XDG_RUNTIME_DIR");
    const QByteArray previousTmp = qgetenv("TMPDIR");
    // A temporary folder of the test's own, so the user's real one is never touched.
    qputenv("TMPDIR", tmp.path().toLocal8Bit());
    const auto own = std::filesystem::temp_directory_path() / ("zarvik-" + std::to_string(::getuid()));
    // A runtime folder others can enter is not used.
    ::chmod(dir.path().toLocal8Bit().constData(), 0755);
    qputenv("XDG_RUNTIME_DIR", dir.path().toLocal8Bit());
    EXPECT_EQ(SingleCopyFolder(), own);
    ::chmod(dir.path().toLocal8Bit().constData(), 0700);
    EXPECT_EQ(SingleCopyFolder(), std::filesystem::path(dir.path().toStdString()));
    // Unset: the private folder of this user under the temporary folder.
    qunsetenv("XDG_RUNTIME_DIR");
    EXPECT_EQ(SingleCopyFolder(), own);
    struct stat st {};
    ASSERT_EQ(::stat(own.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(st.st_uid, ::getuid());
    // Made open to others (or by someone else): refused, never used.
    ::chmod(own.c_str(), 0777);
    EXPECT_THROW(SingleCopyFolder(), std::system_error);
    ::chmod(own.c_str(), 0700);
    qputenv("XDG_RUNTIME_DIR", previous);
    if (previousTmp.isEmpty())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", previousTmp);
}

}  // namespace
}  // namespace zarvik
