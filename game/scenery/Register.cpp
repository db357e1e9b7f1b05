#include "engine/core/Reflect.h"
#include "game/registry/GameComponents.h"
#include "game/scenery/Example.h"
#include "game/scenery/PressAnyKeyToContinue.h"
#include "game/scenery/ProgressBar.h"
// Water, aircraft showcase and ambient animation (begin)
#include "game/scenery/AircraftDemo/CameraController.h"
#include "game/scenery/AircraftDemo/DisplayController.h"
#include "game/scenery/AircraftDemo/Hover.h"
#include "game/scenery/AircraftDemo/Rotate.h"
#include "game/scenery/AircraftDemo/TrackController.h"
#include "game/scenery/BoatController.h"
#include "game/scenery/CameraZoom.h"
#include "game/scenery/FlickeringLights.h"
#include "game/scenery/FlickeringLightsDimer.h"
#include "game/scenery/FloatingGameEntityRealist.h"
#include "game/scenery/Proxies.h"
#include "game/scenery/Rotate.h"
#include "game/scenery/RotateCube.h"
#include "game/scenery/RotateObjects.h"
#include "game/scenery/ToggleBtn.h"
// Water, aircraft showcase and ambient animation (end)

namespace game {

void register_scenery_components() {
    // Loading screens.
    rb::ClassRegistry::add<ProgressBar>("ProgressBar");
    rb::ClassRegistry::add<PressAnyKeyToContinue>("PressAnyKeyToContinue");
    rb::ClassRegistry::add<Example>("Example");

    // Water, aircraft showcase and ambient animation (begin)
    rb::ClassRegistry::add<BoatController>("BoatController");
    rb::ClassRegistry::add<FloatingGameEntityRealist>("FloatingGameEntityRealist");
    rb::ClassRegistry::add<Proxies>("Proxies");
    // The showcase's own spin shares its class name with the ambient Rotate below.
    rb::ClassRegistry::add<AircraftDemo::CameraController>("CameraController");
    rb::ClassRegistry::add<AircraftDemo::Rotate>("AircraftDemoRotate");
    rb::ClassRegistry::add<AircraftDemo::Hover>("Hover");
    rb::ClassRegistry::add<AircraftDemo::DisplayController>("DisplayController");
    rb::ClassRegistry::add<AircraftDemo::TrackController>("TrackController");
    rb::ClassRegistry::add<FlickeringLights>("FlickeringLights");
    rb::ClassRegistry::add<FlickeringLightsDimer>("FlickeringLightsDimer");
    rb::ClassRegistry::add<Rotate>("Rotate");
    rb::ClassRegistry::add<RotateCube>("RotateCube");
    rb::ClassRegistry::add<RotateObjects>("RotateObjects");
    rb::ClassRegistry::add<CameraZoom>("CameraZoom");
    rb::ClassRegistry::add<ToggleBtn>("ToggleBtn");
    // Water, aircraft showcase and ambient animation (end)
}

}  // namespace game
