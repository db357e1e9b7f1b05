// ridgeback_icon OUT_DIR SIZE...: the program's icon, OUT_DIR/SIZExSIZE/ridgeback.png for each
// size. The picture is the game's own UI art: a scene of UI widgets (the store's rifle and the
// HUD's crosshair over a slate badge) laid out and drawn by the desktop program's UI layer,
// and its triangles filled here in software (4 x 4 samples a pixel), so no display is needed.
#include <imgui.h>
#include <stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/desktop/Fonts.h"
#include "app/desktop/UiLayer.h"
#include "engine/core/Scene.h"
#include "engine/ui/Widgets.h"

namespace {

using namespace rb;

// The badge on the 1280x720 reference canvas: a 700 x 700 square at its centre.
constexpr float k_badge = 700;

// Null `icon` leaves the Image's own default, which is how the badge and the ridge become plain
// coloured shapes. The returned object can serve as the parent of later widgets.
GameObject& widget(Scene& s, GameObject* parent, const char* name, Vec2 pos, Vec2 size, Color c, const char* icon) {
    GameObject& o = s.create_object(name, parent);
    RectData r;
    r.position = pos;
    r.size = size;
    o.rect = r;
    Image& img = o.add_component<Image>();
    img.color = c;
    if (icon) img.icon = icon;
    return o;
}

// Triangles must come in paint order, as each blends over the samples already there; pixels() then
// averages every ss x ss block into one pixel. Size 16 with ss 4 keeps 64 x 64 samples.
struct Raster {
    int size, ss;
    std::vector<float> rgba;  // premultiplied, ss*size squared samples
    // All samples start at zero, so whatever no triangle covers stays transparent in the PNG.
    Raster(int n, int s) : size(n), ss(s), rgba(static_cast<size_t>(n * s) * (n * s) * 4, 0.0f) {}

    // Fills one triangle of window pixels, colours interpolated, blended over what is there.
    void triangle(const ImDrawVert& a, const ImDrawVert& b, const ImDrawVert& c, float x0, float y0, float k) {
        const int n = size * ss;
        // (x0, y0) is the window point that lands on sample (0, 0), and k is icon pixels per
        // window pixel. For size 64, x = 990 gives (990 - 290) * 64 / 700 * 4 = 256, the right
        // edge of the buffer.
        auto X = [&](const ImDrawVert& v) { return (v.pos.x - x0) * k * ss; };
        auto Y = [&](const ImDrawVert& v) { return (v.pos.y - y0) * k * ss; };
        float ax = X(a), ay = Y(a), bx = X(b), by = Y(b), cx = X(c), cy = Y(c);
        // Twice the signed area. Dividing the weights by it makes them positive inside the
        // triangle for either winding, and the test below keeps a degenerate triangle from
        // dividing by zero.
        float area = (bx - ax) * (cy - ay) - (by - ay) * (cx - ax);
        if (std::fabs(area) < 1e-9f) return;
        // Clamping the bounding box to the buffer cuts off what lies outside the badge; a triangle
        // wholly outside leaves an empty range and writes nothing.
        int minx = std::max(0, static_cast<int>(std::floor(std::min({ax, bx, cx}))));
        int maxx = std::min(n - 1, static_cast<int>(std::ceil(std::max({ax, bx, cx}))));
        int miny = std::max(0, static_cast<int>(std::floor(std::min({ay, by, cy}))));
        int maxy = std::min(n - 1, static_cast<int>(std::ceil(std::max({ay, by, cy}))));
        auto col = [](ImU32 c, int shift) { return static_cast<float>((c >> shift) & 0xff) / 255.0f; };
        for (int y = miny; y <= maxy; ++y)
            for (int x = minx; x <= maxx; ++x) {
                float px = x + 0.5f, py = y + 0.5f;
                // w0, w1 and w2 are the shares of a, b and c at the sample's centre. They add up
                // to 1, and a negative one means the centre is outside.
                float w0 = ((bx - px) * (cy - py) - (by - py) * (cx - px)) / area;
                float w1 = ((cx - px) * (ay - py) - (cy - py) * (ax - px)) / area;
                float w2 = 1 - w0 - w1;
                if (w0 < 0 || w1 < 0 || w2 < 0) continue;
                float* d = &rgba[(static_cast<size_t>(y) * n + x) * 4];
                float alpha = w0 * col(a.col, 24) + w1 * col(b.col, 24) + w2 * col(c.col, 24);
                for (int ch = 0; ch < 3; ++ch) {
                    float v = w0 * col(a.col, ch * 8) + w1 * col(b.col, ch * 8) + w2 * col(c.col, ch * 8);
                    // Vertex colours are not premultiplied, so v is scaled by alpha here.
                    // Half-transparent white over an empty sample stores 0.5, and a second layer
                    // gives 0.5 + 0.5 * 0.5 = 0.75.
                    d[ch] = v * alpha + d[ch] * (1 - alpha);
                }
                d[3] = alpha + d[3] * (1 - alpha);
            }
    }

    // Returns size * size RGBA bytes, row by row, with straight alpha as PNG wants it.
    std::vector<unsigned char> pixels() const {
        std::vector<unsigned char> out(static_cast<size_t>(size) * size * 4);
        const int n = size * ss;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
                for (int ch = 0; ch < 4; ++ch) {
                    float sum = 0;
                    for (int j = 0; j < ss; ++j)
                        for (int i = 0; i < ss; ++i)
                            sum += rgba[((static_cast<size_t>(y) * ss + j) * n + x * ss + i) * 4 + ch];
                    float v = sum / static_cast<float>(ss * ss);
                    if (ch < 3) {
                        // Colour is divided by the block's mean alpha so that edges do not darken.
                        // With 4 of 16 samples opaque at red 0.8, mean red is 0.2 and mean alpha
                        // 0.25, giving red 0.8 (204) and alpha 64.
                        float a = 0;
                        for (int j = 0; j < ss; ++j)
                            for (int i = 0; i < ss; ++i) a += rgba[((static_cast<size_t>(y) * ss + j) * n + x * ss + i) * 4 + 3];
                        a /= static_cast<float>(ss * ss);
                        v = a > 0 ? v / a : 0;  // back from premultiplied
                    }
                    out[(static_cast<size_t>(y) * size + x) * 4 + ch] =
                        static_cast<unsigned char>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255));
                }
        return out;
    }
};

}  // namespace

// The scene is drawn once and its triangle list is filled again for each size. Returns 2 for bad
// arguments and 1 when a PNG could not be written; sizes ahead of a bad one are already on disk.
int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: ridgeback_icon OUT_DIR SIZE...\n");
        return 2;
    }
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    // Same size as the reference canvas and as set_window() below; the badge's corner x0, y0 is
    // worked out from these numbers, so they must change together.
    io.DisplaySize = {1280, 720};
    io.DeltaTime = 1.0f / 60;
    desktop::Fonts fonts;
    fonts.load();
    unsigned char* tex = nullptr;
    int tw = 0, th = 0;
    // Asking for the pixels builds the font atlas, so the fonts must be loaded before this.
    io.Fonts->GetTexDataAsRGBA32(&tex, &tw, &th);

    Scene scene("Icon");
    GameObject& badge = widget(scene, nullptr, "Badge", {0, 0}, {k_badge, k_badge}, {0.13f, 0.17f, 0.2f, 1}, nullptr);
    widget(scene, &badge, "Ridge", {0, -170}, {k_badge, 360}, {0.32f, 0.45f, 0.24f, 1}, nullptr);
    widget(scene, &badge, "Rifle", {0, -20}, {600, 300}, {0.9f, 0.78f, 0.42f, 1}, "gun_g2");
    widget(scene, &badge, "Sight", {0, 140}, {260, 260}, {0.1f, 0.1f, 0.1f, 0}, "crosshair");

    scene.begin();  // widgets draw once they are live
    desktop::UiLayer ui(fonts);
    ui.set_window(1280, 720);
    // The draw list belongs to a frame, so NewFrame() comes before it is fetched and drawn into.
    ImGui::NewFrame();
    ImDrawList* dl = ImGui::GetBackgroundDrawList();
    ui.layout(&scene);
    ui.draw(dl);

    // The badge's corner nearest the window's origin: 640 - 350 = 290 and 360 - 350 = 10.
    const float x0 = 640 - k_badge / 2, y0 = 360 - k_badge / 2;
    int rc = 0;
    for (int a = 2; a < argc; ++a) {
        // Text that is no number reads as 0 and fails the range check. The upper limit also bounds
        // memory: 1024 needs 4096 x 4096 samples of four floats, 256 MiB.
        int size = std::atoi(argv[a]);
        if (size < 16 || size > 1024) {
            std::fprintf(stderr, "ridgeback_icon: bad size %s\n", argv[a]);
            return 2;
        }
        Raster r(size, 4);
        const float k = static_cast<float>(size) / k_badge;
        for (int i = 0; i + 2 < dl->IdxBuffer.Size; i += 3)
            r.triangle(dl->VtxBuffer[dl->IdxBuffer[i]], dl->VtxBuffer[dl->IdxBuffer[i + 1]],
                       dl->VtxBuffer[dl->IdxBuffer[i + 2]], x0, y0, k);
        std::filesystem::path dir = std::filesystem::path(argv[1]) / (std::to_string(size) + "x" + std::to_string(size));
        std::filesystem::create_directories(dir);
        std::string file = (dir / "ridgeback.png").string();
        std::vector<unsigned char> px = r.pixels();
        if (!stbi_write_png(file.c_str(), size, size, 4, px.data(), size * 4)) {
            std::fprintf(stderr, "ridgeback_icon: cannot write %s\n", file.c_str());
            // A failed write is remembered for the exit code while the remaining sizes are still
            // tried.
            rc = 1;
        }
    }
    ImGui::EndFrame();
    ImGui::DestroyContext();
    return rc;
}
