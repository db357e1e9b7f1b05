// The real program on the shipped content, headless: a fresh store, fresh kits and fresh
// process-wide fields for every test, so one test's menu visit never leaks into the next.
#pragma once

#include "engine/ui/Widgets.h"
#include "tests/game/ProgramFixture.h"

namespace game::test {

class GameTest : public ProgramTest {
protected:
    static bool interactable(const rb::ObjectRef& o) { return o->require_component<rb::Button>().interactable; }
};

}  // namespace game::test
