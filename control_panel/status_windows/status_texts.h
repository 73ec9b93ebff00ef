#pragma once
// Small text helpers shared by the status windows (printf-style, "." as the
// decimal separator whatever the locale).
#include <QString>

#include <string>

#include "foundations/helpers/printf_text.h"

namespace zarvik {

inline QString QFormatC(const std::string& s) { return QString::fromStdString(s); }

}  // namespace zarvik
