// A health text that mirrors the class-level HealthCounter every frame, like AmmoBullets.
// The game's player writes HealthCounter ("Health : 76") at its start and whenever its hit
// points change; until then the widget keeps the text the scene gave it.
//
// Scene-set: txt.
#pragma once

#include <string>

#include "engine/core/Reflect.h"
#include "engine/ui/Widgets.h"

namespace game {

class PlayerHealth : public rb::Component {
public:
    static inline std::string HealthCounter;  // process-wide; empty means no text yet

    rb::CompRef<rb::Text> txt;

    void update() override;

    static void describe(rb::ClassBuilder<PlayerHealth>& c);
};

}  // namespace game
