// Assisted fire: the gun fires while the camera's centre ray rests on a "Flesh" hit zone,
// unless the sniper rifle, the knife or the pistol is in hand.
#include <array>

#include "engine/core/Scene.h"
#include "engine/physics/Physics.h"
#include "game/player/InputControl.h"
#include "game/settings/PlayerPref.h"

namespace game {

namespace {
// The models whose being in hand (active) turns assisted fire off.
constexpr std::array<const char*, 3> k_no_assist_models = {"Sniper", "Knife", "M1911"};
}  // namespace

// Found once, active or not, so the frame only asks whether one is active.
void InputControl::find_no_assist_models() {
    no_assist_models_.clear();
    scene().for_each_object([&](rb::GameObject& o) {
        for (const char* name : k_no_assist_models)
            if (o.name() == name) no_assist_models_.emplace_back(&o);
    });
}

bool InputControl::no_assist_model_in_hand() const {
    for (const rb::ObjectRef& m : no_assist_models_)
        if (const rb::GameObject* o = m.get(); o && o->active_in_hierarchy()) return true;
    return false;
}

// Runs whether or not input is frozen: the crosshair on an enemy fires even while restarting.
void InputControl::assisted_fire() {
    const rb::Transform& eye = mainCamera.checked().transform();
    rb::RaycastHit hit;
    if (!rb::Physics::raycast(eye.position(), eye.forward(), static_cast<float>(PlayerPref::Range_AutoFire), hit))
        return;
    if (hit.object && hit.object->compare_tag("Flesh") && !autoofffor && PlayerPref::AutoFire) {
        fireHold = true;
        firePress = true;
    }
}

}  // namespace game
