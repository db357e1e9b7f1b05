// The drawn body of a soldier: jointed limbs made of models (helmet, head, torso and vest,
// pelvis, upper and lower arms with the hands, upper and lower legs with the boots, the gun
// in the hands), posed every frame from what the character does. It sits beside NpcAI and
// CharacterDamage on the character's root and changes nothing they decide: hit zones,
// ragdoll bodies and their colliders stay as they are, only their plain boxes are hidden.
// The body is one skinned mesh on the rig's object (one draw): the bones are plain objects
// posed every frame, and their places are copied into the mesh's bone list.
//
//   idle     stands, breathing, the gun held low
//   walk/run legs and arms swing with a stride matched to the ground speed, leaning into a run
//   aim      the gun at the shoulder while the character has a target (alert, chase)
//   fire     each shot kicks the gun and the shoulders back
//   flinch   a hit turns the chest away for a moment
//   death    the body follows its falling torso, the legs and head turning on it as their
//            jointed bodies do, limbs gone limp, and stays with the remains where they rest
//
// The rig is built when the soldier first starts, from content/models (see
// engine/scene/Models.h); without the models (a content folder without them) the plain
// boxes stay. Scene fields:
//   variant [rifleman]: rifleman, heavy, sniper, officer - the headgear, vest and gun
//   uniform, gear: colours of the clothes and of the helmet and vest; the defaults follow
//       the faction (enemy: desert, ally: navy)
//   headgear, vest, gun: model names overriding the variant's ("none" for nothing)
// Run-time fields: speed (ground speed, m/s), phase (of the stride, radians).
#pragma once

#include <string>

#include "engine/core/Object.h"
#include "engine/core/Reflect.h"

namespace rb {

class NpcAI;
class CharacterDamage;

enum class SoldierVariant { rifleman, heavy, sniper, officer };

class SoldierRig : public Component {
public:
    SoldierVariant variant = SoldierVariant::rifleman;
    Color uniform{0, 0, 0, 0};  // alpha 0: the faction's
    Color gear{0, 0, 0, 0};
    std::string headgear, vest, gun;

    // Run-time state.
    float speed = 0;
    float phase = 0;

    void start() override;
    void update() override;
    static void describe(ClassBuilder<SoldierRig>& c);

    // Loads the models of every soldier at or under `root`, switched on or not, so that a
    // group switched on later in the level builds its rigs without reading a file.
    static void preload_models_under(const GameObject& root);
    static void prebuild_under(GameObject& root);

    // Poses the rig for `dt` seconds of a soldier moving at `ground_speed` m/s (tests and the
    // benchmark call it directly). False when the rig was not built.
    bool built() const { return bones_[0] != nullptr; }
    void animate(float dt, float ground_speed, bool aiming, bool fired, bool hit);

    enum Bone { rig, hips, spine, neck, shoulder_l, elbow_l, shoulder_r, elbow_r, hip_l, knee_l, hip_r, knee_r, weapon, bone_count };
    GameObject* bone(Bone b) const { return bones_[b]; }

private:
    bool build();
    void preload_models() const;
    void follow_remains();
    void pose();  // the bones' places into the drawn body's mesh
    void reach(Bone shoulder, Bone elbow, const Vec3& from, const Vec3& target, const Vec3& pole);

    GameObject* bones_[bone_count] = {};
    bool started_ = false;
    int8_t parents_[bone_count] = {};
    GameObject* torso_body_ = nullptr;  // the ragdoll body the fallen rig follows
    Vec3 torso_rest_;                   // its place on the standing soldier, in the root's space
    Quat torso_rest_rot_;
    GameObject* legs_body_ = nullptr;  // the jointed bodies the fallen legs and head follow
    GameObject* head_body_ = nullptr;
    Quat legs_rest_, head_rest_;       // their turn on the torso, standing
    Vec3 last_position_;
    bool have_last_ = false;
    int last_shots_ = 0;
    float last_hp_ = 0;
    float recoil_ = 0, flinch_ = 0, flinch_side_ = 1, aim_ = 0, breath_ = 0;
    float limp_ = 0;  // 0 standing, 1 fallen
    uint64_t remains_stamp_ = 0;  // the fallen bodies' pose when the rig last followed them
    GameObject* flash_ = nullptr;
    float flash_left_ = 0;
    // The character's damage and brain on the same object, found again only once a scene's
    // tree has changed (a component added): the frame reads them without a search.
    void find_parts();
    CompRef<CharacterDamage> damage_;
    CompRef<NpcAI> ai_;
    uint64_t parts_revision_ = 0;
    bool parts_found_ = false;
    float support_ = 0.3f;  // the other hand's hold on the gun, ahead of the grip (m)
};

}  // namespace rb
