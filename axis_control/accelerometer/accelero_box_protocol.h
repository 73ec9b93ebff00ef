#pragma once
// Records and wire format of the accelerometer box: one-byte commands, one
// command per TCP connection, replies little-endian. Kept apart from the
// socket and thread machinery so the byte layouts can be checked on their own.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace zarvik {

// One accelerometer's raw reading, in the box's counts.
struct TAcceleroData {
    std::int16_t x = 0;
    std::int16_t y = 0;
    std::int16_t z = 0;
    friend bool operator==(const TAcceleroData&, const TAcceleroData&) = default;
};

// The sensors of axis 1 (polar axis) and axis 2 (declination axis).
struct TAcceleroDatas {
    TAcceleroData Axe1;
    TAcceleroData Axe2;
    friend bool operator==(const TAcceleroDatas&, const TAcceleroDatas&) = default;
};

// Pressure, temperature and humidity sensor, in the box's units.
struct TBME280Data {
    float Pressure = 0.0f;
    float TempBox = 0.0f;
    float RH = 0.0f;
};

// One snapshot of the box.
struct TDataSetPeriodicAbsPos {
    TAcceleroDatas AcceleroDatas;
    double Temperature = 0.0;
    double Pressure = 0.0;
    float RH = 0.0f;
    bool ValidData = false;
};

// An IPv4 address, octets in text order.
struct TIpAddress {
    std::uint8_t IP1 = 0;
    std::uint8_t IP2 = 0;
    std::uint8_t IP3 = 0;
    std::uint8_t IP4 = 0;
    friend bool operator==(const TIpAddress&, const TIpAddress&) = default;
};

struct TNewIPSet {
    TIpAddress IP;
    TIpAddress Mask;
    TIpAddress Gateway;
};

enum class TCommandSet : std::uint8_t {
    Com_NoCommand = 0,
    Com_ReadAccelero1 = 1,
    Com_ReadAccelero2 = 2,
    Com_GetTemperature = 3,
    Com_ChangeIP = 4,
    Com_GetBME280 = 5,
    Com_GetAxisTempStatus = 6,
};

inline constexpr std::uint16_t kAcceleroBoxPort = 50123;

// Dotted-decimal text to an address. Exactly four fields of 1 to 3 decimal
// digits, each at most 255, surrounding blanks allowed. Anything else gives no
// value: a mistyped setting must not silently aim the client at another host.
std::optional<TIpAddress> IPStrToU32(std::string_view text);

// "a.b.c.d"
std::string IpAddressText(const TIpAddress& ip);

// The byte the client sends first; none for Com_NoCommand and
// Com_GetAxisTempStatus (the latter only opens and closes a connection).
std::optional<std::uint8_t> CommandByte(TCommandSet command);

// Length of the box's answer to a command (0 when it sends none).
std::size_t ReplyLength(TCommandSet command);

TAcceleroData DecodeAcceleroReply(std::span<const std::uint8_t, 6> bytes);
double DecodeTemperatureReply(std::span<const std::uint8_t, 8> bytes);
TBME280Data DecodeBME280Reply(std::span<const std::uint8_t, 12> bytes);

// "I" followed by address, mask and gateway, four octets each in text order.
std::array<std::uint8_t, 13> EncodeChangeIPRequest(const TNewIPSet& set);
// The box acknowledges with three bytes of which the first two read "OK".
bool IsChangeIPAcknowledged(std::span<const std::uint8_t, 3> bytes);

}  // namespace zarvik
