#pragma once
// Files written whole or not at all. The bytes go to a temporary file beside
// the target, which replaces the target (one rename) only once every byte is
// written and on disk; until then, and after any failure, the earlier file
// stays as it was and no temporary file is left. Every save of the program
// goes through here. Not shared between threads.
#include <string>
#include <string_view>

namespace zarvik {

// For a file written in pieces (a download, a long listing). A failure is
// kept: later writes do nothing and Commit returns false with the first
// failure's reason.
class TWholeFileWriter {
public:
    explicit TWholeFileWriter(std::string target);
    ~TWholeFileWriter();
    TWholeFileWriter(const TWholeFileWriter&) = delete;
    TWholeFileWriter& operator=(const TWholeFileWriter&) = delete;

    // Unbuffered, every byte or a failure: a short write is never taken for
    // a whole one.
    bool Write(std::string_view bytes);
    // Puts the file in place of the target; false with a reason when it
    // cannot (the earlier file then stays).
    bool Commit();
    // Drops what was written; the earlier file stays.
    void Cancel();

    bool Ok() const { return error_.empty(); }
    // The system's reason for the first failure, "" while none.
    const std::string& Error() const { return error_; }
    const std::string& Target() const { return target_; }

private:
    bool Fail();
    void CloseAndRemove();

    std::string target_, temp_, error_;
    int fd_ = -1;
};

// The bytes as the whole of fileName; false with the system's reason when it
// cannot be written.
bool WriteWholeFile(const std::string& fileName, std::string_view bytes, std::string& error);

// Writes every byte to an open descriptor: a short write goes on with the
// rest, a write a signal interrupted is made again. False, with errno set,
// at the first failure.
bool WriteEveryByte(int fd, std::string_view bytes) noexcept;

}  // namespace zarvik
