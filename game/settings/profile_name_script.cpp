/*
 * Shows the stored profile name and runs its small editor. Closing the editor only writes the
 * store; update() notices the changed value on a later pass and rebuilds the text, so names
 * changed elsewhere take the same path.
 */
#include "game/settings/profile_name_script.h"

#include <algorithm>

#include "engine/core/Printable.h"
#include "engine/prefs/Prefs.h"
#include "game/data/Keys.h"

namespace game {


std::string profile_name_script::shown_name(std::string_view stored) {
    constexpr std::string_view replacement = "\xEF\xBF\xBD";
    std::string out;
    // A UTF-8 character has at most 4 bytes, so 20 characters need up to 80; the cap keeps a huge
    // stored name from reserving its full size.
    out.reserve(std::min(stored.size(), size_t{4} * k_name_limit));
    int shown = 0;
    size_t i = 0;
    for (; i < stored.size() && shown < k_name_limit; ++shown) {
        const size_t n = rb::utf8_sequence(stored, i);
        const auto c = static_cast<unsigned char>(stored[i]);
        // Catches the ASCII controls and DEL as single bytes, and U+0080 to U+009F, which UTF-8
        // writes as C2 followed by 80 to 9F.
        const bool control = (n == 1 && (c < 0x20 || c == 0x7f)) ||
                             (n == 2 && c == 0xC2 && static_cast<unsigned char>(stored[i + 1]) < 0xA0);
        if (n == 0 || control) out += replacement;
        else out.append(stored.substr(i, n));
        // An invalid byte has length 0 and must still advance by one, or the loop would replace
        // the same byte until the limit.
        i += n == 0 ? 1 : n;
    }
    if (i < stored.size()) out += "\xE2\x80\xA6";  // a longer stored name ends in an ellipsis
    return out;
}

void profile_name_script::start() {
    editnameobj->set_active(false);
    editname->character_limit = k_name_limit;
}

void profile_name_script::update() {
    // Read every frame, as the name can change in any scene; the text is rebuilt only
    // when the stored value did.
    std::string stored = rb::Prefs::GetString(keys::namefor, "");
    // shown_ forces the first build even when the stored name equals the initial, empty
    // last_stored_.
    if (!shown_ || stored != last_stored_) {
        nametext->text = shown_name(stored);
        last_stored_ = std::move(stored);
        shown_ = true;
    }
    if (rb::Prefs::GetInt(keys::disable_the_newtext, 0) == 1) nametext_new->text.clear();
}

void profile_name_script::edit_nameopen() {
    button_1st->set_active(false);
    button_2nd->set_active(true);
    editnameobj->set_active(true);
    nametext_new->text.clear();
}

void profile_name_script::edit_nameclose() {
    button_1st->set_active(true);
    button_2nd->set_active(false);
    editnameobj->set_active(false);
    // Saves whatever the field holds, unchanged; shown_name() deals with characters that cannot be
    // drawn.
    rb::Prefs::SetString(keys::namefor, editname->text);
    // From now on update() clears the hint every frame, in later runs too if the store persists.
    rb::Prefs::SetInt(keys::disable_the_newtext, 1);
}

void profile_name_script::describe(rb::ClassBuilder<profile_name_script>& c) {
    c.field("editname", &profile_name_script::editname)
        .field("editnameobj", &profile_name_script::editnameobj)
        .field("nametext", &profile_name_script::nametext)
        .field("nametext_new", &profile_name_script::nametext_new)
        .field("button_1st", &profile_name_script::button_1st)
        .field("button_2nd", &profile_name_script::button_2nd)
        .op("edit_nameopen", &profile_name_script::edit_nameopen)
        .op("edit_nameclose", &profile_name_script::edit_nameclose);
}

}  // namespace game
