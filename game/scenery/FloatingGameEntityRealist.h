// Floats a rigid body on the ocean: every physics step its hull is cut into submerged and dry
// triangles against the wave surface and the water's pressure and drag act on the body. The
// wave height it floats on is the ocean's, averaged over three points around each corner, which
// smooths the surface under small hulls.
#pragma once

#include <cstdint>
#include <vector>

#include "kits/water/FloatingBody.h"
#include "kits/water/MeshBuoyancy.h"

namespace game {

class FloatingGameEntityRealist : public rb::FloatingBody {
public:
    // An object whose mesh is the hull (often a simpler, hidden one); without it the object's
    // own mesh is the hull. The mesh is taken in this object's space.
    rb::ObjectRef buoyancyMesh;
    std::vector<rb::WaterTriangle> _triangles;
    std::vector<rb::WaterTriangle> worldBuffer;
    std::vector<rb::WaterTriangle> wetTris;
    std::vector<rb::WaterTriangle> dryTris;
    uint32_t nbrWet = 0;
    uint32_t nbrDry = 0;
    // Shared by every floating body of the run; made with the first one.
    static rb::WaveHeight realist;

    // The three-point average of the ocean's wave height around p.
    static float averaged_wave_height(const rb::Vec3& p);

    void awake() override;
    void fixed_update() override;
    static void describe(rb::ClassBuilder<FloatingGameEntityRealist>& c);
};

}  // namespace game
