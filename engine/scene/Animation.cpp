/*
 * Plays a clip by picking its rows out of shared key and change tables, sorting them by time and
 * sampling them as game time advances. play_clip validates the tables, builds the index lists and
 * applies time 0; update then moves the clock and hands it to apply, which poses the transform and
 * fires the changes that have come due. The index lists are built once per play_clip while the
 * tables are read live, so resizing or reordering a table during play needs a new play_clip.
 */
#include "engine/scene/Animation.h"

#include <algorithm>

#include "engine/core/Engine.h"

namespace rb {

namespace {

template <class T>
void check_column(const std::vector<T>& column, const char* name, size_t rows, const char* per, bool optional) {
    if (optional && column.empty()) return;
    if (column.size() != rows)
        throw ContentError(std::string(name) + " has " + std::to_string(column.size()) + " entries for " +
                           std::to_string(rows) + " " + per);
}

}  // namespace

// The accessors below index the columns without bounds checks, so this has to pass first. Key
// columns may each be left out; a change must have its object and its state.
void Animation::check_columns() const {
    const size_t keys = key_time.size(), switches = switch_time.size();
    check_column(key_position, "key_position", keys, "keys", true);
    check_column(key_rotation, "key_rotation", keys, "keys", true);
    check_column(key_scale, "key_scale", keys, "keys", true);
    check_column(key_clip, "key_clip", keys, "keys", true);
    check_column(switch_object, "switch_object", switches, "changes", false);
    check_column(switch_active, "switch_active", switches, "changes", false);
    check_column(switch_clip, "switch_clip", switches, "changes", true);
}

const std::string& Animation::clip_of_key(size_t k) const { return key_clip.empty() ? clip : key_clip[k]; }
const std::string& Animation::clip_of_switch(size_t k) const { return switch_clip.empty() ? clip : switch_clip[k]; }

// The default clip counts as known even with no key or change; it then has length 0 and ends as
// soon as it is played.
bool Animation::knows_clip(const std::string& name) const {
    if (name == clip) return true;
    return std::find(key_clip.begin(), key_clip.end(), name) != key_clip.end() ||
           std::find(switch_clip.begin(), switch_clip.end(), name) != switch_clip.end();
}

float Animation::clip_length(const std::string& name) const {
    float len = 0;
    // Tests the index itself instead of calling clip_of_key, because this can be called before
    // check_columns has run: rows beyond a short column count as the default clip.
    for (size_t k = 0; k < key_time.size(); ++k)
        if (k >= key_clip.size() ? name == clip : key_clip[k] == name) len = std::max(len, key_time[k]);
    for (size_t k = 0; k < switch_time.size(); ++k)
        if (k >= switch_clip.size() ? name == clip : switch_clip[k] == name) len = std::max(len, switch_time[k]);
    return len;
}

void Animation::play() {
    if (clip.empty()) throw ContentError("Animation on " + game_object().path() + " has no default clip");
    play_clip(clip);
}

void Animation::play_clip(std::string name) {
    check_columns();
    if (name.empty() || !knows_clip(name))
        throw ContentError("Animation on " + game_object().path() + " has no clip \"" + name + "\"");
    // Nothing has been modified up to here, so a bad table or name leaves the running clip as it
    // was.
    keys_.clear();
    switches_.clear();
    for (size_t k = 0; k < key_time.size(); ++k)
        if (clip_of_key(k) == name) keys_.push_back(k);
    for (size_t k = 0; k < switch_time.size(); ++k)
        if (clip_of_switch(k) == name) switches_.push_back(k);
    // Stable: keys or changes written at the same moment keep their written order.
    std::stable_sort(keys_.begin(), keys_.end(), [&](size_t a, size_t b) { return key_time[a] < key_time[b]; });
    std::stable_sort(switches_.begin(), switches_.end(),
                     [&](size_t a, size_t b) { return switch_time[a] < switch_time[b]; });
    current_ = std::move(name);
    length_ = clip_length(current_);
    next_switch_ = 0;
    time_ = 0;
    // Set before apply(0), which clears it again when the clip has length 0.
    playing_ = true;
    apply(0);
}

void Animation::stop() { playing_ = false; }

void Animation::start() {
    if (play_automatically) play();
}

void Animation::update() {
    if (!playing_) return;
    // Capped at length_, which is itself one of the clip's times, so the last change satisfies its
    // <= test exactly.
    time_ = std::min(time_ + Time::delta_time(), static_cast<double>(length_));
    apply(time_);
}

void Animation::apply(double t) {
    if (!keys_.empty()) {
        // The last key at or before t, and the one after it.
        size_t hi = 0;
        while (hi < keys_.size() && key_time[keys_[hi]] <= t) ++hi;
        // hi counts the keys at or before t. With keys at 0 and 0.5 and t = 0.125, hi is 1, the
        // pair is keys 0 and 1, and f is 0.25. Before the first key or after the last, a and b are
        // the same key and f is 0.
        const size_t a = keys_[hi == 0 ? 0 : hi - 1];
        const size_t b = keys_[hi == keys_.size() ? keys_.size() - 1 : hi];
        const float span = key_time[b] - key_time[a];
        const float f = (a == b || span <= 0) ? 0.0f : clampf(static_cast<float>((t - key_time[a]) / span), 0, 1);
        Transform& tr = transform();
        if (!key_position.empty()) tr.set_local_position(lerp(key_position[a], key_position[b], f));
        if (!key_rotation.empty())
            tr.set_local_rotation(slerp(Quat::euler(key_rotation[a]), Quat::euler(key_rotation[b]), f));
        if (!key_scale.empty()) tr.set_local_scale(lerp(key_scale[a], key_scale[b], f));
    }
    // A loop, since one long frame can pass several changes; they fire in time order.
    while (next_switch_ < switches_.size() && switch_time[switches_[next_switch_]] <= t) {
        const size_t k = switches_[next_switch_++];
        GameObject* o = switch_object[k].get();
        if (!o) throw ContentError("Animation on " + game_object().path() + ": the object of change " +
                                   std::to_string(k) + " is gone");
        o->set_active(switch_active[k]);
    }
    // Comes after the pose and the changes, so the final ones are applied before update stops
    // calling in.
    if (t >= length_) playing_ = false;
}

void Animation::describe(ClassBuilder<Animation>& c) {
    c.field("clip", &Animation::clip)
        .field("play_automatically", &Animation::play_automatically)
        .field("key_time", &Animation::key_time)
        .field("key_position", &Animation::key_position)
        .field("key_rotation", &Animation::key_rotation)
        .field("key_scale", &Animation::key_scale)
        .field("key_clip", &Animation::key_clip)
        .field("switch_time", &Animation::switch_time)
        .field("switch_object", &Animation::switch_object)
        .field("switch_active", &Animation::switch_active)
        .field("switch_clip", &Animation::switch_clip);
    c.op("Play", &Animation::play).op("PlayClip", &Animation::play_clip).op("Stop", &Animation::stop);
}

}  // namespace rb
