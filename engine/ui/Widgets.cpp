/*
 * Puts input into the widgets and lists their fields by name for the class registry. Button,
 * Slider, Toggle and InputField each pass an input through WidgetInput::let before it lands, so a
 * refused one changes no value and raises no event. Slider and Toggle drop a value they already
 * hold before asking, and store a new one before raising their event, so listeners read the new
 * state.
 */
#include "engine/ui/Widgets.h"

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/core/Printable.h"
#include "engine/ui/Focus.h"

namespace rb {

// Input made inside a step passes without asking, as does all input while no hook is set. The hook
// is tested first because calling an empty std::function throws.
bool WidgetInput::let(Component& c, Kind k, float value, const std::string& text) {
    if (!outside || Engine::get().in_step()) return true;
    return outside(c, k, value, text);
}

void Text::describe(ClassBuilder<Text>& c) {
    // The pairs cover every TextAlign value; a new one needs its own pair here to have a name.
    c.field("text", &Text::text)
        .field("color", &Text::color)
        .field("font_size", &Text::font_size)
        .enum_field("alignment", &Text::alignment,
                    {{"upper_left", TextAlign::upper_left}, {"upper_center", TextAlign::upper_center},
                     {"upper_right", TextAlign::upper_right}, {"middle_left", TextAlign::middle_left},
                     {"middle_center", TextAlign::middle_center}, {"middle_right", TextAlign::middle_right},
                     {"lower_left", TextAlign::lower_left}, {"lower_center", TextAlign::lower_center},
                     {"lower_right", TextAlign::lower_right}});
}

void Text3D::describe(ClassBuilder<Text3D>& c) {
    c.field("text", &Text3D::text).field("color", &Text3D::color).field("character_size", &Text3D::character_size);
}

void Image::describe(ClassBuilder<Image>& c) {
    c.field("color", &Image::color).field("icon", &Image::icon).field("fill_amount", &Image::fill_amount);
}

bool Button::click() {
    if (!is_active_and_enabled() || !interactable) return false;
    // Asked last, so a press on an inactive or non-interactable button never reaches the hook.
    if (!WidgetInput::let(*this, WidgetInput::click)) return false;
    on_click.raise();
    return true;
}

void Button::on_pointer_up() {
    // A click needs the press and the release on the button: pressed from on_pointer_down, hovered
    // at release. The flag is cleared before click(), so handlers already see the button released.
    bool was = pressed;
    pressed = false;
    if (was && hovered) click();
}

void Button::describe(ClassBuilder<Button>& c) {
    c.field("interactable", &Button::interactable)
        .field("on_click", &Button::on_click)
        .field("normal_color", &Button::normal_color);
}

void Slider::set_value(float v) {
    // Clamped before the comparison: with a range of 0 to 1 and value 1, a call with 5 becomes 1
    // and ends at the next line with no event.
    v = clampf(v, min_value, max_value);
    if (v == value) return;
    if (!WidgetInput::let(*this, WidgetInput::slider, v)) return;
    value = v;
    on_value_changed.raise();
}

void Slider::describe(ClassBuilder<Slider>& c) {
    c.field("value", &Slider::value)
        .field("min_value", &Slider::min_value)
        .field("max_value", &Slider::max_value)
        .field("interactable", &Slider::interactable)
        .field("on_value_changed", &Slider::on_value_changed);
}

void Toggle::set_is_on(bool on) {
    if (on == is_on) return;
    if (!WidgetInput::let(*this, WidgetInput::toggle, on ? 1.0f : 0.0f)) return;
    is_on = on;
    on_value_changed.raise();
}

void Toggle::describe(ClassBuilder<Toggle>& c) {
    c.field("is_on", &Toggle::is_on)
        .field("interactable", &Toggle::interactable)
        .field("on_value_changed", &Toggle::on_value_changed);
}

void InputField::set_text(std::string t) {
    if (character_limit > 0) {
        // Characters, not bytes: a cut never splits one.
        size_t end = 0;
        // With a limit of 2, "aéb" (1 + 2 + 1 bytes) moves end from 0 to 1 to 3, leaving "aé". The
        // max keeps the loop advancing by at least a byte, and the min below stops resize from
        // padding the text if the last step runs past its end.
        for (int32_t n = 0; end < t.size() && n < character_limit; ++n) end += std::max<size_t>(1, utf8_sequence(t, end));
        t.resize(std::min(end, t.size()));
    }
    // The hook receives the text after the cut, exactly what is about to be stored.
    if (!WidgetInput::let(*this, WidgetInput::text, 0, t)) return;
    text = std::move(t);
}

void InputField::end_edit() {
    if (!WidgetInput::let(*this, WidgetInput::end_edit)) return;
    on_end_edit.raise();
}

void InputField::describe(ClassBuilder<InputField>& c) {
    c.field("text", &InputField::text)
        .field("character_limit", &InputField::character_limit)
        .field("interactable", &InputField::interactable)
        .field("on_end_edit", &InputField::on_end_edit);
}

void register_ui_components() {
    ClassRegistry::add<Text>("Text");
    ClassRegistry::add<Text3D>("Text3D");
    ClassRegistry::add<Image>("Image");
    ClassRegistry::add<Button>("Button");
    ClassRegistry::add<Slider>("Slider");
    ClassRegistry::add<Toggle>("Toggle");
    ClassRegistry::add<InputField>("InputField");
    ClassRegistry::add<FocusFirst>("FocusFirst");
}

}  // namespace rb
