// Reading content/sounds.yaml into recipes (the format is described at the top of that file).
#pragma once

#include <string>
#include <vector>

#include "kits/sound/Sound.h"

namespace rb {

// Parses a catalogue text. Entries with a fault are left out; each fault is one
// "file:line:column: what is wrong" line in `errors`.
std::vector<SoundRecipe> parse_sound_catalogue(const std::string& text, const std::string& file,
                                               std::vector<std::string>& errors);

// Equal-tempered pitch of a note name such as "A4" (440 Hz), "C#5" or "Bb3"; 0 when the
// name is not a note.
float note_frequency(const std::string& name);

}  // namespace rb
