#include "game/settings/profile_name_script.h"

#include "engine/prefs/Prefs.h"
#include "game/data/Keys.h"

namespace game {

namespace {

// Length of the valid UTF-8 sequence starting at s[i], or 0 when it is not one
// (overlong forms, surrogates and code points above U+10FFFF are not valid).
size_t utf8_sequence(std::string_view s, size_t i) {
    auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char b = byte(i);
    if (b < 0x80) return 1;
    size_t n;
    unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
    if (b >= 0xC2 && b <= 0xDF) n = 2;
    else if (b == 0xE0) n = 3, lo = 0xA0;
    else if (b >= 0xE1 && b <= 0xEC) n = 3;
    else if (b == 0xED) n = 3, hi = 0x9F;
    else if (b >= 0xEE && b <= 0xEF) n = 3;
    else if (b == 0xF0) n = 4, lo = 0x90;
    else if (b >= 0xF1 && b <= 0xF3) n = 4;
    else if (b == 0xF4) n = 4, hi = 0x8F;
    else return 0;
    if (i + n > s.size()) return 0;
    if (byte(i + 1) < lo || byte(i + 1) > hi) return 0;
    for (size_t k = 2; k < n; ++k)
        if (byte(i + k) < 0x80 || byte(i + k) > 0xBF) return 0;
    return n;
}

}  // namespace

std::string profile_name_script::shown_name(std::string_view stored) {
    std::string out;
    out.reserve(stored.size());
    for (size_t i = 0; i < stored.size();) {
        size_t n = utf8_sequence(stored, i);
        if (n == 0) {
            out += "\xEF\xBF\xBD";
            ++i;
        } else {
            out.append(stored.substr(i, n));
            i += n;
        }
    }
    return out;
}

void profile_name_script::start() { editnameobj->set_active(false); }

void profile_name_script::update() {
    // Read every frame, as the name can change in any scene; the text is rebuilt only
    // when the stored value did.
    std::string stored = rb::Prefs::GetString(keys::namefor, "");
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
    rb::Prefs::SetString(keys::namefor, editname->text);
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
