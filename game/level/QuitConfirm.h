// The question before the program quits from inside a level (the pause menu's QUIT): Ask
// shows `panel`, No hides it, Yes quits. Placed on the menu that holds the panel, it hides
// the panel whenever that menu closes, so the question never greets the next pause.
//
// Scene-set: panel.
#pragma once

#include "engine/core/Reflect.h"

namespace game {

class QuitConfirm : public rb::Component {
public:
    rb::ObjectRef panel;

    void on_disable() override;

    void Ask();
    void No();
    void Yes();

    static void describe(rb::ClassBuilder<QuitConfirm>& c);
};

}  // namespace game
