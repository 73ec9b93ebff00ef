#pragma once
// printf-style formatting of the drive object's log and error texts: the
// program's one helper, under the drive layer's short name.
#include "foundations/helpers/printf_text.h"

namespace zarvik {

inline constexpr TPrintfText& Format = PrintfText;

}  // namespace zarvik
