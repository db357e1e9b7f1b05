// Checks the desktop smoke test's screenshots of the Sandbox fixture scene at 1280x720:
//   ShotCheck IDLE.png CLICKED.png
//   ShotCheck --like A.png B.png   (the same picture drawn at two 3D view sizes)
//   ShotCheck --same A.png B.png   (the same picture drawn two ways: merged or piece by piece)
//   ShotCheck --alike[=N] A.png B.png  (the same picture with bodies drawn at coarser detail)
//   ShotCheck --cells A.png B.png  (--like for any scene: the cells only, no RunButton)
// IDLE: rendered (not blank), the RunButton's colour fills its rect (canvas centre, 260x64)
// and stops at its edges, DoneText hidden. CLICKED (RunButton clicked, 2 s later): the
// green DoneText shows in its rect. --like: both are 1280x720 and the mean colour of each of
// 4x4 cells of A is within 24 of B's, so a smaller 3D view still covers the whole window, and
// A's RunButton keeps its sharp edges (the UI is drawn over the stretched view at full size).
// --same: the same size, and no pixel differs by more than 3 in any channel except at most
// 1 in 2,000 of them (edges the rasteriser may round the other way), none of those by more
// than 64. --alike: the same size, at most 1 in N (50) pixels differ by more than 3, and the mean
// colour of every 80x80 square is within 8 of B's (small parts and rounded edges may go, no
// body may change its look). Exit 0 when every check holds; each failure is printed.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <stb_image.h>
#include <string>

namespace {

struct Shot {
    int w = 0, h = 0;
    unsigned char* px = nullptr;
    bool load(const char* file) {
        int n = 0;
        px = stbi_load(file, &w, &h, &n, 3);
        return px != nullptr;
    }
    ~Shot() { stbi_image_free(px); }
    const unsigned char* at(int x, int y) const { return px + (static_cast<size_t>(y) * w + x) * 3; }
};

int failures = 0;

void check(bool ok, const std::string& what) {
    if (!ok) {
        std::printf("FAIL: %s\n", what.c_str());
        ++failures;
    }
}

// The Image colour [0.2, 0.45, 0.8], or its hovered look (the pointer may rest on it).
bool button_blue(const unsigned char* p) {
    auto near = [&](int r, int g, int b) {
        return std::abs(p[0] - r) <= 12 && std::abs(p[1] - g) <= 12 && std::abs(p[2] - b) <= 12;
    };
    return near(51, 115, 204) || near(80, 135, 211);
}

// The DoneText colour [0.3, 0.9, 0.4] at the centre of its glyphs.
bool done_green(const unsigned char* p) { return p[1] > 170 && p[0] < 130 && p[2] < 150 && p[1] > p[0] + 60; }

int count_green(const Shot& s, int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) n += done_green(s.at(x, y));
    return n;
}

std::string px_text(const unsigned char* p) {
    char b[48];
    std::snprintf(b, sizeof b, "(%d, %d, %d)", p[0], p[1], p[2]);
    return b;
}

// RunButton: window rect x 510..770, y 328..392 (canvas centre, 260x64; window y down).
void check_button(const Shot& idle) {
    // Inside near every edge, clear of the label in the middle:
    const int inside[][2] = {{514, 332}, {514, 388}, {766, 332}, {766, 388}, {560, 331}, {720, 389}, {530, 360}, {750, 360}};
    for (auto& q : inside)
        check(button_blue(idle.at(q[0], q[1])), "RunButton colour missing at " + std::to_string(q[0]) + "," +
                                                    std::to_string(q[1]) + ": " + px_text(idle.at(q[0], q[1])));
    // Just outside every edge:
    const int outside[][2] = {{505, 360}, {775, 360}, {640, 323}, {640, 397}, {505, 330}, {775, 390}};
    for (auto& q : outside)
        check(!button_blue(idle.at(q[0], q[1])), "RunButton colour spills to " + std::to_string(q[0]) + "," +
                                                     std::to_string(q[1]) + ": " + px_text(idle.at(q[0], q[1])));
}

int compare_cells(const Shot& a, const Shot& b, bool button) {
    check(a.w == 1280 && a.h == 720 && b.w == a.w && b.h == a.h, "the screenshots are not both 1280x720");
    if (failures) return 1;
    if (button) check_button(a);
    int worst = 0;
    for (int cy = 0; cy < 4; ++cy)
        for (int cx = 0; cx < 4; ++cx) {
            long sa[3] = {}, sb[3] = {};
            for (int y = cy * 180; y < (cy + 1) * 180; ++y)
                for (int x = cx * 320; x < (cx + 1) * 320; ++x)
                    for (int c = 0; c < 3; ++c) {
                        sa[c] += a.at(x, y)[c];
                        sb[c] += b.at(x, y)[c];
                    }
            for (int c = 0; c < 3; ++c) {
                int d = static_cast<int>(std::labs(sa[c] - sb[c]) / (180 * 320));
                worst = std::max(worst, d);
                check(d <= 24, "cell " + std::to_string(cx) + "," + std::to_string(cy) + " channel " + std::to_string(c) +
                                   " differs by " + std::to_string(d));
            }
        }
    if (failures) return 1;
    std::printf("screenshots alike: the largest cell difference is %d\n", worst);
    return 0;
}

// `alike`: 0 for --same, else the N of --alike.
int compare_pixels(const Shot& a, const Shot& b, long alike) {
    check(a.w == b.w && a.h == b.h && a.w > 0, "the screenshots are not of one size");
    if (failures) return 1;
    if (alike) {
        const int side = 80;
        int worst_square = 0;
        for (int y0 = 0; y0 < a.h; y0 += side)
            for (int x0 = 0; x0 < a.w; x0 += side) {
                long sa[3] = {}, sb[3] = {}, n = 0;
                for (int y = y0; y < std::min(a.h, y0 + side); ++y)
                    for (int x = x0; x < std::min(a.w, x0 + side); ++x, ++n)
                        for (int c = 0; c < 3; ++c) {
                            sa[c] += a.at(x, y)[c];
                            sb[c] += b.at(x, y)[c];
                        }
                for (int c = 0; c < 3; ++c) worst_square = std::max(worst_square, static_cast<int>(std::labs(sa[c] - sb[c]) / n));
            }
        check(worst_square <= 8, "an 80x80 square's mean colour differs by " + std::to_string(worst_square));
    }
    long off = 0;
    int worst = 0;
    for (int y = 0; y < a.h; ++y)
        for (int x = 0; x < a.w; ++x) {
            int d = 0;
            for (int c = 0; c < 3; ++c) d = std::max(d, std::abs(a.at(x, y)[c] - b.at(x, y)[c]));
            worst = std::max(worst, d);
            off += d > 3;
        }
    const long allowed = static_cast<long>(a.w) * a.h / (alike ? alike : 2000);
    check(off <= allowed, std::to_string(off) + " pixels differ by more than 3 (at most " + std::to_string(allowed) + ")");
    if (!alike) check(worst <= 64, "a pixel differs by " + std::to_string(worst));
    if (failures) return 1;
    std::printf("screenshots %s: %ld pixels differ by more than 3, the largest difference %d\n", alike ? "alike" : "the same",
                off, worst);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc == 4 ? argv[1] : "";
    const long alike = mode == "--alike" ? 50 : mode.rfind("--alike=", 0) == 0 ? std::atol(mode.c_str() + 8) : 0;
    if (mode == "--same" || mode == "--like" || mode == "--cells" || alike > 0) {
        Shot a, b;
        if (!a.load(argv[2]) || !b.load(argv[3])) {
            std::printf("FAIL: cannot read the screenshots\n");
            return 1;
        }
        if (mode == "--like" || mode == "--cells") return compare_cells(a, b, mode == "--like");
        return compare_pixels(a, b, alike);
    }
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s IDLE.png CLICKED.png\n", argv[0]);
        return 2;
    }
    Shot idle, clicked;
    if (!idle.load(argv[1]) || !clicked.load(argv[2])) {
        std::printf("FAIL: cannot read the screenshots\n");
        return 1;
    }
    for (const Shot* s : {&idle, &clicked})
        check(s->w == 1280 && s->h == 720, "screenshot is " + std::to_string(s->w) + "x" + std::to_string(s->h) + ", not 1280x720");
    if (failures) return 1;

    // Not blank: a sky gradient, ground, crates and text give many colours.
    std::set<int> colours;
    for (int y = 0; y < idle.h; y += 4)
        for (int x = 0; x < idle.w; x += 4) {
            const unsigned char* p = idle.at(x, y);
            colours.insert(p[0] << 16 | p[1] << 8 | p[2]);
        }
    check(colours.size() >= 50, "only " + std::to_string(colours.size()) + " colours: the picture is blank");

    check_button(idle);

    // DoneText: window rect x 490..790, y 460..500; hidden until the delay after the click.
    int before = count_green(idle, 490, 460, 790, 500), after = count_green(clicked, 490, 460, 790, 500);
    check(before == 0, "DoneText shows before the click (" + std::to_string(before) + " green pixels)");
    check(after >= 40, "DoneText did not show after the click (" + std::to_string(after) + " green pixels)");
    // ...and only there.
    check(count_green(clicked, 0, 0, 1280, 455) == 0, "green DoneText pixels above its rect");

    if (failures) return 1;
    std::printf("screenshots ok: %zu colours, RunButton in its rect, DoneText %d -> %d pixels\n", colours.size(), before, after);
    return 0;
}
