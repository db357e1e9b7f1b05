// The aircraft selector of the showcase: exactly one of `vehicles` is shown, chosen with the
// previous / next buttons (wrapping round), with buttons for the landing gear, a scene reset
// and quitting, and the control hints.
#pragma once

#include <string>
#include <vector>

#include "engine/core/Reflect.h"

namespace game::AircraftDemo {

class DisplayController : public rb::Component {
public:
    std::vector<rb::TransformRef> vehicles;
    int32_t selection = 0;

    void DisplaySelection(int32_t index);
    std::string GetName(int32_t index) const;
    int32_t ClampSelection(int32_t index) const;

    void on_enable() override;
    void on_gui(rb::Gui& gui) override;
    static void describe(rb::ClassBuilder<DisplayController>& c);

    static constexpr const char* k_credit = "Ridgeback aircraft showcase";

private:
    rb::GameObject& vehicle(int32_t index) const;  // checked
};

}  // namespace game::AircraftDemo
