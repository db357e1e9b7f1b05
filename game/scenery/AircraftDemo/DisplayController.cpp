/*
 * Steps through a list of vehicles by hiding the selected one and showing its neighbour, and draws
 * the buttons and hints for it. Button presses go through DisplaySelection(), which wraps the
 * index with ClampSelection() and reaches the objects through the checked vehicle(). The selection
 * field holds the current index between calls.
 */
#include "game/scenery/AircraftDemo/DisplayController.h"

#include "engine/platform/BuildScenes.h"
#include "engine/platform/Platform.h"
#include "engine/scene/Animator.h"
#include "engine/ui/Gui.h"

namespace game::AircraftDemo {

// Wraps by one step rather than by modulo: with 3 vehicles, -1 gives 2 and 3 gives 0, but 5 gives
// 0 as well. With an empty list the result is still out of range, and vehicle() then throws.
int32_t DisplayController::ClampSelection(int32_t index) const {
    const auto n = static_cast<int32_t>(vehicles.size());
    if (index < 0) return n - 1;
    if (index >= n) return 0;
    return index;
}

rb::GameObject& DisplayController::vehicle(int32_t index) const {
    if (index < 0 || static_cast<size_t>(index) >= vehicles.size())
        throw rb::ContentError("no vehicle number " + std::to_string(index) + " (the selector has " +
                               std::to_string(vehicles.size()) + ")");
    rb::GameObject* o = vehicles[static_cast<size_t>(index)].object();
    if (!o) throw rb::ContentError("vehicle number " + std::to_string(index) + " is an empty reference");
    return *o;
}

// The old vehicle is hidden before the new one is shown, so selecting the current index again
// leaves it visible. Vehicles other than these two keep their state. The stored selection must
// already be valid, since it is looked up before any wrapping.
void DisplayController::DisplaySelection(int32_t index) {
    vehicle(selection).set_active(false);
    selection = ClampSelection(index);
    vehicle(selection).set_active(true);
}

std::string DisplayController::GetName(int32_t index) const { return vehicle(ClampSelection(index)).name(); }

void DisplayController::on_enable() { DisplaySelection(selection); }

void DisplayController::on_gui(rb::Gui& gui) {
    const int w = gui.screen_width();
    const int h = gui.screen_height();
    auto f = [](int v) { return static_cast<float>(v); };

    // The neighbours' names serve as captions, so GetName() has to wrap too: at selection 0 this
    // button carries the last vehicle's name.
    if (gui.button({f((w - 600) / 2), 10, 100, 25}, GetName(selection - 1))) DisplaySelection(selection - 1);
    if (gui.button({f((w + 400) / 2), 10, 100, 25}, GetName(selection + 1))) DisplaySelection(selection + 1);
    if (gui.button({20, f(h - 60), 100, 25}, "Landing Gear")) {
        // A vehicle without an Animator ignores the button.
        if (auto* anim = vehicle(selection).get_component<rb::Animator>())
            anim->set_bool("Landing Gear", !anim->get_bool("Landing Gear"));
    }
    if (gui.button({f(w - 200), f(h - 110), 100, 25}, "Reset")) rb::request_build_scene(0);
    if (gui.button({f(w - 200), f(h - 60), 100, 25}, "Exit")) rb::Platform::quit();

    rb::GuiStyle style;
    style.centered = true;
    style.color = {0, 0, 0, 1};
    gui.styled_label({20, 10, 200, 20}, "Right Mouse to Look", style);
    gui.styled_label({20, 30, 200, 20}, "WASD to Move", style);
    gui.styled_label({20, 50, 200, 20}, "Esc to Exit Cinematic", style);
    gui.styled_label({f(w - 200), 10, 200, 20}, k_credit, style);
    style.font_size = 25;
    gui.styled_label({f((w - 200) / 2), 10, 200, 25}, GetName(selection), style);
}

void DisplayController::describe(rb::ClassBuilder<DisplayController>& c) {
    c.field("vehicles", &DisplayController::vehicles)
        .field("selection", &DisplayController::selection)
        .op("DisplaySelection", &DisplayController::DisplaySelection);
}

}  // namespace game::AircraftDemo
