/*
 * Turns outside text into a form fit for display, one UTF-8 sequence at a time: utf8_sequence
 * measures and validates, and printable copies, escapes or cuts according to the length it gets
 * back.
 */
#include "engine/core/Printable.h"

#include <cstdio>

namespace rb {

size_t utf8_sequence(std::string_view s, size_t i) {
    auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char b = byte(i);
    if (b < 0x80) return 1;
    size_t n;
    unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
    // C0 and C1 are left out as leads because they could only encode values below 0x80, which fit
    // one byte. The narrowed ranges below work alike: ED A0 80 would be the surrogate U+D800.
    if (b >= 0xC2 && b <= 0xDF) n = 2;
    else if (b == 0xE0) n = 3, lo = 0xA0;
    else if (b >= 0xE1 && b <= 0xEC) n = 3;
    else if (b == 0xED) n = 3, hi = 0x9F;
    else if (b >= 0xEE && b <= 0xEF) n = 3;
    else if (b == 0xF0) n = 4, lo = 0x90;
    else if (b >= 0xF1 && b <= 0xF3) n = 4;
    else if (b == 0xF4) n = 4, hi = 0x8F;
    else return 0;
    // Must precede the reads below: a sequence cut off by the end of the text counts as invalid.
    if (i + n > s.size()) return 0;
    if (byte(i + 1) < lo || byte(i + 1) > hi) return 0;
    for (size_t k = 2; k < n; ++k)
        if (byte(i + k) < 0x80 || byte(i + k) > 0xBF) return 0;
    return n;
}

std::string printable(std::string_view text, size_t max_bytes) {
    std::string out;
    char buf[8];
    size_t i = 0;
    for (; i < text.size() && i < max_bytes;) {
        const auto c = static_cast<unsigned char>(text[i]);
        const size_t n = utf8_sequence(text, i);
        if (n == 0) {
            std::snprintf(buf, sizeof buf, "\\x%02x", c);
            out += buf;
            // Skips just the bad byte, so what follows is judged afresh: E2 41 gives \xe2 and then
            // A.
            ++i;
            continue;
        }
        if (n == 2 && c == 0xC2 && static_cast<unsigned char>(text[i + 1]) < 0xA0) {
            // C1 controls: a terminal takes U+009B as the start of a control sequence.
            std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned>(text[i + 1]) & 0xff);
            out += buf;
        } else if (n > 1) {
            out.append(text.substr(i, n));
        } else if (c == '\\') {
            // Doubled so that a literal backslash followed by n differs from an escaped newline.
            out += "\\\\";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c < 0x20 || c == 0x7f) {
            std::snprintf(buf, sizeof buf, "\\x%02x", c);
            out += buf;
        } else {
            out += static_cast<char>(c);
        }
        i += n;
    }
    if (i < text.size()) out += "...";
    return out;
}

}  // namespace rb
