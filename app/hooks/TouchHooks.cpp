// hold NAME / release NAME: a touch-kit button or key is held / let go ("Fire", "Escape", "Z").
// axis NAME VALUE: a touch-kit axis reads VALUE until changed.
// Names may have spaces and need no quotes: "hold Lean Left", "axis Joystick Move X 0.5".
// Like a device, the change shows from the next frame on.
// expect cursor captured|free: the game holds the pointer for the look, or leaves it to the UI.
// press CONTROL...: each device control ("key:Down", "key:Return", "pad:a", "pad:dpdown") goes
// down for one frame and up for the next, as a tap on the device would (in the window: through
// SDL's events, the pad's on a virtual game controller).
// pad attach|detach: a game controller plugged in or pulled out; pad CONTROL VALUE holds a pad
// control (a stick "pad:leftx 1", a button "pad:a 1") until changed.
// point TARGET: the pointer moves onto the middle of a widget and a frame plays (in the window:
// an SDL mouse motion).
// expect focus TARGET: the menus' keyboard and pad focus is on TARGET (expect focus none: on
// nothing). expect axis NAME VALUE: a rig axis reads VALUE now (within 0.01).
#include <cmath>
#include <cstdlib>

#include "app/ScenarioHooks.h"
#include "engine/ui/Focus.h"
#include "engine/ui/Layout.h"
#include "kits/touch/Rig.h"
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

void feed(ScenarioHost& host, const std::string& control, float value) {
    if (host.device) host.device(control, value);
    else TouchInput::feed_device(control, value);
}

bool device_command(ScenarioHost& host, const ScenarioLine& l, std::string& failure) {
    const std::string& cmd = l.words[0];
    const auto& w = l.words;
    if (cmd == "press") {
        if (w.size() < 2) {
            failure = "expected press CONTROL..., got no control";
            return true;
        }
        for (size_t i = 1; i < w.size(); ++i) {
            if (device_kind(w[i]) != DeviceKind::digital) {
                failure = "expected a key or button control (key:NAME, pad:NAME, mouse:left), got \"" + w[i] + "\"";
                return true;
            }
        }
        for (size_t i = 1; i < w.size(); ++i) {
            feed(host, w[i], 1);
            scenario_frame();
            feed(host, w[i], 0);
            scenario_frame();
        }
        return true;
    }
    if (cmd == "point") {
        std::string why;
        GameObject* o = w.size() == 2 ? scenario_target(w[1], why) : nullptr;
        if (!o) {
            failure = w.size() == 2 ? "expected something to point at at " + w[1] + ", got " + why : "expected point TARGET";
            return true;
        }
        Vec2 at = rect_on_canvas(*o, {0, 0, CanvasFit::k_ref_width, CanvasFit::k_ref_height}).center();
        if (host.point) host.point(at);
        else TouchInput::feed_pointer(at);
        scenario_frame();
        return true;
    }
    if (cmd != "pad") return false;
    if (w.size() == 2 && (w[1] == "attach" || w[1] == "detach")) {
        bool attach = w[1] == "attach";
        if (host.pad) {
            failure = host.pad(attach);
        } else if (!attach) {
            for (const char* c : {"leftx", "lefty", "rightx", "righty", "lefttrigger", "righttrigger", "a", "b", "x", "y",
                                  "back", "start", "leftshoulder", "rightshoulder", "leftstick", "rightstick", "dpup",
                                  "dpdown", "dpleft", "dpright"})
                TouchInput::feed_device(std::string("pad:") + c, 0);
        }
        return true;
    }
    double v = 0;
    char* end = nullptr;
    if (w.size() == 3) v = std::strtod(w[2].c_str(), &end);
    if (w.size() != 3 || !w[1].starts_with("pad:") || device_kind(w[1]) == DeviceKind::unknown || w[2].empty() ||
        end != w[2].c_str() + w[2].size() || !std::isfinite(v)) {
        failure = "expected pad attach, pad detach or pad CONTROL VALUE (pad:leftx 1), got " + joined(w, 1, w.size());
        return true;
    }
    feed(host, w[1], static_cast<float>(v));
    return true;
}

}  // namespace

void add_touch_hooks(ScenarioHost& host) {
    host.commands.push_back(touch_command);
    host.commands.push_back([&host](const ScenarioLine& l, std::string& failure) { return device_command(host, l, failure); });
    for (const char* c : {"hold", "release", "axis", "press", "pad", "point"}) host.command_names.push_back(c);
    host.expects.push_back([](const ScenarioLine& l, std::string& failure) {
        if (l.words[1] == "focus") {
            if (l.words.size() != 3) {
                failure = "expected \"expect focus TARGET\" or \"expect focus none\"";
                return true;
            }
            GameObject* at = UiFocus::focused();
            std::string got = at ? at->path() : "none";
            if (l.words[2] == "none") {
                if (at) failure = "expected no focus, got " + got;
                return true;
            }
            std::string why;
            GameObject* want = scenario_target(l.words[2], why);
            if (!want) failure = "expected focus on " + l.words[2] + ", got " + why;
            else if (want != at) failure = "expected focus on " + l.words[2] + ", got " + got;
            return true;
        }
        if (l.words[1] == "axis") {
            if (l.words.size() < 4) {
                failure = "expected \"expect axis NAME VALUE\"";
                return true;
            }
            std::string name = joined(l.words, 2, l.words.size() - 1);
            char* end = nullptr;
            double want = std::strtod(l.words.back().c_str(), &end);
            if (!TouchInput::rig_has(name) || end != l.words.back().c_str() + l.words.back().size()) {
                failure = "expected an axis of the rig and a number, got \"" + name + "\" " + l.words.back();
                return true;
            }
            float got = TouchInput::get_axis_raw(name);
            if (std::fabs(got - want) > 0.01) failure = "expected axis " + name + " " + l.words.back() + ", got " + std::to_string(got);
            return true;
        }
        return false;
    });
    host.expect_names.push_back("focus");
    host.expect_names.push_back("axis");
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
