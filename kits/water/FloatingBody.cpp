/*
 * Finds the Rigidbody once in awake, then refreshes the velocity and mass on each physics step.
 */
#include "kits/water/FloatingBody.h"

#include "engine/core/Engine.h"
#include "engine/physics/Physics.h"

namespace rb {

BuoyancySettings FloatingBody::settings() const {
    // Air density and air drag keep their defaults.
    BuoyancySettings s;
    s.water_density = water_density;
    s.linear_drag = linear_drag;
    s.pressure_drag = pressure_drag;
    return s;
}

void FloatingBody::awake() {
    Rigidbody* found = get_component<Rigidbody>();
    if (!found) throw ContentError(game_object().path() + " has no Rigidbody to float");
    Rigidbody& rb = *found;
    body_ = CompRef<Rigidbody>(&rb);
    rb.center_of_mass_offset = center_of_mass;
    total_mass_ = rb.mass;
    last_position_ = transform().position();
    velocity_ = {};
}

void FloatingBody::fixed_update() {
    Vec3 p = transform().position();
    // Moving 0.1 in a 0.02 step gives 5; a teleport counts as speed too.
    velocity_ = (p - last_position_) / Time::fixed_delta_time();
    last_position_ = p;
    // Picks up mass changes; once the body is gone, the last mass stays.
    if (Rigidbody* rb = body_.get()) total_mass_ = rb->mass;
}

}  // namespace rb
