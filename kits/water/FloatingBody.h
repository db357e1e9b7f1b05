// The base of floating objects: the rigid body it floats, its centre-of-mass offset, its
// total mass and its velocity, measured each physics step from how far the object moved.
// A derived component runs awake() and fixed_update() of this base first, then its own
// buoyancy work (see MeshBuoyancy.h).
#pragma once

#include "engine/core/Reflect.h"
#include "engine/physics/Physics.h"
#include "kits/water/MeshBuoyancy.h"

namespace rb {

class FloatingBody : public Component {
public:
    Vec3 center_of_mass;  // offset from the object's origin, local
    float water_density = BuoyancySettings{}.water_density;
    float linear_drag = BuoyancySettings{}.linear_drag;
    float pressure_drag = BuoyancySettings{}.pressure_drag;

    BuoyancySettings settings() const;
    Rigidbody& body() const { return *body_; }  // ContentError before creation
    Rigidbody* body_or_null() const { return body_.get(); }
    Vec3 velocity() const { return velocity_; }
    float total_mass() const { return total_mass_; }

    void awake() override;
    void fixed_update() override;

    // The base's scene fields, for the describe() of a derived class.
    template <class T>
    static void describe_base(ClassBuilder<T>& c) {
        c.field("center_of_mass", &FloatingBody::center_of_mass)
            .field("water_density", &FloatingBody::water_density)
            .field("linear_drag", &FloatingBody::linear_drag)
            .field("pressure_drag", &FloatingBody::pressure_drag);
    }

private:
    CompRef<Rigidbody> body_;
    Vec3 last_position_;
    Vec3 velocity_;
    float total_mass_ = 0;
};

}  // namespace rb
