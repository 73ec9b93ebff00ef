#pragma once
// UTF-8 and the Western single-byte code page (the one the program's files
// and file names were always written in): one decoder, one encoder and one
// table of the code page's bytes 0x80 to 0x9F for every caller.
#include <cstddef>
#include <optional>
#include <string>

namespace zarvik {

// Decodes the UTF-8 sequence at s[i] (i < s.size()). A valid one gives its
// code point, i past it. A malformed one (a stray or unknown byte, a sequence
// cut short, an overlong form, a surrogate, a value past U+10FFFF) gives none,
// i past the bytes it spans: the lead and the continuation bytes read before
// the fault. An overlong form never decodes ("\xC0\x8A" is no line feed).
// A caller that goes on byte by byte puts i back itself.
std::optional<char32_t> DecodeUtf8(const std::string& s, std::size_t& i);

// Appends the UTF-8 form of a code point.
void AppendUtf8(std::string& out, char32_t c);

// The code point of a byte of the Western code page; none for the five
// bytes it leaves unused (0x81, 0x8D, 0x8F, 0x90, 0x9D).
std::optional<char32_t> WesternCodePoint(unsigned char b);

// The byte of the Western code page holding a code point; none when the code
// page has no such character.
std::optional<unsigned char> WesternByte(char32_t c);

}  // namespace zarvik
