// The test ad providers on screen, as an ad SDK shows its ads in test mode, drawn over
// everything and labelled "Test ad":
//   banner        a strip at the top or bottom while the mediation package shows one
//                 (smart: the window's width; standard: 320 x 50 reference pixels)
//   interstitial  a full-screen panel whose close button works after two seconds
//   video         (rewarded or network) a full-screen panel with a five-second progress
//                 bar and a skip button (not watched); at the end it completes by itself
// A press on a panel outside its button is an ad click (only network videos report one).
// Nothing is sent or opened anywhere: the buttons only end the ad through TestAds.
//
// The clock is the program's real frame time, not game time: an ad shown over a paused game
// still runs. While a full-screen ad is up it takes every press, so nothing reaches the UI
// below; a banner takes the presses on its own strip. Enter and Escape, or the pad's A and B,
// press the panel's button (framed as the game's focus is once it works).
#pragma once

#include <optional>

#include "app/desktop/Fonts.h"
#include "kits/ads/Ads.h"

struct ImDrawList;

namespace rb {
class Engine;
}

namespace rb::desktop {

class TestAdOverlay {
public:
    static constexpr double k_close_after = 2.0;   // interstitial: seconds before it can close
    static constexpr double k_video_length = 5.0;  // video: seconds to the end

    // A rectangle in window pixels, origin top left.
    struct Box {
        float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        bool contains(float x, float y) const { return x >= x0 && x < x1 && y >= y0 && y < y1; }
    };

    explicit TestAdOverlay(const Fonts& fonts) : fonts_(fonts) {}

    void set_window(float w, float h);
    // Follows what TestAds has on screen and advances the ad's clock by `dt` real seconds;
    // ends a video that has played to its end. Call once a frame, after the engine's step.
    void update(double dt);

    bool shown() const { return what_.has_value(); }  // a full-screen ad is up
    const std::optional<AdOnScreen>& what() const { return what_; }
    double elapsed() const { return elapsed_; }
    bool can_close() const;  // the panel's button works (a video's skip always does)
    float progress() const;  // a video's 0..1

    Box panel() const;
    Box button() const;  // close (interstitial) or skip (video)
    std::optional<Box> banner() const;

    // Window pixels. pointer_down returns whether the overlay took the press; its button acts
    // on release over itself, as the UI's buttons do.
    bool pointer_down(float x, float y);
    void pointer_up(float x, float y);
    // The keyboard's Enter or Escape, the pad's A or B: the panel's button, once it works.
    // Returns whether the ad ended.
    bool press_button();
    // Whether this point is the overlay's, so the UI below must not be hovered there.
    bool covers(float x, float y) const;

    void draw(ImDrawList* dl) const;

private:
    enum class Press { none, button, body };
    bool is_video() const;
    void end(bool watched);
    void draw_text(ImDrawList* dl, const char* text, float px, float cx, float cy, unsigned col) const;

    const Fonts& fonts_;
    float w_ = 1280, h_ = 720, scale_ = 1;
    std::optional<AdOnScreen> what_;
    double elapsed_ = 0;
    Press press_ = Press::none;
    bool clicked_ = false;  // the panel was pressed once: say so, as an SDK's test ad would
};

// One frame of the game beside the overlay: the engine steps by `dt` unless a full-screen
// ad is up, which stops the game's clock as a phone pauses the app behind one (nothing
// happens to the player meanwhile); then the overlay follows by the same real time.
void step_behind_ads(Engine& engine, TestAdOverlay& ads, double dt);

}  // namespace rb::desktop
