/*
 * Splits a date with the log's calendar decoder and prints it day first, zero-padded, into a fixed
 * 48-character buffer.
 */
#include "foundations/settings/friendly_texts.h"

#include "foundations/logs/log_texts.h"

#include <cstdio>

namespace zarvik {

std::string FriendlyDateTimeText(TDateTime t) {
    const LogCalendarTime c = DecodeLogDateTime(t);
    char text[48];
    std::snprintf(text, sizeof text, "%02d/%02d/%04d %02d:%02d:%02d", c.day, c.month, c.year, c.hour, c.minute,
                  c.second);
    return text;
}

}  // namespace zarvik
