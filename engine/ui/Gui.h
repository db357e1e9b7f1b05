// The immediate-mode GUI that components draw in on_gui(): labels, boxes and buttons at pixel
// rectangles (origin top-left of the window). The desktop program draws them; headless, a
// recording form keeps what was drawn and can press a button by its text, so tests and
// scenarios can drive on_gui code too.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"

namespace rb {

struct GuiRect {
    float x = 0, y = 0, w = 0, h = 0;
};

// How a label's text is drawn. font_size 0: the GUI's own size.
struct GuiStyle {
    bool centered = false;
    Color color{1, 1, 1, 1};
    int font_size = 0;
};

class Gui {
public:
    virtual ~Gui() = default;
    virtual void begin_frame() {}  // the engine calls it before each GUI pass
    virtual void label(const GuiRect& r, std::string_view text) = 0;
    // A label with its own alignment, colour and size; a GUI that has no styles draws a plain one.
    virtual void styled_label(const GuiRect& r, std::string_view text, const GuiStyle& /*style*/) { label(r, text); }
    virtual void box(const GuiRect& r, std::string_view text) = 0;
    // True in the frame the button was clicked.
    virtual bool button(const GuiRect& r, std::string_view text) = 0;
    // The drawing area in pixels, which on_gui code lays itself out against.
    virtual int screen_width() const { return 1280; }
    virtual int screen_height() const { return 720; }
};

class RecordingGui : public Gui {
public:
    struct Item {
        enum Kind { label, box, button } kind;
        GuiRect rect;
        std::string text;
        GuiStyle style = {};
    };
    void label(const GuiRect& r, std::string_view text) override { items_.push_back({Item::label, r, std::string(text)}); }
    void styled_label(const GuiRect& r, std::string_view text, const GuiStyle& style) override {
        items_.push_back({Item::label, r, std::string(text), style});
    }
    void box(const GuiRect& r, std::string_view text) override { items_.push_back({Item::box, r, std::string(text)}); }
    bool button(const GuiRect& r, std::string_view text) override {
        items_.push_back({Item::button, r, std::string(text)});
        for (auto it = pending_.begin(); it != pending_.end(); ++it)
            if (*it == text) {
                pending_.erase(it);
                return true;
            }
        return false;
    }
    // The next frame's button with this text reports a click.
    void press(std::string text) { pending_.push_back(std::move(text)); }
    // What the last frame drew; the engine clears it at the start of each GUI pass.
    const std::vector<Item>& items() const { return items_; }
    void begin_frame() override { items_.clear(); }
    int screen_width() const override { return width_; }
    int screen_height() const override { return height_; }
    void set_screen_size(int w, int h) {
        width_ = w;
        height_ = h;
    }

private:
    std::vector<Item> items_;
    std::vector<std::string> pending_;
    int width_ = 1280, height_ = 720;
};

}  // namespace rb
