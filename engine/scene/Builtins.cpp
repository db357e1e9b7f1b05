/*
 * Gives content files small behaviours to wire together: the describe methods register fields and
 * operations by name, and events can then call those operations. A finished delay raises its
 * event, a counter passes each change through one method that clamps, stores and shows it, and the
 * others switch an object or the time scale.
 */
#include "engine/scene/Builtins.h"

#include <limits>

#include "engine/core/Engine.h"
#include "engine/prefs/Prefs.h"
#include "engine/ui/Widgets.h"

namespace rb {

void Delay::start() {
    if (on_start) start_sequence(Begin());
}

Sequence Delay::Begin() {
    co_await wait_seconds(seconds);
    on_done.raise();
}

void Delay::describe(ClassBuilder<Delay>& c) {
    c.field("seconds", &Delay::seconds).field("on_start", &Delay::on_start).field("on_done", &Delay::on_done);
    c.op("Begin", &Delay::Begin);
}

void Counter::awake() {
    // The value set in the scene is only the default here; a number stored earlier under the key
    // replaces it.
    if (!pref_key.empty()) value = Prefs::GetInt(pref_key, value);
    show();
}

void Counter::Add(int32_t n) {
    // With value at 2147483647, adding 1 gives 2147483648 in 64 bits, which the clamp brings back
    // to 2147483647.
    int64_t v = static_cast<int64_t>(value) + n;  // saturate rather than wrap
    value = static_cast<int32_t>(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                                     std::numeric_limits<int32_t>::max()));
    if (!pref_key.empty()) {
        Prefs::SetInt(pref_key, value);
        Prefs::Save();
    }
    show();
}

void Counter::Reset() { Add(-value); }

void Counter::show() {
    // The label is optional: without an object, or without a Text on it, the number still changes
    // but is not shown.
    if (GameObject* o = label.get())
        if (auto* t = o->get_component<Text>()) t->text = std::to_string(value);
}

void Counter::describe(ClassBuilder<Counter>& c) {
    c.field("value", &Counter::value).field("label", &Counter::label).field("pref_key", &Counter::pref_key);
    c.op("Add", &Counter::Add).op("Reset", &Counter::Reset);
}

GameObject& Toggler::subject() { return target ? *target : game_object(); }
void Toggler::Show() { subject().set_active(true); }
void Toggler::Hide() { subject().set_active(false); }
void Toggler::Flip() { subject().set_active(!subject().active_self()); }

void Toggler::describe(ClassBuilder<Toggler>& c) {
    c.field("target", &Toggler::target);
    c.op("Show", &Toggler::Show).op("Hide", &Toggler::Hide).op("Flip", &Toggler::Flip);
}

void TimeControl::SetScale(float scale) { Time::set_time_scale(scale); }

void TimeControl::describe(ClassBuilder<TimeControl>& c) { c.op("SetScale", &TimeControl::SetScale); }

}  // namespace rb
