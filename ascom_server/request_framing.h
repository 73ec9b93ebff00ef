#pragma once
// Where a request gathered from the network ends, judged on its bytes as they
// arrive: the request line and the head up to their blank line, then the body
// by its Content-Length or its chunks. A part beyond its bound is refused as
// soon as the bound is passed, before the rest has come.
#include <cstddef>
#include <string_view>

namespace zarvik::ascom {

struct RequestBounds {
    std::size_t MaxRequestLineBytes;
    // The request line and the headers with their blank line.
    std::size_t MaxHeadBytes;
    // The body once decoded; a chunked body's framing may add as much again.
    std::size_t MaxBodyBytes;
    // One header line with its CR LF (the library parses none longer).
    std::size_t MaxHeaderLineBytes = 8 * 1024;
};

struct RequestFraming {
    // Incomplete: more bytes are needed. Whole: a whole request (body
    // included) starts the bytes. Refused: answer `status` (400 a framing no
    // request has, a line not ended by CR LF included; 413 body, 414 request
    // line, 431 head or one of its lines) and read no further.
    enum Kind { Incomplete, Whole, Refused } kind = Incomplete;
    int status = 0;
    // A whole head that asks to be invited to send its body ("Expect:
    // 100-continue"): where that header line starts, and its bytes with its
    // CR LF (0: none).
    std::size_t expectAt = 0;
    std::size_t expectBytes = 0;
    // Whole: the request's own bytes, its body included, whatever its method
    // (a GET's body too; a head with neither a length nor chunks has none).
    // What follows them is the next request.
    std::size_t bytes = 0;
};

RequestFraming FrameRequest(std::string_view bytes, const RequestBounds& bounds);

}  // namespace zarvik::ascom
