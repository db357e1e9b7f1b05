/*
 * Hands two fixed requests for BigScene to the loading facility, differing in the loading scene
 * and in the flag, true where a key is awaited.
 */
#include "game/scenery/Example.h"

#include "kits/loading/SceneLoading.h"

namespace game {

void Example::Loadlevel() { rb::SceneLoading::load_level("BigScene", false, "LoadScreen"); }

void Example::Loadlevel2() { rb::SceneLoading::load_level("BigScene", true, "LoadScreenPressToContinue"); }

void Example::describe(rb::ClassBuilder<Example>& c) {
    c.op("Loadlevel", &Example::Loadlevel).op("Loadlevel2", &Example::Loadlevel2);
}

}  // namespace game
