/*
 * Copies the class-level BulletCounter into the text widget on each update, doing nothing while it
 * is empty.
 */
#include "game/level/AmmoBullets.h"

namespace game {

void AmmoBullets::update() {
    if (BulletCounter.empty()) return;
    txt->text = BulletCounter;
}

void AmmoBullets::describe(rb::ClassBuilder<AmmoBullets>& c) { c.field("txt", &AmmoBullets::txt); }

}  // namespace game
