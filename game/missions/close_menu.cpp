/*
 * Works in two halves: start takes a snapshot of the tagged objects, and closethis, which can be
 * run by name, switches that snapshot back on and closes the panel.
 */
#include "game/missions/close_menu.h"

#include "engine/core/Scene.h"
#include "game/level/UI_Custom.h"
#include "kits/sound/Sound.h"

namespace game {

void close_menu::start() {
    looitems.clear();
    for (rb::GameObject* o : scene().find_all_with_tag("items")) looitems.emplace_back(o);
}

void close_menu::closethis() {
    for (const rb::ObjectRef& item : looitems)
        if (rb::GameObject* o = item.get()) o->set_active(true);  // destroyed ones are skipped
    rb::Sound::play("Button");
    closethisbox->set_active(false);
    UI_Custom* hud = UI_Custom::_instance.get();
    // By now the items are back and the panel is closed, so a missing HUD costs only the texts.
    if (!hud) throw rb::ContentError("no UI_Custom instance to hide the pickup texts");
    hud->closepickeuptext();
}

void close_menu::describe(rb::ClassBuilder<close_menu>& c) {
    c.field("closethisbox", &close_menu::closethisbox).field("looitems", &close_menu::looitems);
    c.op("closethis", &close_menu::closethis);
}

}  // namespace game
