// on_gui() drawn with Dear ImGui: one borderless, see-through window over the whole screen,
// opened on the first call of a frame, with labels, boxes and buttons at their pixel rects.
#pragma once

#include "app/desktop/Fonts.h"
#include "engine/ui/Gui.h"

namespace rb::desktop {

class ImGuiGui : public Gui {
public:
    explicit ImGuiGui(const Fonts& fonts) : fonts_(fonts) {}

    void set_screen(int w, int h) {
        width_ = w;
        height_ = h;
    }
    void begin_frame() override;
    // Closes this frame's window; call once the engine's frame is done.
    void end_frame();
    // Whether an on_gui button was under the pointer (or held) in the last frame, so the
    // scene's widgets below leave the pointer to it.
    bool wants_pointer() const { return wants_pointer_; }

    void label(const GuiRect& r, std::string_view text) override;
    void styled_label(const GuiRect& r, std::string_view text, const GuiStyle& style) override;
    void box(const GuiRect& r, std::string_view text) override;
    bool button(const GuiRect& r, std::string_view text) override;
    int screen_width() const override { return width_; }
    int screen_height() const override { return height_; }

private:
    void open();
    const Fonts& fonts_;
    int width_ = 1280, height_ = 720;
    bool open_ = false;
    bool wants_pointer_ = false;
    int next_id_ = 0;
};

}  // namespace rb::desktop
