// UI widgets as components. They hold data and behaviour only; the desktop program draws
// them from their object's rect (a 1280x720 reference canvas) and feeds pointer input back.
#pragma once

#include <functional>
#include <string>

#include "engine/core/Event.h"
#include "engine/core/Reflect.h"

namespace rb {

enum class TextAlign { upper_left, upper_center, upper_right, middle_left, middle_center, middle_right, lower_left, lower_center, lower_right };

// A text label. `\n` in the text breaks the line.
class Text : public Component {
public:
    // Room for a line the game rewrites in play (a count, a health, a time), so that a new
    // value is written into the text's own storage.
    Text() { text.reserve(31); }
    std::string text;
    Color color{1, 1, 1, 1};
    int32_t font_size = 24;
    TextAlign alignment = TextAlign::middle_center;
    static void describe(ClassBuilder<Text>& c);
};

// Text placed in the world, facing where its transform faces.
class Text3D : public Component {
public:
    std::string text;
    Color color{1, 1, 1, 1};
    float character_size = 0.1f;
    static void describe(ClassBuilder<Text3D>& c);
};

class Image : public Component {
public:
    Color color{1, 1, 1, 1};
    std::string icon;           // a named built-in icon, drawn over the colour
    float fill_amount = 1.0f;   // 0..1, for gauges
    static void describe(ClassBuilder<Image>& c);
};

// Input that reaches a widget from outside the frame (the desktop's pointer and keyboard, a
// test's click, the bot). The run's journal sets `outside` to record it; while a recording is
// replayed it refuses every source but the replay itself. Returns whether the input may land.
struct WidgetInput {
    enum Kind { click, slider, toggle, text, end_edit };
    static inline std::function<bool(Component&, Kind, float, const std::string&)> outside;
    // True when `c` may take input of this kind now (always inside a frame).
    static bool let(Component& c, Kind k, float value = 0, const std::string& text = {});
};

class Button : public Component {
public:
    bool interactable = true;
    Event on_click;             // scene-wired targets, then listeners added at run time
    Color normal_color{0.22f, 0.24f, 0.28f, 1};
    // Presses the button as a player would: only when active and interactable.
    // Returns whether the press happened.
    bool click();
    bool hovered = false;
    bool pressed = false;
    void on_pointer_down() override { pressed = true; }
    void on_pointer_up() override;
    static void describe(ClassBuilder<Button>& c);
};

class Slider : public Component {
public:
    float value = 0;
    float min_value = 0;
    float max_value = 1;
    bool interactable = true;
    Event on_value_changed;
    void set_value(float v);  // clamps, raises on_value_changed when the value changes
    static void describe(ClassBuilder<Slider>& c);
};

class Toggle : public Component {
public:
    bool is_on = false;
    bool interactable = true;
    Event on_value_changed;
    void set_is_on(bool on);
    static void describe(ClassBuilder<Toggle>& c);
};

class InputField : public Component {
public:
    std::string text;
    int32_t character_limit = 0;  // 0: no limit
    bool interactable = true;
    Event on_end_edit;
    void set_text(std::string t);
    void end_edit();  // raises on_end_edit
    static void describe(ClassBuilder<InputField>& c);
};

void register_ui_components();

}  // namespace rb
