#pragma once
// printf-style formatting of the drive object's log and error texts.
#include "foundations/helpers/printf_text.h"

namespace zarvik {

inline constexpr TPrintfText& Format = PrintfText;

}  // namespace zarvik
