#include "engine/core/Engine.h"
#include "engine/nav/NavMesh.h"
#include "kits/registry/KitComponents.h"
#include "kits/shooter/AmmoDisplay.h"
#include "kits/shooter/BulletTime.h"
#include "kits/shooter/CharacterDamage.h"
#include "kits/shooter/Feedback.h"
#include "kits/shooter/FpsPlayer.h"
#include "kits/shooter/Grenade.h"
#include "kits/shooter/LevelAudio.h"
#include "kits/shooter/Encounters.h"
#include "kits/shooter/NpcAI.h"
#include "kits/shooter/PlayerInput.h"
#include "kits/shooter/SoldierRig.h"
#include "kits/shooter/ViewModel.h"
#include "kits/shooter/Weapon.h"
#include "kits/shooter/WeaponInventory.h"

namespace rb {

namespace {

// Bullet time counts real time, whoever started it (a player's press, a kill camera), and
// must not outlive its scene: a level that ends in slow motion would hand it on otherwise.
class ShooterSystem : public System {
public:
    void end_frame() override { BulletTime::tick(Time::unscaled_delta_time()); }
    void scene_ending(Scene& /*scene*/) override {
        BulletTime::stop();
        Feedback::reset();  // a level's smoke and bullet holes do not follow into the next scene
    }
};

}  // namespace

void install_shooter_kit(const KitSetup& /*setup*/) {
    static ShooterSystem system;
    BulletTime::reset();
    Feedback::reset();
    Engine::get().add_system(&system);
    // Characters walk on the level: not on each other's hit zones, the player or debris.
    NavSettings nav = Navigation::settings();
    nav.layer_mask = k_mask_level;
    Navigation::set_settings(nav);
    // A crowd's hit zones move every frame and only sight lines, shots and blasts look for them.
    Physics::set_crowd_layers(layer_bit(k_layer_hitbox));
}

void register_shooter_components() {
    ClassRegistry::add<PlayerInput>("PlayerInput");
    ClassRegistry::add<FpsPlayer>("FpsPlayer");
    ClassRegistry::add<WeaponInventory>("WeaponInventory");
    ClassRegistry::add<Weapon>("Weapon");
    ClassRegistry::add<CharacterDamage>("CharacterDamage");
    ClassRegistry::add<HitZone>("HitZone");
    ClassRegistry::add<NpcAI>("NpcAI");
    ClassRegistry::add<Ambush>("Ambush");
    ClassRegistry::add<Reinforcements>("Reinforcements");
    ClassRegistry::add<Sniper>("Sniper");
    ClassRegistry::add<Grenade>("Grenade");
    ClassRegistry::add<AmmoDisplay>("AmmoDisplay");
    ClassRegistry::add<LevelAudio>("LevelAudio");
    ClassRegistry::add<SoldierRig>("SoldierRig");
    ClassRegistry::add<ViewModel>("ViewModel");
}

}  // namespace rb
