// The Change List's text as the user reads it, written out from the list's format: its two
// header lines, then one line a change with its time and fields in fixed columns.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

namespace quorin_test {

inline const std::string kListHeader =
    "To delete lines or change times use the menu, (select this text box & click the right mouse "
    "button)\n  Time    -Segment-------------     -First-at-position-     -Moved-to-position-\n";

// `text` filled with blanks to `width` characters.
inline std::string Padded(std::string text, std::size_t width) {
    if (text.size() < width) text.append(width - text.size(), ' ');
    return text;
}

// A line's time column: "%3d.%03d" and four blanks.
inline std::string ListTime(int ms) {
    char text[32];
    std::snprintf(text, sizeof text, "%3d.%03d    ", ms / 1000, ms % 1000);
    return text;
}

}  // namespace quorin_test
