/*
 * Follows the ad that TestAds reports, times it and turns presses into the calls that click or end
 * it. update() keeps the ad in what_, which the other methods read as the sign that a panel is up;
 * end() clears it, whether a video ran out or the button was pressed. Banners keep no state here:
 * their box is worked out from AdMediation on each call. Hit tests and drawing use the same boxes,
 * so set_window() must follow the window's size.
 */
#include "app/desktop/TestAdOverlay.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <imgui.h>
#include <string>

#include "app/desktop/UiLayout.h"
#include "engine/core/Engine.h"

namespace rb::desktop {

namespace {

constexpr float k_banner_h = 50, k_standard_w = 320;  // reference pixels
constexpr float k_button_w = 150, k_button_h = 48, k_margin = 20;

}  // namespace

void TestAdOverlay::set_window(float w, float h) {
    w_ = w;
    h_ = h;
    scale_ = CanvasFit::for_window(w, h).scale;
}

void TestAdOverlay::update(double dt) {
    std::optional<AdOnScreen> now = TestAds::on_screen();
    if (!now) {
        what_.reset();
        press_ = Press::none;
        return;
    }
    // Another format or unit is a new ad: its clock starts at zero and this frame's dt is left
    // out, so a long frame that opened the ad does not shorten it.
    if (!what_ || what_->format != now->format || what_->unit != now->unit) {
        what_ = std::move(now);
        elapsed_ = 0;
        press_ = Press::none;
        clicked_ = false;
        return;
    }
    // A negative dt counts as none, so the countdown cannot run backwards.
    elapsed_ += std::max(0.0, dt);
    if (is_video() && elapsed_ >= k_video_length) end(true);
}

bool TestAdOverlay::is_video() const { return what_ && what_->format != AdFormat::interstitial; }

bool TestAdOverlay::can_close() const { return what_ && (is_video() || elapsed_ >= k_close_after); }

float TestAdOverlay::progress() const {
    if (!is_video()) return 0;
    return static_cast<float>(std::clamp(elapsed_ / k_video_length, 0.0, 1.0));
}

// Clears what_ at once rather than at the next update(), so a second press in the same frame
// cannot end the ad twice.
void TestAdOverlay::end(bool watched) {
    TestAds::finish_showing(watched);
    what_.reset();
    press_ = Press::none;
}

TestAdOverlay::Box TestAdOverlay::panel() const { return {0, 0, w_, h_}; }

// Measured from the window's top right corner. In a window 1280 wide at scale 1 it spans x 1110 to
// 1260 and y 20 to 68.
TestAdOverlay::Box TestAdOverlay::button() const {
    float s = scale_;
    return {w_ - (k_margin + k_button_w) * s, k_margin * s, w_ - k_margin * s, (k_margin + k_button_h) * s};
}

std::optional<TestAdOverlay::Box> TestAdOverlay::banner() const {
    if (!AdMediation::banner_visible()) return std::nullopt;
    float bh = k_banner_h * scale_;
    // A standard banner is cut to the window when that is narrower. At scale 1 in 1280 x 720 it is
    // 320 wide, so x runs from 480 to 800 and, at the bottom, y from 670 to 720.
    float bw = AdMediation::banner_type() == BannerType::smart ? w_ : std::min(w_, k_standard_w * scale_);
    float x0 = (w_ - bw) * 0.5f;
    if (AdMediation::banner_position() == BannerPosition::top) return Box{x0, 0, x0 + bw, bh};
    return Box{x0, h_ - bh, x0 + bw, h_};
}

bool TestAdOverlay::covers(float x, float y) const {
    if (shown()) return true;
    auto b = banner();
    return b && b->contains(x, y);
}

bool TestAdOverlay::pointer_down(float x, float y) {
    if (!shown()) return covers(x, y);  // a banner press goes nowhere
    // A press on a button that does not work yet is stored as a body press; released there it
    // neither closes the ad nor counts as a click.
    press_ = button().contains(x, y) && can_close() ? Press::button : Press::body;
    return true;
}

void TestAdOverlay::pointer_up(float x, float y) {
    // The press is used up before anything else, so it acts once. With none stored, as when the
    // finger went down before this ad appeared, the release does nothing.
    Press p = press_;
    press_ = Press::none;
    if (!shown()) return;
    if (p == Press::button && button().contains(x, y) && can_close()) {
        // The argument is worked out before end() runs, which matters because is_video() reads the
        // what_ that end() clears.
        end(!is_video());  // an interstitial closes as seen; a video skipped is not watched
    } else if (p == Press::body && !button().contains(x, y)) {
        TestAds::click_showing();
        clicked_ = true;
    }
}

bool TestAdOverlay::press_button() {
    if (!shown() || !can_close()) return false;
    press_ = Press::none;
    end(!is_video());
    return true;
}

// ---------------------------------------------------------------------------------------
// Drawing

void TestAdOverlay::draw_text(ImDrawList* dl, const char* text, float px, float cx, float cy, unsigned col) const {
    // cx and cy are the text's middle. The huge width limit and the zero wrap keep it on one line,
    // and rounding puts it on whole pixels.
    ImFont* f = fonts_.for_pixels(px);
    ImVec2 size = f->CalcTextSizeA(px, 1e9f, 0, text);
    dl->AddText(f, px, {std::round(cx - size.x * 0.5f), std::round(cy - size.y * 0.5f)}, col, text);
}

void TestAdOverlay::draw(ImDrawList* dl) const {
    const float s = scale_;
    const unsigned white = IM_COL32(255, 255, 255, 255), dim = IM_COL32(200, 205, 215, 255);
    const unsigned badge = IM_COL32(255, 196, 0, 255);
    if (auto b = banner(); b && !shown()) {
        dl->AddRectFilled({b->x0, b->y0}, {b->x1, b->y1}, IM_COL32(245, 245, 245, 255));
        dl->AddRect({b->x0, b->y0}, {b->x1, b->y1}, IM_COL32(60, 60, 60, 255));
        float cy = (b->y0 + b->y1) * 0.5f;
        float bw = 90 * s;
        dl->AddRectFilled({b->x0 + 6 * s, b->y0 + 8 * s}, {b->x0 + 6 * s + bw, b->y1 - 8 * s}, badge, 4 * s);
        draw_text(dl, "Test ad", 18 * s, b->x0 + 6 * s + bw * 0.5f, cy, IM_COL32(0, 0, 0, 255));
        // Centred in what the badge leaves free: with the strip from 480 to 800 at scale 1, the
        // middle is (480 + 90 + 800) / 2 = 685.
        draw_text(dl, "Banner \xC2\xB7 nothing is sent anywhere", 18 * s, (b->x0 + bw + b->x1) * 0.5f, cy,
                  IM_COL32(30, 30, 30, 255));
    }
    if (!what_) return;

    dl->AddRectFilled({0, 0}, {w_, h_}, IM_COL32(16, 18, 26, 255));
    // The label sits where no game screen has one, so the panel cannot pass for the game's.
    dl->AddRectFilled({k_margin * s, k_margin * s}, {(k_margin + 150) * s, (k_margin + k_button_h) * s}, badge, 6 * s);
    draw_text(dl, "Test ad", 26 * s, (k_margin + 75) * s, (k_margin + k_button_h * 0.5f) * s, IM_COL32(0, 0, 0, 255));

    std::string title;
    switch (what_->format) {
        case AdFormat::interstitial: title = "Interstitial"; break;
        case AdFormat::rewarded_video: title = "Rewarded video"; break;
        case AdFormat::network_video: title = "Video \xC2\xB7 " + what_->unit; break;
    }
    draw_text(dl, title.c_str(), 56 * s, w_ * 0.5f, h_ * 0.42f, white);
    draw_text(dl, "This is a test ad. Nothing is sent anywhere.", 26 * s, w_ * 0.5f, h_ * 0.42f + 60 * s, dim);
    if (clicked_) draw_text(dl, "Ad clicked (test: nothing opens)", 26 * s, w_ * 0.5f, h_ * 0.42f + 100 * s, badge);

    Box b = button();
    bool on = can_close();
    dl->AddRectFilled({b.x0, b.y0}, {b.x1, b.y1}, on ? IM_COL32(70, 75, 90, 255) : IM_COL32(40, 42, 50, 255), 6 * s);
    char label[32] = "Skip";
    if (!is_video()) {
        // Rounded up, so the count never shows 0 while the button is still waiting: 0.5 s in it
        // reads 2, at 1.2 s it reads 1.
        if (on) std::snprintf(label, sizeof label, "Close \xC3\x97");
        else std::snprintf(label, sizeof label, "Close in %d", static_cast<int>(std::ceil(k_close_after - elapsed_)));
    }
    draw_text(dl, label, 26 * s, (b.x0 + b.x1) * 0.5f, (b.y0 + b.y1) * 0.5f, on ? white : dim);
    if (on) {
        // The one button has the keyboard's and the pad's focus, framed as the game's is.
        float pad = 5 * s;
        // The dark stroke is wider than the bright one drawn over it, which leaves a thin dark
        // edge on both sides of the frame.
        dl->AddRect({b.x0 - pad, b.y0 - pad}, {b.x1 + pad, b.y1 + pad}, IM_COL32(10, 10, 12, 200), 8 * s, 0, 6 * s);
        dl->AddRect({b.x0 - pad, b.y0 - pad}, {b.x1 + pad, b.y1 + pad}, badge, 8 * s, 0, 3.5f * s);
    }

    if (is_video()) {
        float x0 = 80 * s, x1 = w_ - 80 * s, y0 = h_ - 70 * s, y1 = h_ - 56 * s;
        dl->AddRectFilled({x0, y0}, {x1, y1}, IM_COL32(60, 62, 72, 255), 7 * s);
        dl->AddRectFilled({x0, y0}, {x0 + (x1 - x0) * progress(), y1}, badge, 7 * s);
        int left = static_cast<int>(std::ceil(k_video_length - elapsed_));
        if (left > 0) std::snprintf(label, sizeof label, "Ends in %d s", left);
        else std::snprintf(label, sizeof label, "Done");
        draw_text(dl, label, 18 * s, w_ * 0.5f, y0 - 20 * s, dim);
    }
}

// The engine goes first so that an ad opened during its step is picked up by update() in the same
// frame. From the next call on the engine stands still until the ad is gone.
void step_behind_ads(Engine& engine, TestAdOverlay& ads, double dt) {
    if (!ads.shown()) engine.step(dt);
    ads.update(dt);
}

}  // namespace rb::desktop
