// A save replaces the earlier file only once every byte is written: a write
// that fails part-way (the process's file-size limit stands in for a full
// disk), a cancelled or abandoned writer, or a folder that cannot be written
// leave the earlier file as it was and nothing beside it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <thread>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "foundations/helpers/whole_file.h"
#include "tests/support/file_size_limit.h"

namespace zarvik {
namespace {

namespace fs = std::filesystem;

class WholeFile : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("whole_file_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        path_ = (dir_ / "saved.txt").string();
        std::ofstream(path_, std::ios::binary) << "earlier\r\n";
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string Contents() const {
        std::ifstream in(path_, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename().string());
        return names;
    }

    fs::path dir_;
    std::string path_;
};

TEST_F(WholeFile, AWriteThatFailsPartWayLeavesTheEarlierFileAndNoTemporary) {
    const std::string big(5000, 'x');
    std::string error;
    bool saved = true;
    {
        FileSizeLimit limit(1024);
        ASSERT_TRUE(limit.ok());
        saved = WriteWholeFile(path_, big, error);
    }
    EXPECT_FALSE(saved);
    EXPECT_NE(error, "");
    EXPECT_EQ(Contents(), "earlier\r\n");
    EXPECT_EQ(Names(), std::vector<std::string>{"saved.txt"});

    error.clear();
    ASSERT_TRUE(WriteWholeFile(path_, big, error)) << error;
    EXPECT_EQ(Contents(), big);
    EXPECT_EQ(Names(), std::vector<std::string>{"saved.txt"});
}

TEST_F(WholeFile, PiecesReplaceTheFileOnlyAtCommit) {
    {
        TWholeFileWriter file(path_);
        ASSERT_TRUE(file.Write("first "));
        ASSERT_TRUE(file.Write(""));
        ASSERT_TRUE(file.Write("second"));
        EXPECT_EQ(Contents(), "earlier\r\n");
        ASSERT_TRUE(file.Commit()) << file.Error();
    }
    EXPECT_EQ(Contents(), "first second");
    EXPECT_EQ(Names(), std::vector<std::string>{"saved.txt"});

    // Cancelled, or dropped without a commit (an exception on the way out).
    for (const bool cancel : {true, false}) {
        SCOPED_TRACE(cancel ? "cancelled" : "abandoned");
        {
            TWholeFileWriter file(path_);
            ASSERT_TRUE(file.Write("never seen"));
            if (cancel) {
                file.Cancel();
                EXPECT_FALSE(file.Commit());
            }
        }
        EXPECT_EQ(Contents(), "first second");
        EXPECT_EQ(Names(), std::vector<std::string>{"saved.txt"});
    }
}

TEST_F(WholeFile, AFailureIsKeptAndLaterWritesDoNothing) {
    TWholeFileWriter file(path_);
    {
        FileSizeLimit limit(16);
        ASSERT_TRUE(limit.ok());
        EXPECT_FALSE(file.Write(std::string(100, 'y')));
    }
    EXPECT_FALSE(file.Ok());
    const std::string reason = file.Error();
    EXPECT_NE(reason, "");
    EXPECT_FALSE(file.Write("z"));
    EXPECT_FALSE(file.Commit());
    EXPECT_EQ(file.Error(), reason);
    EXPECT_EQ(Contents(), "earlier\r\n");
    EXPECT_EQ(Names(), std::vector<std::string>{"saved.txt"});
}

TEST_F(WholeFile, AFolderThatCannotBeWrittenGivesAReason) {
    std::string error;
    EXPECT_FALSE(WriteWholeFile((dir_ / "none" / "x.txt").string(), "bytes", error));
    EXPECT_NE(error, "");
    // The target is a folder: the rename fails, the folder and its contents stay.
    error.clear();
    EXPECT_FALSE(WriteWholeFile(dir_.string(), "bytes", error));
    EXPECT_NE(error, "");
    EXPECT_EQ(Names(), std::vector<std::string>{"saved.txt"});
}

TEST_F(WholeFile, ANewFileGetsTheUsualPermissions) {
    const mode_t mask = ::umask(022);
    std::string error;
    const std::string fresh = (dir_ / "fresh.txt").string();
    ASSERT_TRUE(WriteWholeFile(fresh, "x", error)) << error;
    ::umask(mask);
    struct stat st{};
    ASSERT_EQ(::stat(fresh.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
}

void NoteSignal(int) {}

// Every byte reaches a pipe that takes them a little at a time (short writes),
// while signals interrupt the blocked write; a write that cannot go on gives
// false with the system's reason.
TEST(WriteEveryByte, GoesOnAfterShortWritesAndInterruptionsAndStopsAtAFailure) {
    struct sigaction interrupting {}, previous {};
    interrupting.sa_handler = NoteSignal;  // no SA_RESTART: a blocked write ends with EINTR
    ASSERT_EQ(::sigaction(SIGUSR1, &interrupting, &previous), 0);
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    ::fcntl(fds[1], F_SETPIPE_SZ, 4096);
    std::string sent(1 << 20, '\0');
    for (std::size_t i = 0; i < sent.size(); ++i) sent[i] = static_cast<char>('a' + i % 26);

    const pthread_t writer = ::pthread_self();
    std::atomic<bool> done{false};
    std::string received;
    std::thread reader([&] {
        char buf[1500];
        int reads = 0;
        for (;;) {
            if (!done && ++reads % 16 == 0) ::pthread_kill(writer, SIGUSR1);
            const ssize_t n = ::read(fds[0], buf, sizeof buf);
            if (n <= 0) break;
            received.append(buf, static_cast<std::size_t>(n));
        }
    });
    const bool written = WriteEveryByte(fds[1], sent);
    done = true;
    ::close(fds[1]);
    reader.join();
    ::close(fds[0]);
    EXPECT_TRUE(written);
    EXPECT_TRUE(received == sent) << received.size() << " of " << sent.size() << " bytes";

    // A pipe nobody reads any more, and a descriptor that is not open.
    struct sigaction ignoring {}, previousPipe {};
    ignoring.sa_handler = SIG_IGN;
    ASSERT_EQ(::sigaction(SIGPIPE, &ignoring, &previousPipe), 0);
    ASSERT_EQ(::pipe(fds), 0);
    ::close(fds[0]);
    errno = 0;
    EXPECT_FALSE(WriteEveryByte(fds[1], "lost"));
    EXPECT_EQ(errno, EPIPE);
    ::close(fds[1]);
    EXPECT_FALSE(WriteEveryByte(fds[1], "lost"));
    EXPECT_EQ(errno, EBADF);
    EXPECT_TRUE(WriteEveryByte(fds[1], ""));  // nothing to write: nothing tried
    ::sigaction(SIGPIPE, &previousPipe, nullptr);
    ::sigaction(SIGUSR1, &previous, nullptr);
}

}  // namespace
}  // namespace zarvik
