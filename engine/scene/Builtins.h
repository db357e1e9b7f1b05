// Small general-purpose components for content authors and scenario fixtures.
#pragma once

#include "engine/core/Reflect.h"

namespace rb {

// After `seconds` of game time raises `on_done`. `Begin` starts it (again); with
// `on_start` it also starts by itself before the first frame.
class Delay : public Component {
public:
    float seconds = 1;
    bool on_start = false;
    Event on_done;
    void start() override;
    Sequence Begin();
    static void describe(ClassBuilder<Delay>& c);
};

// A number that operations change; shows itself in `label` and, when `pref_key` is set,
// keeps itself in the player's store (saved on every change).
class Counter : public Component {
public:
    int32_t value = 0;
    ObjectRef label;
    std::string pref_key;
    void awake() override;
    void Add(int32_t n);
    void Reset();
    static void describe(ClassBuilder<Counter>& c);

private:
    void show();
};

// Switches its object (or `target`) on and off from wired events.
class Toggler : public Component {
public:
    ObjectRef target;
    void Show();
    void Hide();
    void Flip();
    static void describe(ClassBuilder<Toggler>& c);

private:
    GameObject& subject();
};

// Sets the global time scale from wired events (pause buttons, slow-motion triggers).
class TimeControl : public Component {
public:
    void SetScale(float scale);
    static void describe(ClassBuilder<TimeControl>& c);
};

}  // namespace rb
