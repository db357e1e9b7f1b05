/*
 * Plays the level's music and ambience while the component is enabled.
 */
#include "kits/shooter/LevelAudio.h"

#include "kits/sound/Sound.h"

namespace rb {

void LevelAudio::on_enable() {
    if (!music.empty()) Sound::play_music(music);
    if (!ambience.empty()) Sound::play_ambience(ambience);
}

void LevelAudio::on_disable() {
    // Stops only its own piece, leaving one started since by something else.
    if (!music.empty() && Sound::current_music() == music) Sound::stop_music();
    if (!ambience.empty() && Sound::current_ambience() == ambience) Sound::stop_ambience();
}

}  // namespace rb
