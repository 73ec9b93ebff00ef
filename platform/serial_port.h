#pragma once
// A serial line in raw mode: 8 data bits, no flow control of any kind (so the
// bytes 0x11 and 0x13 pass), reads and writes bounded by time-outs.
#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

class SerialPort {
public:
    SerialPort() = default;
    ~SerialPort();
    SerialPort(const SerialPort&) = delete;
    SerialPort& operator=(const SerialPort&) = delete;

    // Opens an existing device for reading and writing, exclusively.
    // Returns false with errorText set when it cannot be opened or configured.
    bool open(const std::string& devicePath, std::uint32_t baud, bool twoStopBits, std::string& errorText);
    void close();
    bool isOpen() const { return fd_ >= 0; }

    // Drops whatever arrived and was not read yet.
    void discardInput();
    // Writes all bytes within timeoutMs; returns how many went out, -1 on error.
    long write(const std::uint8_t* data, std::size_t count, int timeoutMs);
    // Reads until `count` bytes arrived or timeoutMs passed; returns how many
    // were read (possibly 0), -1 on error.
    long read(std::uint8_t* data, std::size_t count, int timeoutMs);

private:
    int fd_ = -1;
};

}  // namespace platform
