/*
 * Translates between the box's bytes and the program's records, and does no input or output of its
 * own. A caller takes the command byte from CommandByte, or the whole request from
 * EncodeChangeIPRequest, reads as many bytes as ReplyLength gives, and passes them to the decoder
 * for that command. The decoders' fixed span sizes equal those lengths, so the two must change
 * together. Nothing is kept from one call to the next.
 */
#include "axis_control/accelerometer/accelero_box_protocol.h"

#include <bit>
#include <cstring>

namespace zarvik {

namespace {

std::string_view trimBlanks(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
        s.remove_suffix(1);
    return s;
}

std::optional<std::uint8_t> parseOctet(std::string_view field) {
    // Three digits at most keep the sum within 999, so it cannot overflow before the range test.
    // Leading zeros are read as decimal: "007" gives 7.
    if (field.empty() || field.size() > 3) return std::nullopt;
    unsigned value = 0;
    for (char c : field) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    if (value > 255) return std::nullopt;
    return static_cast<std::uint8_t>(value);
}

template <typename T, std::size_t N>
T fromLittleEndian(const std::uint8_t* p) {
    static_assert(sizeof(T) == N);
    std::array<std::uint8_t, N> raw{};
    // A big-endian host takes the bytes in reverse order. Going through an array and memcpy also
    // avoids reading a T from an address that may not be aligned for it.
    for (std::size_t i = 0; i < N; ++i)
        raw[i] = p[std::endian::native == std::endian::little ? i : N - 1 - i];
    T value;
    std::memcpy(&value, raw.data(), N);
    return value;
}

}  // namespace

std::optional<TIpAddress> IPStrToU32(std::string_view text) {
    text = trimBlanks(text);
    std::array<std::uint8_t, 4> octets{};
    for (std::size_t i = 0; i < 4; ++i) {
        const std::size_t dot = text.find('.');
        const bool last = i == 3;
        // The first three fields must end in a dot and the fourth must not: "1.2.3" fails at the
        // third field, "1.2.3.4.5" at the fourth.
        if (last != (dot == std::string_view::npos)) return std::nullopt;
        const auto octet = parseOctet(last ? text : text.substr(0, dot));
        if (!octet) return std::nullopt;
        octets[i] = *octet;
        if (!last) text.remove_prefix(dot + 1);
    }
    return TIpAddress{octets[0], octets[1], octets[2], octets[3]};
}

std::string IpAddressText(const TIpAddress& ip) {
    return std::to_string(ip.IP1) + "." + std::to_string(ip.IP2) + "." + std::to_string(ip.IP3) + "." +
           std::to_string(ip.IP4);
}

std::optional<std::uint8_t> CommandByte(TCommandSet command) {
    switch (command) {
        case TCommandSet::Com_ReadAccelero1: return 0x31;
        case TCommandSet::Com_ReadAccelero2: return 0x32;
        case TCommandSet::Com_GetTemperature: return 0x33;
        case TCommandSet::Com_GetBME280: return 0x34;
        case TCommandSet::Com_ChangeIP: return 0x49;
        case TCommandSet::Com_NoCommand:
        case TCommandSet::Com_GetAxisTempStatus: return std::nullopt;
    }
    // Reached only by a value outside the enumerators; with no default label, the compiler can
    // warn when a new command is left out.
    return std::nullopt;
}

std::size_t ReplyLength(TCommandSet command) {
    switch (command) {
        case TCommandSet::Com_ReadAccelero1:
        case TCommandSet::Com_ReadAccelero2: return 6;
        case TCommandSet::Com_GetTemperature: return 8;
        case TCommandSet::Com_GetBME280: return 12;
        case TCommandSet::Com_ChangeIP: return 3;
        case TCommandSet::Com_NoCommand:
        case TCommandSet::Com_GetAxisTempStatus: return 0;
    }
    return 0;
}

TAcceleroData DecodeAcceleroReply(std::span<const std::uint8_t, 6> bytes) {
    return TAcceleroData{fromLittleEndian<std::int16_t, 2>(&bytes[0]), fromLittleEndian<std::int16_t, 2>(&bytes[2]),
                         fromLittleEndian<std::int16_t, 2>(&bytes[4])};
}

double DecodeTemperatureReply(std::span<const std::uint8_t, 8> bytes) {
    return fromLittleEndian<double, 8>(bytes.data());
}

TBME280Data DecodeBME280Reply(std::span<const std::uint8_t, 12> bytes) {
    return TBME280Data{fromLittleEndian<float, 4>(&bytes[0]), fromLittleEndian<float, 4>(&bytes[4]),
                       fromLittleEndian<float, 4>(&bytes[8])};
}

std::array<std::uint8_t, 13> EncodeChangeIPRequest(const TNewIPSet& set) {
    // The first byte must stay equal to what CommandByte gives for Com_ChangeIP.
    return {0x49,
            set.IP.IP1, set.IP.IP2, set.IP.IP3, set.IP.IP4,
            set.Mask.IP1, set.Mask.IP2, set.Mask.IP3, set.Mask.IP4,
            set.Gateway.IP1, set.Gateway.IP2, set.Gateway.IP3, set.Gateway.IP4};
}

// The third byte is not looked at.
bool IsChangeIPAcknowledged(std::span<const std::uint8_t, 3> bytes) { return bytes[0] == 'O' && bytes[1] == 'K'; }

}  // namespace zarvik
