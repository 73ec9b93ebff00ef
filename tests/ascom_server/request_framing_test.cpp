// Where a gathered request ends, on bytes alone: whole, not yet, or refused
// as soon as a bound is passed.
#include <gtest/gtest.h>

#include <span>
#include <string>

#include "ascom_server/request_framing.h"

namespace zarvik::ascom {
namespace {

// Hands raw request bytes to FrameRequest and checks whether they form a whole request, need more
// bytes or are refused, and with which status. The tables go through ExpectFramed, while the later
// tests look at where a request ends and where its Expect line lies. The bounds are small so that
// short strings can pass them: here 64 bytes for the request line, 256 for the head and 100 for
// the body.
constexpr RequestBounds kBounds{64, 256, 100};
constexpr auto Incomplete = RequestFraming::Incomplete;
constexpr auto Whole = RequestFraming::Whole;
constexpr auto Refused = RequestFraming::Refused;

// A request's bytes and how they must be framed (the status 0 unless refused).
struct FramingCase {
    const char* what;
    std::string bytes;
    RequestFraming::Kind kind;
    int status;
};

// Uses EXPECT so that one wrong row doesn't hide the rows after it; what names the row in the
// failure.
void ExpectFramed(std::span<const FramingCase> Cases, const RequestBounds& Bounds) {
    for (const auto& c : Cases) {
        const RequestFraming f = FrameRequest(c.bytes, Bounds);
        EXPECT_EQ(f.kind, c.kind) << c.what;
        EXPECT_EQ(f.status, c.status) << c.what;
    }
}

TEST(RequestFraming, WholeNotYetOrRefusedAsTheBytesCome) {
    const std::string get = "GET /a HTTP/1.1\r\nHost: x\r\n\r\n";
    // Left without the closing blank line, so that each case can add its own headers.
    const std::string put = "PUT /a HTTP/1.1\r\nHost: x\r\n";
    // Odd case and extra spaces on purpose: the header's name and value must be recognised all the
    // same.
    const std::string chunked = put + "transfer-encoding:  Chunked \r\n\r\n";
    // The refusals are 414 for the request line, 431 for the head, 413 for the body and 400 for
    // malformed numbers. Chunk sizes are hexadecimal: A announces ten bytes, and 65 means 101, one
    // over the bound of 100. Sizes 32 and 33 are 50 and 51, together 101, so the second is refused
    // on its size line, before any of its data has come.
    const FramingCase cases[] = {
        {"a head without a body", get, Whole, 0},
        {"a head not yet ended", "GET /a HTTP/1.1\r\nHost: x\r\n", Incomplete, 0},
        {"a second request behind the first", get + "GET /b", Whole, 0},
        {"a request line beyond its bound, unended", std::string(65, 'a'), Refused, 414},
        {"a request line beyond its bound, ended", "GET /" + std::string(60, 'a') + " HTTP/1.1\r\n", Refused, 414},
        {"a head beyond its bound, unended", put + std::string(300, 'h'), Refused, 431},
        {"a head beyond its bound, ended", put + "X: " + std::string(240, 'h') + "\r\n\r\n", Refused, 431},
        {"a body by its length, whole", put + "Content-Length: 3\r\n\r\nabc", Whole, 0},
        {"a body by its length, not yet", put + "content-length:3\r\n\r\nab", Incomplete, 0},
        {"a length beyond the body bound", put + "Content-Length: 101\r\n\r\n", Refused, 413},
        {"a length that overflows", put + "Content-Length: 99999999999999999999999\r\n\r\n", Refused, 413},
        {"a length that is no number", put + "Content-Length: 1a\r\n\r\n", Refused, 400},
        {"chunks, whole", chunked + "3\r\nabc\r\nA;x=1\r\n0123456789\r\n0\r\n\r\n", Whole, 0},
        {"chunks with a trailer, whole", chunked + "3\r\nabc\r\n0\r\nT: v\r\n\r\n", Whole, 0},
        {"chunks, not yet ended", chunked + "3\r\nabc\r\n0\r\n", Incomplete, 0},
        {"a chunk not yet whole", chunked + "3\r\nab", Incomplete, 0},
        {"a chunk size not yet ended", chunked + "3", Incomplete, 0},
        {"a chunk beyond the body bound", chunked + "65\r\n", Refused, 413},
        {"a chunk size that overflows", chunked + "fffffffffffffffffffffff\r\n", Refused, 413},
        {"chunks beyond the body bound together", chunked + "32\r\n" + std::string(50, 'c') + "\r\n33\r\n", Refused, 413},
        {"a chunk size that is no number", chunked + "zz\r\n", Refused, 400},
        {"framing far beyond the body", chunked + [] {
             std::string s;
             // Each chunk carries one body byte but 1007 bytes in all, so five make 5 bytes of
             // body in 5035 bytes of input. The body alone is within its bound; the refusal shows
             // that the framing around it is limited too.
             for (int i = 0; i < 5; ++i) s += "1;" + std::string(1000, 'x') + "\r\nc\r\n";
             return s;
         }(), Refused, 413},
    };
    ExpectFramed(cases, kBounds);
}


TEST(RequestFraming, EachHeadLineEndsInCrLfWithinItsBound) {
    // The fourth number, which kBounds leaves out, limits a single header line.
    constexpr RequestBounds bounds{64, 256, 100, 32};
    const std::string put = "PUT /a HTTP/1.1\r\nHost: x\r\n";
    // The line's CRLF counts towards the 32: "X: " with 27 letters and CRLF makes exactly 32 and
    // passes, while 28 letters make 33. An unended line is refused once it is already too long. A
    // bare LF is an error in the head only; body bytes aren't searched for line ends.
    const FramingCase cases[] = {
        {"a header line at its bound", put + "X: " + std::string(27, 'h') + "\r\n\r\n", Whole, 0},
        {"a header line beyond its bound, ended", put + "X: " + std::string(28, 'h') + "\r\n\r\n", Refused, 431},
        {"a header line beyond its bound, unended", put + "X: " + std::string(40, 'h'), Refused, 431},
        {"a header line within its bound, unended", put + "X: " + std::string(20, 'h'), Incomplete, 0},
        {"a request line ended by a bare LF", "GET /a HTTP/1.1\nHost: x\n\n", Refused, 400},
        {"a header line ended by a bare LF", put + "X: y\n\r\n", Refused, 400},
        {"a head ended by a bare LF", put + "\n", Refused, 400},
        {"a body's bare LF", put + "Content-Length: 3\r\n\r\na\nb", Whole, 0},
    };
    ExpectFramed(cases, bounds);
}

// A whole request says where it ends, whatever its method: the next request
// starts there.
TEST(RequestFraming, AWholeRequestEndsAfterItsOwnBodyWhateverItsMethod) {
    // Put behind every request, so that a framing which simply took all the bytes would give the
    // wrong length.
    const std::string next = "GET /b HTTP/1.1\r\nHost: x\r\n\r\n";
    const struct {
        const char* what;
        std::string request;
    } cases[] = {
        {"a GET without a body", "GET /a HTTP/1.1\r\nHost: x\r\n\r\n"},
        {"a GET with a body by its length", "GET /a HTTP/1.1\r\nContent-Length: 4\r\n\r\nab=c"},
        {"a PUT with neither length nor chunks", "PUT /a HTTP/1.1\r\nHost: x\r\n\r\n"},
        {"a PUT with a body by its length", "PUT /a HTTP/1.1\r\nContent-Length: 3\r\n\r\nabc"},
        {"a DELETE with chunks", "DELETE /a HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n0\r\n\r\n"},
    };
    for (const auto& c : cases) {
        const RequestFraming f = FrameRequest(c.request + next, kBounds);
        EXPECT_EQ(f.kind, Whole) << c.what;
        // The length covers head and body. For the GET with a length that is 17 + 19 + 2 + 4 = 42
        // bytes; the PUT with neither length nor chunks has no body and ends at its blank line.
        EXPECT_EQ(f.bytes, c.request.size()) << c.what;
    }
}

TEST(RequestFraming, AHeadThatAwaitsItsInvitationSaysWhere) {
    const std::string head = "PUT /a HTTP/1.1\r\nHost: x\r\n";
    const std::string expect = "expect:  100-Continue \r\n";
    const std::string bytes = head + expect + "Content-Length: 3\r\n\r\n";
    const RequestFraming waiting = FrameRequest(bytes, kBounds);
    // The head is whole but the three body bytes are still to come, which is when a client waits
    // to be invited.
    EXPECT_EQ(waiting.kind, Incomplete);
    EXPECT_EQ(waiting.expectAt, head.size());
    // expectAt is the offset where the Expect line begins, 26 here, and expectBytes is its full
    // length with spaces and CRLF, 24, so the two together mark out exactly that line.
    EXPECT_EQ(waiting.expectBytes, expect.size());
    // The line is still reported when the body has already arrived.
    EXPECT_EQ(FrameRequest(bytes + "abc", kBounds).expectBytes, expect.size());
    EXPECT_EQ(FrameRequest(head + "Content-Length: 3\r\n\r\n", kBounds).expectBytes, 0u);
    EXPECT_EQ(FrameRequest(head + expect, kBounds).expectBytes, 0u) << "the head is not yet whole";
    // A body that is too long is refused from its announced length, although the client is still
    // waiting to send it.
    EXPECT_EQ(FrameRequest(head + expect + "Content-Length: 101\r\n\r\n", kBounds).status, 413);
}

}  // namespace
}  // namespace zarvik::ascom
