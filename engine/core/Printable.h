// Text that came from outside the program (a stored key or name, a file's own words) as it may
// be shown in the log or the UI: no control code reaches a terminal or a label.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace rb {

// TEXT with every control character (C0, DEL and the C1 range U+0080-U+009F) written as an
// escape (\n, \t, \x1b, \u009b), a backslash as \\, and bytes that are not UTF-8 as \xNN.
// Longer than MAX_BYTES of input, it is cut there (at a character's start) and ends in "...".
std::string printable(std::string_view text, size_t max_bytes = 200);

// The length of the valid UTF-8 sequence that starts at text[i]; 0 when none does there
// (overlong forms, surrogates and code points above U+10FFFF are not valid).
size_t utf8_sequence(std::string_view text, size_t i);

}  // namespace rb
