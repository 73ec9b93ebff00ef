#pragma once
// A blocking TCP client for one exchange with the accelerometer box: connect
// with a time-out, write, read an exact count with a time-out on each wait for
// data, close. Failures raise EBoxLink with a readable message.
#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>

#include "axis_control/accelerometer/accelero_box_protocol.h"

namespace zarvik {

class EBoxLink : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TBoxConnection {
public:
    TBoxConnection() = default;
    ~TBoxConnection();
    TBoxConnection(const TBoxConnection&) = delete;
    TBoxConnection& operator=(const TBoxConnection&) = delete;

    void Connect(const TIpAddress& host, std::uint16_t port, int connectTimeoutMs);
    void Write(std::span<const std::uint8_t> bytes);
    // Fills the whole buffer; each wait for more data may last readTimeoutMs.
    void ReadExact(std::span<std::uint8_t> buffer, int readTimeoutMs);
    void Close();
    bool Connected() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

}  // namespace zarvik
