/*
 * Looks up a caption by the stored level number and writes it once, at start. A later change to
 * the stored level does not alter the text already shown.
 */
#include "game/missions/AutoText.h"

#include <cstdint>
#include <iterator>

#include "engine/prefs/Prefs.h"
#include "game/data/Keys.h"

namespace game {

namespace {

// Entry k is the caption of level k + 1. Levels 10 and 11 repeat 7 and 8.
constexpr const char* k_captions[] = {
    "Commandor you have to kill 10 enemies.",
    "kill 15 enemies.",
    "kill 15 enemies and \n initiate bomb in a tank.",
    "You are in enemies basecamp \n Go and kill all enemies.",
    "There are 25 enemies around \n Go and fight with them.",
    "Kill all 25 enemies and \n plant bomb in their helicopter.",
    "commandor this is difficult mission \n Go and kill all terrorists.",
    "Clear the base camp from all terroists",
    "Kill all terrorists \n plant bomb in missile launcher truck.",
    "commandor this is difficult mission \n Go and kill all terrorists.",
    "Clear the base camp from all terroists",
    "Kill all terrorists \n plant bomb in enemies weapon truck.",
    "Commandor you are last hope for \n this mission.",
    "Mission Impossible \n Commandor you have to do it.",
};

// The caption of a level, or null for a level that has none.
const char* caption(int32_t level) {
    // Taken from the table, so adding a caption at the end extends the accepted range by itself.
    constexpr int32_t count = static_cast<int32_t>(std::size(k_captions));
    // Level 1 reads entry 0 and level 14 entry 13; level 15 would read past the end, so it gets
    // null instead.
    if (level < 1 || level > count) return nullptr;
    return k_captions[level - 1];
}

}  // namespace

void AutoText::start() {
    // With nothing stored the level reads as 0, which has no caption, so objectiveText is left
    // untouched.
    if (const char* text = caption(rb::Prefs::GetInt(keys::Selected_Level, 0))) objectiveText->text = text;
}

void AutoText::describe(rb::ClassBuilder<AutoText>& c) { c.field("objectiveText", &AutoText::objectiveText); }

}  // namespace game
