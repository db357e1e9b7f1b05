// The three settings controls on small hand-made scenes, so each rule is seen on its own.
#include "game/data/Keys.h"
#include "game/settings/PlayerPref.h"
#include "game/settings/profile_name_script.h"
#include "game/settings/soundbtn.h"
#include "tests/game/frontend/GameFixture.h"

namespace game::test {
namespace {

using rb::Prefs;

// Each maker builds a root object with its children and sets the component's pointer fields by
// hand, in the current scene. The sound button and the profile need one frame before their state
// is checked, while a switch has already set AutoFire when its maker returns.
class SettingsTest : public GameTest {
protected:
    // The engine takes ownership of the new scene, so controls are made again after this call;
    // references from the scene before must not be used any more.
    rb::Scene& fresh_scene() {
        rb::Engine::get().set_scene(std::make_unique<rb::Scene>("Settings"));
        return scene();
    }
    static rb::GameObject& child(rb::Scene& s, rb::GameObject& parent, const char* name) {
        return s.create_object(name, &parent);
    }

    // A switch with its two looks, as the settings panels have it.
    PlayerPref& make_switch() {
        rb::Scene& s = scene();
        rb::GameObject& root = s.create_object("AutoFire");
        rb::GameObject& on = child(s, root, "On");
        rb::GameObject& off = child(s, root, "Off");
        off.set_active(false);
        // The pointers are filled in after the component is added, so whatever it does while being
        // added cannot count on them.
        auto& p = root.add_component<PlayerPref>();
        p.toggleon = &on;
        p.toggleoff = &off;
        return p;
    }

    // Both icons start enabled, so a check that one of them is disabled proves that the control
    // did it. Run a frame after this call before looking at the icons or the mute state.
    soundbtn& make_sound_button() {
        rb::Scene& s = scene();
        rb::GameObject& root = s.create_object("SoundButton");
        auto& b = root.add_component<soundbtn>();
        b.soundOnIcon = &child(s, root, "On").add_component<rb::Image>();
        b.soundOnIcoff = &child(s, root, "Off").add_component<rb::Image>();
        return b;
    }

    // The editor is left active on purpose: the control itself has to hide it by the end of the
    // first frame. The two buttons start in the closed state, Edit shown and Save hidden, and the
    // hint has a text so that emptying it can be seen.
    profile_name_script& make_profile() {
        rb::Scene& s = scene();
        rb::GameObject& root = s.create_object("Profile");
        auto& p = root.add_component<profile_name_script>();
        rb::GameObject& editor = child(s, root, "Editor");
        p.editnameobj = &editor;
        p.editname = &child(s, editor, "Field").add_component<rb::InputField>();
        p.nametext = &child(s, root, "Name").add_component<rb::Text>();
        rb::Text& hint = child(s, root, "Hint").add_component<rb::Text>();
        hint.text = "ENTER YOUR NAME";
        p.nametext_new = &hint;
        p.button_1st = &child(s, root, "Edit");
        rb::GameObject& save = child(s, root, "Save");
        save.set_active(false);
        p.button_2nd = &save;
        return p;
    }
};

// AutoFire is static, so it belongs to no single switch and outlives the scene. The first check
// needs it to be false before any switch is made.
TEST_F(SettingsTest, EveryNewSwitchTurnsAutofireOn) {
    EXPECT_FALSE(PlayerPref::AutoFire);
    fresh_scene();
    PlayerPref& p = make_switch();
    EXPECT_TRUE(PlayerPref::AutoFire);

    p.autofireoffbtn();
    EXPECT_FALSE(PlayerPref::AutoFire);
    EXPECT_FALSE(p.toggleon->active_self());
    EXPECT_TRUE(p.toggleoff->active_self());
    EXPECT_EQ(played_count("Button"), 1u);

    // A later scene's switch starts it again, whatever its look.
    fresh_scene();
    // The press above left the flag false, so only the making of this second switch can turn it
    // true.
    make_switch();
    EXPECT_TRUE(PlayerPref::AutoFire);
}

TEST_F(SettingsTest, SwitchButtonsAndPlainSetters) {
    fresh_scene();
    PlayerPref& p = make_switch();
    p.autofirefalse();
    EXPECT_FALSE(PlayerPref::AutoFire);
    EXPECT_TRUE(p.toggleon->active_self());  // the setters leave the look alone
    // The off press comes first so that the on press has a look to change back.
    p.autofireoffbtn();
    p.autofireonbtn();
    EXPECT_TRUE(PlayerPref::AutoFire);
    EXPECT_TRUE(p.toggleon->active_self());
    EXPECT_FALSE(p.toggleoff->active_self());
    // The two presses account for both sounds, so autofirefalse() played none.
    EXPECT_EQ(played_count("Button"), 2u);
}

TEST_F(SettingsTest, SoundButtonStartsFromTheStoreAndDrivesTheMuteGate) {
    struct Case {
        bool stored;
        int32_t value;
        bool muted;
    };
    // Only 1 means muted; anything else stored is read as not muted and left as it is.
    for (Case c : {Case{false, 0, false}, Case{true, 0, false}, Case{true, 1, true}, Case{true, 2, false}}) {
        SCOPED_TRACE(c.value);
        // Without this the value stored by the row before would still be there, and a row that
        // stores nothing would not test an absent key.
        Prefs::current().clear();
        // The gate starts at the opposite of the expected state, so a control that did nothing
        // would fail. For the stored 1 it starts unmuted and has to end muted.
        rb::Sound::set_muted(!c.muted);
        rb::Sound::set_master_volume(0.6f);
        if (c.stored) Prefs::SetInt(keys::muted, c.value);
        fresh_scene();
        soundbtn& b = make_sound_button();
        frames(1);
        EXPECT_EQ(b.muted, c.muted);
        EXPECT_EQ(rb::Sound::muted(), c.muted);
        EXPECT_FLOAT_EQ(rb::Sound::master_volume(), 0.6f);  // the level is the sliders' business
        // The default of -1 tells an absent key from a stored 0. With nothing stored the control
        // must write 0 itself, while a stored 2 must still read 2.
        EXPECT_EQ(Prefs::GetInt(keys::muted, -1), c.stored ? c.value : 0);
        EXPECT_EQ(b.soundOnIcon->enabled(), !c.muted);
        EXPECT_EQ(b.soundOnIcoff->enabled(), c.muted);
    }
}

TEST_F(SettingsTest, SoundButtonPressFlipsStoresAndPlaysNothing) {
    fresh_scene();
    soundbtn& b = make_sound_button();
    frames(1);
    // Clearing the record after the first frame leaves only sounds caused by the two presses to be
    // found at the end.
    rb::Sound::clear_played();
    b.OnButtonPress();
    EXPECT_TRUE(b.muted);
    EXPECT_TRUE(rb::Sound::muted());
    EXPECT_EQ(Prefs::GetInt(keys::muted), 1);
    EXPECT_FALSE(b.soundOnIcon->enabled());
    EXPECT_TRUE(b.soundOnIcoff->enabled());
    b.OnButtonPress();
    EXPECT_FALSE(b.muted);
    EXPECT_FALSE(rb::Sound::muted());
    EXPECT_EQ(Prefs::GetInt(keys::muted), 0);
    EXPECT_TRUE(b.soundOnIcon->enabled());
    EXPECT_TRUE(rb::Sound::played().empty());
}

TEST_F(SettingsTest, NameEditorStoresTheFieldAsTypedAndHidesTheHintForGood) {
    fresh_scene();
    profile_name_script& p = make_profile();
    frames(1);
    EXPECT_FALSE(p.editnameobj->active_self());
    EXPECT_EQ(p.nametext_new->text, "ENTER YOUR NAME");

    p.edit_nameopen();
    EXPECT_TRUE(p.editnameobj->active_self());
    EXPECT_FALSE(p.button_1st->active_self());
    EXPECT_TRUE(p.button_2nd->active_self());
    EXPECT_EQ(p.nametext_new->text, "");
    p.edit_nameclose();  // nothing typed: the empty text is stored
    EXPECT_TRUE(Prefs::HasKey(keys::namefor));
    // The default "x" would come back if the key were absent, so an empty result proves that the
    // empty text was really stored.
    EXPECT_EQ(Prefs::GetString(keys::namefor, "x"), "");
    EXPECT_EQ(Prefs::GetInt(keys::disable_the_newtext), 1);
    EXPECT_FALSE(p.editnameobj->active_self());
    EXPECT_TRUE(p.button_1st->active_self());

    p.edit_nameopen();
    p.editname->text = "  Ana \t";
    p.edit_nameclose();
    // The shown name is refreshed by a frame, not by closing the editor, so the label is read
    // after one.
    frames(1);
    EXPECT_EQ(Prefs::GetString(keys::namefor), "  Ana \t");
    EXPECT_EQ(p.nametext->text, "  Ana \xEF\xBF\xBD") << "a control character is not drawn";

    // The field takes at most twenty characters (not bytes: no character is cut in two).
    p.edit_nameopen();
    // The limit is checked through set_text(), since a plain assignment to the text member, as
    // used above, runs no code of the field.
    p.editname->set_text(std::string(30, 'n'));
    EXPECT_EQ(p.editname->text, std::string(20, 'n'));
    std::string accents;
    // Each of these characters takes two bytes, so 25 of them make 50 bytes. Twenty characters are
    // kept, which is 40 bytes; a limit counted in bytes would stop after ten.
    for (int k = 0; k < 25; ++k) accents += "\xC3\xA9";
    p.editname->set_text(accents);
    EXPECT_EQ(p.editname->text, accents.substr(0, 40));
    p.edit_nameclose();
    EXPECT_EQ(Prefs::GetString(keys::namefor), accents.substr(0, 40));

    // In a later scene the hint is emptied every frame, whatever the scene put there.
    fresh_scene();
    // The maker gives this hint its text again, but the stored disable_the_newtext flag outlives
    // the scene, so one frame is enough to empty it.
    profile_name_script& later = make_profile();
    frames(1);
    EXPECT_EQ(later.nametext_new->text, "");
    later.nametext_new->text = "AGAIN";
    frames(1);
    EXPECT_EQ(later.nametext_new->text, "");
}

TEST_F(SettingsTest, StoredNamesOfAnyBytesAreShownSafely) {
    struct Case {
        std::string stored, shown;
    };
    // This is U+FFFD, the replacement character, in UTF-8.
    const std::string bad = "\xEF\xBF\xBD";
    // Malformed input gets one mark for each byte: the two bytes of a cut-short character give two
    // marks. A well-formed control character gets one mark however many bytes it has, so C2 9B
    // gives one. Some literals are split because a hex escape would otherwise swallow the next
    // letter or digit, and the text with a zero byte needs its length given or it would end there.
    const Case cases[] = {
        {"", ""},
        {"Ana", "Ana"},
        {"Jos\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x94\xAB", "Jos\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x94\xAB"},
        {"\xFF", bad},
        {"a\x80z", "a" + bad + "z"},
        {"\xE2\x82", bad + bad},               // cut short
        {"\xC0\xAF", bad + bad},               // overlong
        {"\xED\xA0\x80", bad + bad + bad},     // a surrogate
        {"\xF4\x90\x80\x80", bad + bad + bad + bad},  // above U+10FFFF
        {std::string("a\0b", 3), "a" + bad + "b"},
        // Control characters: a terminal's escape sequence, the C1 control sequence introducer.
        {"\x1b[2JRed", bad + "[2JRed"},
        {"a\xC2\x9b" "1m", "a" + bad + "1m"},
        {"a\xC2\xA0" "b", "a\xC2\xA0" "b"},  // a no-break space is text
        // Twenty characters at most; a longer stored name is cut and ends in an ellipsis.
        {std::string(20, 'x'), std::string(20, 'x')},
        {std::string(21, 'x'), std::string(20, 'x') + "\xE2\x80\xA6"},
        {std::string(100000, 'x'), std::string(20, 'x') + "\xE2\x80\xA6"},
        {std::string(30, '\xFF'), [&] {
             // Each invalid byte counts as one shown character, so 30 of them are cut to 20 marks
             // and the ellipsis follows.
             std::string s;
             for (int k = 0; k < 20; ++k) s += bad;
             return s + "\xE2\x80\xA6";
         }()},
    };
    fresh_scene();
    profile_name_script& p = make_profile();
    // One profile serves every row, so the label has to follow the store on each frame and not
    // just when the scene starts.
    for (const Case& c : cases) {
        Prefs::SetString(keys::namefor, c.stored);
        frames(1);
        EXPECT_EQ(p.nametext->text, c.shown);
        EXPECT_EQ(Prefs::GetString(keys::namefor), c.stored);  // the store keeps the bytes
    }
}

}  // namespace
}  // namespace game::test
