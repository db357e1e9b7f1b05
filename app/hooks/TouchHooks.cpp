// hold NAME / release NAME: a touch-kit button or key is held / let go ("Fire", "Escape", "Z").
// axis NAME VALUE: a touch-kit axis reads VALUE until changed.
// Names may have spaces and need no quotes: "hold Lean Left", "axis Joystick Move X 0.5".
// Like a device, the change shows from the next frame on.
// expect cursor captured|free: the game holds the pointer for the look, or leaves it to the UI.
#include <cmath>
#include <cstdlib>

#include "app/ScenarioHooks.h"
#include "kits/touch/TouchInput.h"

namespace rb {

namespace {

std::string joined(const std::vector<std::string>& words, size_t from, size_t to) {
    std::string s;
    for (size_t i = from; i < to; ++i) s += (i > from ? " " : "") + words[i];
    return s;
}

bool touch_command(const ScenarioLine& l, std::string& failure) {
    const std::string& cmd = l.words[0];
    const auto& w = l.words;
    if (cmd == "hold" || cmd == "release") {
        if (w.size() < 2) {
            failure = "expected " + cmd + " NAME, got no name";
            return true;
        }
        // One name may be a button of the rig or any key: both are fed, the game reads either.
        std::string name = joined(w, 1, w.size());
        TouchInput::feed_button(name, cmd == "hold");
        TouchInput::feed_key(name, cmd == "hold");
        return true;
    }
    if (cmd == "axis") {
        if (w.size() < 3) {
            failure = "expected axis NAME VALUE, got " + std::to_string(w.size() - 1) + " word(s)";
            return true;
        }
        std::string name = joined(w, 1, w.size() - 1);
        const std::string& v = w.back();
        char* end = nullptr;
        double d = std::strtod(v.c_str(), &end);
        if (v.empty() || end != v.c_str() + v.size() || !std::isfinite(d)) {
            failure = "expected a number for axis " + name + ", got " + v;
            return true;
        }
        if (!TouchInput::rig_has(name)) {
            failure = "expected an axis of the rig, got \"" + name + "\"";
            return true;
        }
        TouchInput::feed_axis(name, static_cast<float>(d));
        return true;
    }
    return false;
}

}  // namespace

void add_touch_hooks(ScenarioHost& host) {
    host.commands.push_back(touch_command);
    for (const char* c : {"hold", "release", "axis"}) host.command_names.push_back(c);
    host.expects.push_back([](const ScenarioLine& l, std::string& failure) {
        if (l.words[1] != "cursor") return false;
        if (l.words.size() != 3 || (l.words[2] != "captured" && l.words[2] != "free")) {
            failure = "expected \"expect cursor captured\" or \"expect cursor free\"";
            return true;
        }
        const bool captured = TouchInput::cursor_locked();
        if (captured != (l.words[2] == "captured"))
            failure = std::string("expected cursor ") + l.words[2] + ", got " + (captured ? "captured" : "free");
        return true;
    });
    host.expect_names.push_back("cursor");
}

}  // namespace rb
