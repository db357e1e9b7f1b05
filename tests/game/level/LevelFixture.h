// The real program on the shipped content, headless, with a fresh store, fresh kits and
// fresh process-wide fields for every test. Tests either load a shipped gameplay scene or
// put their level into the game tests' gameplay scene (tests/game/GameplayFixture.h).
#pragma once

#include "tests/game/GameplayFixture.h"

namespace game::test {

using LevelTest = ProgramTest;

}  // namespace game::test
