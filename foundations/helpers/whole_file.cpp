/*
 * Replaces a file by filling a temporary one and renaming it over the target. The constructor
 * opens the temporary file, Write adds bytes, and Commit syncs, closes and renames in that order;
 * Fail, Cancel and the destructor end in CloseAndRemove. An fd_ of -1 makes Write and Commit
 * return false, and a non-empty temp_ names a file still to be unlinked.
 */
#include "foundations/helpers/whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace zarvik {
namespace {

// Shared by the writers of this process, so two on one target get different names; the process id
// keeps other processes apart.
std::atomic<unsigned> temporaryCount{0};

// The folder of a path, for syncing the rename ("." for a bare name).
std::string FolderOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

TWholeFileWriter::TWholeFileWriter(std::string target) : target_(std::move(target)) {
    // Created with the permissions a new file gets (the umask applies), in the
    // target's folder so that the rename never crosses file systems.
    for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
        temp_ = target_ + ".part" + std::to_string(::getpid()) + "-" + std::to_string(temporaryCount++);
        fd_ = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        // Only a name already taken is worth another try with the next count.
        if (fd_ < 0 && errno != EEXIST) break;
    }
    if (fd_ < 0) {
        // Emptied first, or Fail would unlink a file that this writer did not create.
        temp_.clear();
        Fail();
    }
}

TWholeFileWriter::~TWholeFileWriter() { CloseAndRemove(); }

bool TWholeFileWriter::Fail() {
    // errno is read before CloseAndRemove, whose calls may change it.
    if (error_.empty()) error_ = std::strerror(errno);
    CloseAndRemove();
    return false;
}

void TWholeFileWriter::CloseAndRemove() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!temp_.empty()) ::unlink(temp_.c_str());
    temp_.clear();
}

bool TWholeFileWriter::Write(std::string_view bytes) {
    if (fd_ < 0) return false;
    return WriteEveryByte(fd_, bytes) || Fail();
}

bool TWholeFileWriter::Commit() {
    if (fd_ < 0) return false;
    // Synced before the rename, so that the target's name never leads to bytes still unwritten
    // after a crash.
    if (::fsync(fd_) != 0) return Fail();
    const int fd = fd_;
    // Given up before close: after a failed close, Fail must not close a number that another
    // thread may have reopened.
    fd_ = -1;
    if (::close(fd) != 0) return Fail();
    if (::rename(temp_.c_str(), target_.c_str()) != 0) return Fail();
    // The temporary name is gone now; the destructor has nothing to unlink.
    temp_.clear();
    // The rename itself reaches the disk with its folder.
    const int dir = ::open(FolderOf(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

void TWholeFileWriter::Cancel() { CloseAndRemove(); }

bool WriteEveryByte(int fd, std::string_view bytes) noexcept {
    const char* data = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, data, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        left -= static_cast<std::size_t>(n);
    }
    return true;
}

bool WriteWholeFile(const std::string& fileName, std::string_view bytes, std::string& error) {
    TWholeFileWriter file(fileName);
    if (file.Write(bytes) && file.Commit()) return true;
    error = file.Error();
    return false;
}

}  // namespace zarvik
