#include "kits/shooter/SoldierRig.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <unordered_map>

#include "engine/core/Engine.h"
#include "engine/core/HierarchyRevision.h"
#include "engine/core/Scene.h"
#include "engine/art/Shapes.h"
#include "engine/scene/Models.h"
#include "kits/shooter/CharacterDamage.h"
#include "kits/shooter/NpcAI.h"

namespace rb {

namespace {

struct Look {
    const char* headgear;
    const char* vest;
    const char* gun;
};

Look look_of(SoldierVariant v) {
    switch (v) {
        case SoldierVariant::heavy: return {"soldier_helmet", "soldier_vest_heavy", "gun_ak47"};
        case SoldierVariant::sniper: return {"soldier_beret", "soldier_vest", "gun_sniper"};
        case SoldierVariant::officer: return {"soldier_cap", "soldier_officer_jacket", "gun_mp5"};
        case SoldierVariant::rifleman: break;
    }
    return {"soldier_helmet", "soldier_vest", "gun_m4"};
}

// The body's own pieces, whatever the variant.
enum BodyModel { pelvis, torso, head, upper_arm, lower_arm, upper_leg, lower_leg };
constexpr const char* k_body_models[] = {"soldier_pelvis",    "soldier_torso",     "soldier_head",     "soldier_upper_arm",
                                         "soldier_lower_arm", "soldier_upper_leg", "soldier_lower_leg"};

// Faction colours: the enemies in desert drab, the allies in navy.
constexpr Color k_enemy_uniform{0.62f, 0.55f, 0.38f, 1}, k_enemy_gear{0.42f, 0.45f, 0.28f, 1};
constexpr Color k_ally_uniform{0.22f, 0.27f, 0.40f, 1}, k_ally_gear{0.20f, 0.22f, 0.24f, 1};

float approach(float current, float target, float rate, float dt) {
    return target + (current - target) * std::exp(-rate * dt);
}

// A piece's model at every detail level (Models.h); a level that cannot be built is the one
// before it.
using Detailed = std::array<std::shared_ptr<const ModelMesh>, k_model_details>;
bool find_detailed(const std::string& name, Detailed& out) {
    for (int d = 0; d < k_model_details; ++d) {
        out[static_cast<size_t>(d)] = find_model(name, d);
        if (!out[static_cast<size_t>(d)]) {
            if (d == 0) return false;
            out[static_cast<size_t>(d)] = out[static_cast<size_t>(d - 1)];
        }
    }
    return true;
}

// One piece of the body: a model, the bone it moves with and the colour laid over it.
struct Piece {
    Detailed mesh;
    uint8_t bone;
    Color tint;
};

// The whole body as one skinned mesh, the tints laid into its colours, with its coarser
// levels made from the pieces' own (the renderer draws those farther off). Soldiers that look
// alike share one (and the renderer uploads it once); kept for the run, a handful of looks.
std::shared_ptr<const ModelMesh> body_of(const std::vector<Piece>& pieces) {
    static std::unordered_map<std::string, std::shared_ptr<const ModelMesh>> made;
    std::string key;
    for (const Piece& p : pieces) {
        char part[160];
        std::snprintf(part, sizeof part, "%p/%u/%.3f,%.3f,%.3f;", static_cast<const void*>(p.mesh[0].get()), p.bone,
                      p.tint.r, p.tint.g, p.tint.b);
        key += part;
    }
    if (auto it = made.find(key); it != made.end()) return it->second;
    std::shared_ptr<ModelMesh> coarser;
    for (int d = k_model_details - 1; d >= 0; --d) {
        auto body = std::make_shared<ModelMesh>();
        body->name = "soldier";
        for (const Piece& p : pieces) {
            const ModelMesh& m = *p.mesh[static_cast<size_t>(d)];
            body->corners.insert(body->corners.end(), m.corners.begin(), m.corners.end());
            for (const Color& c : m.colors) body->colors.push_back({c.r * p.tint.r, c.g * p.tint.g, c.b * p.tint.b, c.a});
            body->bones.insert(body->bones.end(), m.triangle_count(), p.bone);
        }
        art::update_bounds(*body);
        body->coarser = std::move(coarser);
        coarser = std::move(body);
    }
    made.emplace(key, coarser);
    return coarser;
}

}  // namespace

void SoldierRig::describe(ClassBuilder<SoldierRig>& c) {
    c.enum_field("variant", &SoldierRig::variant,
                 {{"rifleman", SoldierVariant::rifleman}, {"heavy", SoldierVariant::heavy},
                  {"sniper", SoldierVariant::sniper}, {"officer", SoldierVariant::officer}});
    c.field("uniform", &SoldierRig::uniform);
    c.field("gear", &SoldierRig::gear);
    c.field("headgear", &SoldierRig::headgear);
    c.field("vest", &SoldierRig::vest);
    c.field("gun", &SoldierRig::gun);
    c.field("speed", &SoldierRig::speed);
    c.field("phase", &SoldierRig::phase);
}

void SoldierRig::preload_models_under(const GameObject& root) {
    if (const auto* r = root.get_component<SoldierRig>()) r->preload_models();
    for (const GameObject* c : root.children()) preload_models_under(*c);
}

void SoldierRig::preload_models() const {
    const Look look = look_of(variant);
    auto pick = [](const std::string& name, const char* fallback) { return name.empty() ? std::string(fallback) : name; };
    Detailed levels;
    for (const std::string& m : {pick(gun, look.gun), pick(vest, look.vest), pick(headgear, look.headgear)})
        if (m != "none") find_detailed(m, levels);
    for (const char* m : k_body_models) find_detailed(m, levels);
    find_model("muzzle_flash");
}

void SoldierRig::prebuild_under(GameObject& root) {
    if (auto* r = root.get_component<SoldierRig>(); r && !r->built() && !r->started_) r->build();
    for (GameObject* c : root.children()) prebuild_under(*c);
}

void SoldierRig::start() {
    started_ = true;
    if (!built() && !build()) return;
    if (auto* d = get_component<CharacterDamage>()) {
        last_hp_ = d->hit_points;
        // The plain boxes of the hit zones give way to the rig; the zones themselves stay.
        for (const ObjectRef& r : d->ragdoll_bodies)
            if (GameObject* b = r.get()) {
                if (b->mesh) b->mesh->visible = false;
                for (GameObject* c : b->children())
                    if (c->mesh && c->name() == "Rifle") c->mesh->visible = false;
                if (b->name() == "Torso") torso_body_ = b;
                if (b->name() == "Legs") legs_body_ = b;
                if (b->name() == "Head") head_body_ = b;
            }
        if (torso_body_) {
            Transform& root = transform();
            Quat torso = torso_body_->transform().rotation();
            torso_rest_ = root.inverse_transform_point(torso_body_->transform().position());
            torso_rest_rot_ = root.rotation().inverse() * torso;
            if (legs_body_) legs_rest_ = torso.inverse() * legs_body_->transform().rotation();
            if (head_body_) head_rest_ = torso.inverse() * head_body_->transform().rotation();
        }
    }
    if (auto* ai = get_component<NpcAI>()) last_shots_ = ai->shots_fired;
    last_position_ = transform().position();
    have_last_ = true;
    animate(0, 0, false, false, false);
}

bool SoldierRig::build() {
    Look look = look_of(variant);
    auto pick = [](const std::string& name, const char* fallback) { return name.empty() ? std::string(fallback) : name; };
    bool ally = false;
    if (auto* ai = get_component<NpcAI>()) ally = ai->faction == Faction::ally;
    Color cloth = uniform.a > 0 ? uniform : ally ? k_ally_uniform : k_enemy_uniform;
    Color kit = gear.a > 0 ? gear : ally ? k_ally_gear : k_enemy_gear;

    // Every model first, so that a content folder without them leaves the soldier as it was.
    struct Part {
        Bone bone;
        int parent;  // a bone, or -1: the root
        const char* name;
        std::string model;
        Vec3 at;
        Color color;
    };
    const Color white{};
    std::vector<Part> parts = {
        {rig, -1, "Rig", "", {0, 0, 0}, white},
        {hips, rig, "Hips", k_body_models[pelvis], {0, 0.95f, 0}, cloth},
        {spine, hips, "Spine", k_body_models[torso], {0, 0.07f, 0}, cloth},
        {neck, spine, "Neck", k_body_models[head], {0, 0.58f, 0}, white},
        {shoulder_l, spine, "ShoulderL", k_body_models[upper_arm], {-0.27f, 0.48f, 0}, cloth},
        {elbow_l, shoulder_l, "ElbowL", k_body_models[lower_arm], {0, -0.3f, 0}, cloth},
        {shoulder_r, spine, "ShoulderR", k_body_models[upper_arm], {0.27f, 0.48f, 0}, cloth},
        {elbow_r, shoulder_r, "ElbowR", k_body_models[lower_arm], {0, -0.3f, 0}, cloth},
        {hip_l, hips, "HipL", k_body_models[upper_leg], {-0.1f, -0.03f, 0}, cloth},
        {knee_l, hip_l, "KneeL", k_body_models[lower_leg], {0, -0.44f, 0}, cloth},
        {hip_r, hips, "HipR", k_body_models[upper_leg], {0.1f, -0.03f, 0}, cloth},
        {knee_r, hip_r, "KneeR", k_body_models[lower_leg], {0, -0.44f, 0}, cloth},
        {weapon, spine, "Gun", pick(gun, look.gun), {0.12f, 0.36f, 0.3f}, white},
    };
    // Where the other hand holds the gun, ahead of the grip.
    const std::string& held = parts.back().model;
    support_ = held == "gun_m1911" ? 0.02f : held == "gun_mp5" ? 0.26f : held == "gun_sniper" ? 0.36f : 0.3f;
    std::vector<Detailed> meshes(parts.size());
    for (size_t i = 0; i < parts.size(); ++i)
        if (const std::string& m = parts[i].model; !m.empty() && m != "none" && !find_detailed(m, meshes[i])) return false;
    std::string extra[2] = {pick(vest, look.vest), pick(headgear, look.headgear)};
    Detailed extra_mesh[2];
    for (int i = 0; i < 2; ++i)
        if (extra[i] != "none" && !find_detailed(extra[i], extra_mesh[i])) return false;

    Scene& scene = game_object().scene();
    // A copy of a soldier that had started brings that one's rig along: it is rebuilt here.
    for (GameObject* c : game_object().children())
        if (c->name() == "Rig") scene.destroy(*c);
    std::vector<Piece> pieces;
    for (size_t i = 0; i < parts.size(); ++i) {
        const Part& p = parts[i];
        GameObject* parent = p.parent < 0 ? &game_object() : bones_[p.parent];
        GameObject& o = scene.create_object(p.name, parent);
        o.transform().set_local_position(p.at);
        parents_[p.bone] = static_cast<int8_t>(p.parent);
        if (meshes[i][0]) pieces.push_back({meshes[i], static_cast<uint8_t>(p.bone), p.color});
        bones_[p.bone] = &o;
    }
    // The vest over the chest, the headgear on the head: they move with their bone.
    Bone holder[2] = {spine, neck};
    for (int i = 0; i < 2; ++i)
        if (extra_mesh[i][0]) pieces.push_back({extra_mesh[i], static_cast<uint8_t>(holder[i]), kit});
    // The body is drawn at once, from the rig's object, each piece following its bone.
    bones_[rig]->mesh = MeshData{MeshShape::model, Color{1, 1, 1, 1}, {}, true, body_of(pieces)};
    bones_[rig]->mesh->bones.resize(bone_count);
    // The muzzle flash at the end of the gun, shown for a moment at each shot.
    if (meshes.back()[0]) {
        if (auto f = find_model("muzzle_flash")) {
            flash_ = &scene.create_object("MuzzleFlash", bones_[weapon]);
            flash_->transform().set_local_position({0, 0.05f, meshes.back()[0]->max.z});
            flash_->mesh = MeshData{MeshShape::model, Color{4.0f, 3.2f, 1.6f, 1}, {}, false, f};
        }
    }
    return true;
}

void SoldierRig::find_parts() {
    if (parts_found_ && parts_revision_ == hierarchy_revision()) return;
    damage_ = CompRef<CharacterDamage>(get_component<CharacterDamage>());
    ai_ = CompRef<NpcAI>(get_component<NpcAI>());
    parts_revision_ = hierarchy_revision();
    parts_found_ = true;
}

void SoldierRig::update() {
    if (!built()) return;
    float dt = Time::delta_time();
    find_parts();
    CharacterDamage* d = damage_.get();
    if (d && d->ragdoll) {
        follow_remains();
        return;
    }
    Vec3 p = transform().position();
    float ground = 0;
    if (have_last_ && dt > 1e-6f) {
        Vec3 step = p - last_position_;
        step.y = 0;
        ground = step.length() / dt;
    }
    last_position_ = p;
    have_last_ = true;
    bool aiming = false, fired = false, hit = false;
    if (NpcAI* ai = ai_.get()) {
        aiming = ai->state == NpcState::alert || ai->state == NpcState::chase;
        fired = ai->shots_fired != last_shots_;
        last_shots_ = ai->shots_fired;
    }
    if (d) {
        hit = d->hit_points < last_hp_;
        last_hp_ = d->hit_points;
    }
    animate(dt, ground, aiming, fired, hit);
}

void SoldierRig::animate(float dt, float ground_speed, bool aiming, bool fired, bool hit) {
    if (!built()) return;
    // Ground speed, smoothed so that a frame's jitter does not stutter the stride.
    speed = approach(speed, std::min(ground_speed, 8.0f), 10, dt);
    float run = std::clamp((speed - 2.0f) / 2.0f, 0.0f, 1.0f);   // 0 walking, 1 running
    float move = std::clamp(speed / 1.2f, 0.0f, 1.0f);          // 0 standing, 1 striding
    // One stride (two steps) covers about 1.5 m walking, 2.4 m running.
    float stride = 1.5f + 0.9f * run;
    phase = std::fmod(phase + 2 * k_pi * speed / stride * dt, 2 * k_pi);
    breath_ = std::fmod(breath_ + dt * 1.6f, 2 * k_pi);
    if (fired) recoil_ = 1;
    if (flash_) {
        flash_left_ = fired ? 0.05f : std::max(0.0f, flash_left_ - dt);
        flash_->mesh->visible = flash_left_ > 0;
    }
    if (hit) {
        flinch_ = 1;
        flinch_side_ = -flinch_side_;
    }
    recoil_ = approach(recoil_, 0, 14, dt);
    flinch_ = approach(flinch_, 0, 6, dt);
    aim_ = approach(aim_, aiming ? 1.0f : 0.0f, 8, dt);

    float s = std::sin(phase), c = std::cos(phase);
    float hip_amp = (22 + 14 * run) * move, knee_amp = (35 + 35 * run) * move;
    auto rot = [](GameObject* b, float x, float y, float z) { b->transform().set_local_rotation(Quat::euler({x, y, z})); };
    // Legs: forward is a turn about -X; knees bend back most in the middle of the swing.
    rot(bones_[hip_l], -hip_amp * s, 0, 0);
    rot(bones_[hip_r], hip_amp * s, 0, 0);
    rot(bones_[knee_l], 4 + knee_amp * std::max(0.0f, c), 0, 0);
    rot(bones_[knee_r], 4 + knee_amp * std::max(0.0f, -c), 0, 0);
    // The body rides up and down with each step and leans into a run.
    float bob = 0.035f * move * (1 + run) * std::fabs(c);
    bones_[hips]->transform().set_local_position({0, 0.95f - 0.02f * move - bob, 0});
    rot(bones_[hips], 0, 6 * move * s, 0);
    float lean = 4 * move + 10 * run;
    float breathe = 1.2f * std::sin(breath_) * (1 - move);
    rot(bones_[spine], lean + breathe - 5 * recoil_ - 14 * flinch_, -6 * move * s + 18 * flinch_ * flinch_side_,
        4 * flinch_ * flinch_side_);
    rot(bones_[neck], -lean * 0.6f - 4 * aim_, 0, 0);

    // The gun: at the shoulder when aiming, low across the body otherwise; the stride shakes
    // it a little and each shot kicks it back. The hands reach for it (grip and fore-end).
    float low = 1 - aim_, sway = 3 * move * s;
    Vec3 gun_at{0.12f - 0.05f * low, 0.44f - 0.16f * low + 0.01f * move * c, 0.3f - 0.06f * recoil_};
    Quat gun_rot = Quat::euler({24 * low - 7 * recoil_ + sway * 0.5f, -12 * low, 0});
    Transform& g = bones_[weapon]->transform();
    g.set_local_position(gun_at);
    g.set_local_rotation(gun_rot);
    reach(shoulder_r, elbow_r, {0.27f, 0.48f, 0}, gun_at + gun_rot * Vec3{0, -0.05f, -0.01f}, {0.6f, -1, -0.4f});
    reach(shoulder_l, elbow_l, {-0.27f, 0.48f, 0}, gun_at + gun_rot * Vec3{0, -0.01f, support_}, {-0.6f, -1, -0.2f});
    pose();
}

void SoldierRig::pose() {
    // Each bone's place in the rig's space, parents first (the bones are listed that way).
    std::vector<BonePose>& out = bones_[rig]->mesh->bones;
    out[rig] = {};
    for (int b = 1; b < bone_count; ++b) {
        const Transform& t = bones_[b]->transform();
        const BonePose& up = out[static_cast<size_t>(parents_[b])];
        out[static_cast<size_t>(b)] = {up.position + up.rotation * t.local_position(), (up.rotation * t.local_rotation()).normalized()};
    }
}

// Two-bone reach: turns the upper arm hanging from `shoulder` (in the spine's space) and bends
// the elbow so that the hand (0.3 m below the elbow, itself 0.3 m below the shoulder) comes to
// `target`, the elbow out towards `pole`.
void SoldierRig::reach(Bone shoulder, Bone elbow, const Vec3& from, const Vec3& target, const Vec3& pole) {
    constexpr float a = 0.3f, b = 0.3f;
    Vec3 d = target - from;
    float dist = std::clamp(d.length(), 0.05f, a + b - 0.001f);
    Vec3 dn = d.length_sq() > 1e-10f ? d.normalized() : Vec3{0, -1, 0};
    Vec3 u = pole - dn * dot(pole, dn);
    u = u.length_sq() > 1e-10f ? u.normalized() : Vec3{0, 0, 1};
    float cos_a = std::clamp((a * a + dist * dist - b * b) / (2 * a * dist), -1.0f, 1.0f);
    float sin_a = std::sqrt(1 - cos_a * cos_a);
    Vec3 d1 = dn * cos_a + u * sin_a;               // along the upper arm
    Vec3 d2 = (from + dn * dist - (from + d1 * a)).normalized();  // along the forearm
    Vec3 bend = d2 - d1 * dot(d2, d1);
    bend = bend.length_sq() > 1e-10f ? bend.normalized() : u;
    // The arm hangs along its -Y and bends its forearm towards its +Z.
    bones_[shoulder]->transform().set_local_rotation(Quat::look_rotation(bend, -d1));
    float elbow_deg = std::acos(std::clamp(dot(d1, d2), -1.0f, 1.0f)) / k_deg2rad;
    bones_[elbow]->transform().set_local_rotation(Quat::euler({-elbow_deg, 0, 0}));
}

void SoldierRig::follow_remains() {
    if (flash_) flash_->mesh->visible = false;
    if (!torso_body_) return;
    // Remains at rest, fully limp, cost nothing: the rig is posed again only when a body
    // it follows has moved (or the remains as a whole, sinking out of the level).
    uint64_t stamp = torso_body_->transform().pose_stamp();
    for (const GameObject* b : {legs_body_, head_body_})
        if (b) stamp = std::max(stamp, b->transform().pose_stamp());
    if (limp_ >= 1 && stamp == remains_stamp_) return;
    remains_stamp_ = stamp;
    // The rig lies where the torso lies: its standing place mapped onto the fallen body.
    const Transform& t = torso_body_->transform();
    Quat r = (t.rotation() * torso_rest_rot_.inverse()).normalized();
    Transform& rig_t = bones_[rig]->transform();
    rig_t.set_rotation(r);
    Vec3 hips_to_torso = torso_rest_;  // in the root's space, standing
    rig_t.set_position(t.position() - r * hips_to_torso);
    // Limbs go limp over a moment.
    limp_ = approach(limp_, 1, 5, Time::delta_time());
    if (limp_ > 0.999f) limp_ = 1;
    auto rot = [](GameObject* b, float x, float y, float z) { b->transform().set_local_rotation(Quat::euler({x, y, z})); };
    float k = limp_;
    rot(bones_[hip_l], -12 * k, 0, -6 * k);
    rot(bones_[hip_r], 6 * k, 0, 8 * k);
    rot(bones_[knee_l], 20 * k, 0, 0);
    rot(bones_[knee_r], 8 * k, 0, 0);
    rot(bones_[spine], 0, 0, 0);
    rot(bones_[neck], 15 * k, 20 * k, 0);
    rot(bones_[shoulder_l], -20 * k, 0, -50 * k);
    rot(bones_[elbow_l], -25 * k, 0, 0);
    rot(bones_[shoulder_r], -10 * k, 0, 60 * k);
    rot(bones_[elbow_r], -15 * k, 0, 0);
    bones_[hips]->transform().set_local_position({0, 0.95f, 0});
    // The legs and the head turn on the torso as their jointed bodies do.
    auto turn = [&](GameObject* body, const Quat& rest) {
        return ((t.rotation().inverse() * body->transform().rotation()) * rest.inverse()).normalized();
    };
    if (legs_body_) {
        Quat legs = turn(legs_body_, legs_rest_);
        for (Bone b : {hip_l, hip_r}) bones_[b]->transform().set_local_rotation(legs * bones_[b]->transform().local_rotation());
    }
    if (head_body_)
        bones_[neck]->transform().set_local_rotation(turn(head_body_, head_rest_) * bones_[neck]->transform().local_rotation());
    Transform& g = bones_[weapon]->transform();
    g.set_local_position({0.12f + 0.5f * k, 0.3f - 0.1f * k, 0.3f * (1 - k)});
    g.set_local_rotation(Quat::euler({-80 * k, 40 * k, 0}));
    pose();
}

}  // namespace rb
