// The close button of a pickup panel: puts back every object tagged "items" that was active
// before the first frame (the pickups the panel hid), closes the panel and hides the HUD's
// pickup texts.
//
// Scene-set: closethisbox. looitems is filled before the first frame.
#pragma once

#include <vector>

#include "engine/core/Reflect.h"

namespace game {

class close_menu : public rb::Component {
public:
    rb::ObjectRef closethisbox;
    std::vector<rb::ObjectRef> looitems;

    void start() override;
    void closethis();

    static void describe(rb::ClassBuilder<close_menu>& c);
};

}  // namespace game
