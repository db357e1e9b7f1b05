// The profile name: shown from the store key "namefor" every frame, edited in a small
// editor that stores the field's text (at most k_name_limit characters) when it closes.
#pragma once

#include <string>
#include <string_view>

#include "engine/core/Reflect.h"
#include "engine/ui/Widgets.h"

namespace game {

class profile_name_script : public rb::Component {
public:
    rb::CompRef<rb::InputField> editname;
    rb::ObjectRef editnameobj;
    rb::CompRef<rb::Text> nametext;
    rb::CompRef<rb::Text> nametext_new;  // the hint until a name has been saved once
    rb::ObjectRef button_1st;             // opens the editor
    rb::ObjectRef button_2nd;             // closes it and saves

    void start() override;
    void update() override;

    void edit_nameopen();
    void edit_nameclose();

    // The longest name, in characters: what the name field accepts and what is shown of a
    // stored name (which may come from elsewhere), so a long one cannot run over the controls
    // beside it or cost the frame its time.
    static constexpr int k_name_limit = 20;

    // The stored name as it can be drawn: valid UTF-8 passes unchanged, each invalid byte and
    // each control character becomes U+FFFD, and past k_name_limit characters it is cut and
    // ends in an ellipsis. The store keeps the bytes as typed.
    static std::string shown_name(std::string_view stored);

    static void describe(rb::ClassBuilder<profile_name_script>& c);

private:
    std::string last_stored_;  // what nametext was last built from
    bool shown_ = false;
};

}  // namespace game
