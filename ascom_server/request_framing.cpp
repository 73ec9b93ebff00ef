/*
 * Finds where an HTTP request ends in the bytes gathered so far. FrameRequest checks the request
 * line, walks the headers to the blank line while noting the few that matter, then measures the
 * body by chunks or by length. Nothing is kept between calls: each one starts again at the first
 * byte, so the caller must pass the whole buffer again once more has arrived. Bounds are tested
 * before a missing line end is reported as incomplete, which keeps an endless line from being
 * awaited forever.
 */
#include "ascom_server/request_framing.h"

#include <algorithm>

namespace zarvik::ascom {
namespace {

// Folds ASCII letters only, so the result does not depend on the locale.
bool SameNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

constexpr RequestFraming kIncomplete{RequestFraming::Incomplete, 0, 0, 0, 0};
constexpr RequestFraming WholeOf(std::size_t bytes) { return {RequestFraming::Whole, 0, 0, 0, bytes}; }
constexpr RequestFraming RefusedWith(int status) { return {RequestFraming::Refused, status, 0, 0, 0}; }

// A chunked body from `at`: counted as its bytes arrive, decoded and framed.
RequestFraming FrameChunked(std::string_view b, std::size_t at, const RequestBounds& limits) {
    constexpr std::size_t kMaxSizeLine = 1024;
    // Limits the raw bytes, since tiny chunks are mostly framing: a one-byte chunk takes six
    // bytes. With a body bound of 10000 this gives 24096, which stops such a body after about 4000
    // chunks.
    const std::size_t rawBound = 2 * limits.MaxBodyBytes + 4096;
    std::size_t pos = at;
    std::size_t decoded = 0;
    // For a body of 5 CR LF hello CR LF 0 CR LF CR LF, the first chunk moves pos from 0 to 3 and
    // then to 10, the zero chunk to 13, and the blank line ends the body at 15.
    for (;;) {
        if (pos - at > rawBound) return RefusedWith(413);
        const std::size_t end = b.find('\n', pos);
        // pos never passes the end of the bytes, so this unsigned difference cannot wrap.
        if (end == std::string_view::npos) return b.size() - pos > kMaxSizeLine ? RefusedWith(400) : kIncomplete;
        if (end - pos > kMaxSizeLine) return RefusedWith(400);
        std::size_t size = 0;
        std::size_t i = pos;
        for (; i < end; ++i) {
            const char ch = b[i];
            const int digit = ch >= '0' && ch <= '9'   ? ch - '0'
                              : ch >= 'a' && ch <= 'f' ? ch - 'a' + 10
                              : ch >= 'A' && ch <= 'F' ? ch - 'A' + 10
                                                       : -1;
            // Reading stops at the first character that is not a hex digit, be it the CR or an
            // extension: 1A;x gives 1 * 16 + 10 = 26.
            if (digit < 0) break;
            size = size * 16 + static_cast<std::size_t>(digit);
            // Tested after every digit, so a long run of digits is refused before size can grow
            // far enough to overflow.
            if (decoded + size > limits.MaxBodyBytes) return RefusedWith(413);
        }
        if (i == pos) return RefusedWith(400);
        pos = end + 1;
        if (size == 0) {
            // Trailer lines up to the blank line that ends the body.
            for (;;) {
                if (pos - at > rawBound) return RefusedWith(413);
                const std::size_t lineEnd = b.find('\n', pos);
                if (lineEnd == std::string_view::npos)
                    return b.size() - pos > kMaxSizeLine ? RefusedWith(431) : kIncomplete;
                const bool blank = lineEnd == pos || (lineEnd == pos + 1 && b[pos] == '\r');
                pos = lineEnd + 1;
                if (blank) return WholeOf(pos);
            }
        }
        decoded += size;
        // The 2 is the CR LF after the chunk's data; pos moves only once all of it has arrived.
        if (b.size() < pos + size + 2) return b.size() - at > rawBound ? RefusedWith(413) : kIncomplete;
        pos += size + 2;
    }
}

}  // namespace

RequestFraming FrameRequest(std::string_view b, const RequestBounds& limits) {
    const std::size_t lineEnd = b.find('\n');
    // The bound includes the line end. With a bound of 10, a line whose LF is the tenth byte
    // passes, and ten bytes without an LF still wait for more.
    if (lineEnd == std::string_view::npos ? b.size() > limits.MaxRequestLineBytes
                                          : lineEnd + 1 > limits.MaxRequestLineBytes)
        return RefusedWith(414);
    if (lineEnd == std::string_view::npos) return kIncomplete;
    if (lineEnd == 0 || b[lineEnd - 1] != '\r') return RefusedWith(400);

    // The header lines up to the blank one, each ended by CR LF and within
    // its bound, the whole head within its own.
    bool chunked = false;
    bool haveLength = false;
    std::string_view length;
    std::size_t expectAt = 0, expectBytes = 0;
    std::size_t pos = lineEnd + 1;
    for (;;) {
        const std::size_t end = b.find('\n', pos);
        if (end == std::string_view::npos) {
            if (b.size() > limits.MaxHeadBytes || b.size() - pos > limits.MaxHeaderLineBytes) return RefusedWith(431);
            return kIncomplete;
        }
        if (end + 1 > limits.MaxHeadBytes || end + 1 - pos > limits.MaxHeaderLineBytes) return RefusedWith(431);
        if (end == pos || b[end - 1] != '\r') return RefusedWith(400);
        const std::string_view line = b.substr(pos, end - 1 - pos);
        const std::size_t lineAt = pos;
        pos = end + 1;
        if (line.empty()) break;
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos) continue;
        const std::string_view name = line.substr(0, colon);
        const std::string_view value = Trim(line.substr(colon + 1));
        if (SameNoCase(name, "Transfer-Encoding") && SameNoCase(value, "chunked")) chunked = true;
        if (SameNoCase(name, "Content-Length") && !haveLength) {
            haveLength = true;
            length = value;
        }
        // Only the first such header is noted; expectBytes still being 0 means none has been seen.
        if (SameNoCase(name, "Expect") && SameNoCase(value, "100-continue") && expectBytes == 0) {
            expectAt = lineAt;
            expectBytes = pos - lineAt;
        }
    }
    const std::size_t bodyAt = pos;

    RequestFraming framed = WholeOf(bodyAt);
    // Chunks take precedence: a Content-Length beside them is not even read as a number.
    if (chunked) {
        framed = FrameChunked(b, bodyAt, limits);
    } else if (haveLength) {
        if (length.empty() ||
            !std::all_of(length.begin(), length.end(), [](char ch) { return ch >= '0' && ch <= '9'; }))
            return RefusedWith(400);
        // Eighteen digits always fit in 64 bits, so the sum below cannot overflow there. Leading
        // zeros count towards the eighteen.
        if (length.size() > 18) return RefusedWith(413);
        std::size_t bodyBytes = 0;
        for (const char ch : length) bodyBytes = bodyBytes * 10 + static_cast<std::size_t>(ch - '0');
        if (bodyBytes > limits.MaxBodyBytes) return RefusedWith(413);
        framed = b.size() >= bodyAt + bodyBytes ? WholeOf(bodyAt + bodyBytes) : kIncomplete;
    }
    // Set on an incomplete request too: a client that waits for its invitation has sent only the
    // head, so the caller must learn of it before the body comes.
    if (framed.kind != RequestFraming::Refused) {
        framed.expectAt = expectAt;
        framed.expectBytes = expectBytes;
    }
    return framed;
}

}  // namespace zarvik::ascom
