// Decoding one UTF-8 character; malformed bytes read as U+FFFD and advance one byte.
#pragma once

namespace rb::desktop {

inline int utf8_next(const char* p, const char* end, unsigned int& out) {
    auto b = [&](int i) { return static_cast<unsigned char>(p[i]); };
    unsigned char c = b(0);
    int n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    if (n == 0 || end - p < n) {
        out = 0xFFFD;
        return 1;
    }
    unsigned int v = n == 1 ? c : c & (0x7F >> n);
    for (int i = 1; i < n; ++i) {
        if ((b(i) & 0xC0) != 0x80) {
            out = 0xFFFD;
            return 1;
        }
        v = (v << 6) | (b(i) & 0x3F);
    }
    out = v;
    return n;
}

}  // namespace rb::desktop
