// The game's ammunition text: mirrors the class-level BulletCounter, which the shooter kit's
// ammunition display passes on through the game's hook, every frame. Until a first text has
// been passed on, the widget keeps what the scene gave it.
//
// Scene-set: txt.
#pragma once

#include "engine/core/Reflect.h"
#include "engine/ui/Widgets.h"
#include "game/data/ProcessFields.h"

namespace game {

// The class-level BulletCounter comes from AmmoBulletsStatics; empty means no text yet.
class AmmoBullets : public rb::Component, public AmmoBulletsStatics {
public:
    rb::CompRef<rb::Text> txt;

    void update() override;

    static void describe(rb::ClassBuilder<AmmoBullets>& c);
};

}  // namespace game
