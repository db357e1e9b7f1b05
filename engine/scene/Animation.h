// Keyframed clips on a scene object: its local position, rotation and scale over time, and
// objects switched on or off at given moments. Just what staged content needs (a lid that
// swings open, a charge that slides into place, a light that comes on half-way).
//
//   - class: Animation
//     clip: Open                        # the default clip: what Play plays
//     play_automatically: false         # play the default clip when the object first goes live
//     key_time: [0, 0.5]                # one entry per key, seconds from the clip's start
//     key_position: [[0, 0, 0], [0, 0.4, 0]]   # local; leave out to keep the position
//     key_rotation: [[0, 0, 0], [-80, 0, 0]]   # local Euler degrees; leave out to keep it
//     key_scale: []                     # local; leave out to keep the scale
//     key_clip: []                      # the clip of each key (leave out: the default clip)
//     switch_time: [0.5]                # one entry per activation change
//     switch_object: [./Glow]
//     switch_active: [true]
//     switch_clip: []                   # the clip of each change (leave out: the default clip)
//
// The key_* lists are columns of one table: each list that is given has one entry per
// key_time, and likewise the switch_* lists per switch_time. Between two keys the position
// and scale move in a straight line and the rotation turns evenly; before a clip's first key
// and after its last the nearest key holds. A clip lasts until its last key or change.
// Playing runs in game time, only while the object is active, and does not loop.
#pragma once

#include <string>
#include <vector>

#include "engine/core/Reflect.h"

namespace rb {

class Animation : public Component {
public:
    std::string clip;
    bool play_automatically = false;
    std::vector<float> key_time;
    std::vector<Vec3> key_position;
    std::vector<Vec3> key_rotation;
    std::vector<Vec3> key_scale;
    std::vector<std::string> key_clip;
    std::vector<float> switch_time;
    std::vector<ObjectRef> switch_object;
    std::vector<bool> switch_active;
    std::vector<std::string> switch_clip;

    // Plays the default clip from its start (again, if it was playing). The pose and the
    // changes at time 0 apply at once. Lists of the wrong length, an empty default clip, or
    // a change whose object is gone, are content errors.
    void play();
    // The same for the clip of that name; a name no key or change carries is a content error.
    void play_clip(std::string name);
    void stop();  // holds the pose where it is
    bool is_playing() const { return playing_; }
    const std::string& playing_clip() const { return current_; }
    float clip_time() const { return static_cast<float>(time_); }
    // The last key or change time of a clip (0 when it has none).
    float clip_length(const std::string& name) const;

    void start() override;
    void update() override;
    static void describe(ClassBuilder<Animation>& c);

private:
    void check_columns() const;
    const std::string& clip_of_key(size_t k) const;
    const std::string& clip_of_switch(size_t k) const;
    bool knows_clip(const std::string& name) const;
    void apply(double t);  // the pose at clip time t and the changes due by then

    bool playing_ = false;
    std::string current_;
    double time_ = 0;  // double: a clip's end is not missed by float round-off
    float length_ = 0;
    std::vector<size_t> keys_;      // the current clip's keys, by time
    std::vector<size_t> switches_;  // the current clip's changes, by time
    size_t next_switch_ = 0;
};

}  // namespace rb
