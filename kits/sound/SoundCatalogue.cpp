/*
 * Turns the YAML text of a sound catalogue into a list of checked recipes and collects faults as
 * texts with file, line and column. parse_sound_catalogue() walks the clips and music sections and
 * hands each entry to one Reader, which fills a recipe field by field and counts what is wrong. An
 * entry with a fault is left out and reading goes on with the next, so one pass can report many
 * mistakes. Melodies get their pitches from note_frequency() and their duration from the notes and
 * the tempo.
 */
#include "kits/sound/SoundCatalogue.h"

#include <yaml-cpp/yaml.h>

#include <cmath>
#include <cstdlib>
#include <set>
#include <sstream>

#include "engine/scene/ContentYaml.h"

namespace rb {

namespace {

// Limits that catch typos (a duration in milliseconds, a frequency in kHz) rather than taste.
constexpr double k_max_seconds = 10;
constexpr double k_max_frequency = 20000;
constexpr double k_max_tempo = 1000;

// Holds references to the file name and the error list, so both must outlive it. One instance
// reads the whole text, so faults_ adds up over the entries.
class Reader {
public:
    Reader(const std::string& file, std::vector<std::string>& errors) : file_(file), errors_(errors) {}

    void error(const YAML::Node& at, const std::string& what) { error(at.Mark(), what); }
    void error(const YAML::Mark& m, const std::string& what) {
        errors_.push_back(file_ + ":" + std::to_string(m.line + 1) + ":" + std::to_string(m.column + 1) + ": " + what);
        ++faults_;
    }
    int faults() const { return faults_; }

    // Writes `out` just on success, so a rejected value leaves it unchanged. `lo_open` shuts out
    // the lower limit itself: a freq of 0 is refused, a volume of 0 accepted.
    bool number(const YAML::Node& n, const std::string& key, double lo, double hi, bool lo_open, float& out) {
        double v = 0;
        bool ok = n.IsScalar();
        if (ok) {
            try {
                v = n.as<double>();
            } catch (const YAML::Exception&) {
                ok = false;
            }
        }
        // YAML can spell infinity and NaN as numbers; NaN would slip through the range test below,
        // as each comparison with it is false.
        if (!ok || !std::isfinite(v)) {
            error(n, key + ": expected a number");
            return false;
        }
        if ((lo_open ? v <= lo : v < lo) || v > hi) {
            std::ostringstream s;
            s << key << ": " << v << " is out of range (" << (lo_open ? "above " : "from ") << lo << " to " << hi << ")";
            error(n, s.str());
            return false;
        }
        out = static_cast<float>(v);
        return true;
    }

    // "A3:1 C4:0.5 R:0.5": a note (or R, a rest) and its length in beats (default 1).
    bool notes(const YAML::Node& n, std::vector<SoundNote>& out) {
        if (!n.IsScalar()) {
            error(n, "notes: expected a text such as \"A3:1 C4:0.5 R:0.5\"");
            return false;
        }
        std::istringstream in(n.Scalar());
        std::string word;
        while (in >> word) {
            size_t colon = word.find(':');
            std::string pitch = word.substr(0, colon);
            SoundNote note;
            if (pitch != "R") {
                note.frequency = note_frequency(pitch);
                if (note.frequency <= 0) {
                    error(n, "notes: \"" + pitch + "\" is not a note (A4, C#5, Bb3, or R for a rest)");
                    return false;
                }
            }
            if (colon != std::string::npos) {
                std::string beats = word.substr(colon + 1);
                char* end = nullptr;
                double b = std::strtod(beats.c_str(), &end);
                // strtod stops at what it cannot read, so *end finds the tail in "0.5x". An empty
                // text leaves *end at zero and needs its own test, and NaN would pass both
                // comparisons.
                if (beats.empty() || *end || !std::isfinite(b) || b <= 0 || b > 64) {
                    error(n, "notes: \"" + word + "\" needs a length in beats above 0 and up to 64");
                    return false;
                }
                note.beats = static_cast<float>(b);
            }
            out.push_back(note);
        }
        if (out.empty()) {
            error(n, "notes: expected at least one note");
            return false;
        }
        return true;
    }

    // One entry of `clips` or `music`. False when anything in it is wrong.
    bool recipe(const std::string& name, const YAML::Node& n, bool music, SoundRecipe& r) {
        r.name = name;
        r.music = music;
        if (!n.IsMap()) {
            error(n, name + ": expected a map of recipe fields");
            return false;
        }
        // faults_ covers earlier entries too, so this entry is judged by whether the count has
        // grown since here.
        int before = faults_;
        bool has_duration = false, has_freq = false;
        for (auto kv : n) {
            std::string key = kv.first.Scalar();
            const YAML::Node& v = kv.second;
            if (key == "wave") {
                static const std::pair<const char*, Waveform> waves[] = {
                    {"sine", Waveform::sine}, {"square", Waveform::square}, {"triangle", Waveform::triangle},
                    {"saw", Waveform::saw},   {"noise", Waveform::noise}};
                bool found = false;
                for (auto& [w, e] : waves)
                    if (v.IsScalar() && v.Scalar() == w) {
                        r.wave = e;
                        found = true;
                    }
                if (!found) error(v, "wave: expected sine, square, triangle, saw or noise");
            } else if (key == "freq") {
                has_freq = true;
                if (v.IsSequence() && v.size() == 2) {
                    number(v[0], "freq", 0, k_max_frequency, true, r.freq_start);
                    number(v[1], "freq", 0, k_max_frequency, true, r.freq_end);
                } else if (v.IsScalar()) {
                    if (number(v, "freq", 0, k_max_frequency, true, r.freq_start)) r.freq_end = r.freq_start;
                } else {
                    error(v, "freq: expected a frequency in Hz or [start, end]");
                }
            } else if (key == "duration") {
                has_duration = true;
                number(v, "duration", 0, k_max_seconds, true, r.duration);
            } else if (key == "attack") {
                number(v, "attack", 0, k_max_seconds, false, r.attack);
            } else if (key == "decay") {
                number(v, "decay", 0, k_max_seconds, false, r.decay);
            } else if (key == "volume") {
                number(v, "volume", 0, 1, false, r.volume);
            } else if (key == "noise") {
                number(v, "noise", 0, 1, false, r.noise);
            } else if (key == "lowpass") {
                number(v, "lowpass", 50, 20000, false, r.lowpass);
            } else if (key == "body") {
                number(v, "body", 0, 1, false, r.body);
            } else if (key == "tempo") {
                number(v, "tempo", 0, k_max_tempo, true, r.tempo);
            } else if (key == "notes") {
                notes(v, r.notes);
            } else {
                error(kv.first, name + ": unknown field \"" + key + "\"");
            }
        }
        // The checks that follow weigh fields against each other and could mislead after a fault:
        // rejected notes may leave the list empty, and the entry would then seem to lack a
        // duration.
        if (faults_ != before) return false;
        if (!r.notes.empty()) {
            // A melody sets its own pitches and length; a sweep next to it would be ignored.
            if (has_duration || has_freq) {
                error(n, name + ": a sound with notes takes no duration or freq");
                return false;
            }
            float beats = 0;
            for (auto& note : r.notes) beats += note.beats;
            // Worked out after the loop, because tempo may stand after notes in the map. Notes of
            // 1, 0.5 and 0.5 beats at tempo 120 give 2 * 60 / 120 = 1 second. The accepted range
            // keeps the tempo above 0, and k_max_seconds is not applied to a melody.
            r.duration = beats * 60.0f / r.tempo;
        } else if (music) {
            error(n, name + ": music needs notes");
            return false;
        } else if (!has_duration) {
            error(n, name + ": needs a duration (or notes)");
            return false;
        }
        return true;
    }

private:
    const std::string& file_;
    std::vector<std::string>& errors_;
    int faults_ = 0;
};

}  // namespace

// Reads one capital letter, an optional # or b, and one octave digit. The result 0 means "not a
// note", which cannot be confused with a real one, as those are above 0.
float note_frequency(const std::string& name) {
    static const int semis[] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G from C
    if (name.size() < 2 || name[0] < 'A' || name[0] > 'G') return 0;
    int semitone = semis[name[0] - 'A'];
    size_t i = 1;
    if (name[i] == '#') ++semitone, ++i;
    else if (name[i] == 'b') --semitone, ++i;
    // Exactly one character must be left, so "C#" without an octave and "C10" with two digits are
    // both refused.
    if (i + 1 != name.size() || name[i] < '0' || name[i] > '8') return 0;
    // For Bb3, B is 11, less 1 is 10, and (3 + 1) * 12 + 10 = 58. A4 comes to 69, the reference
    // for 440 Hz below, so Bb3 lies eleven semitones lower, at about 233 Hz.
    int midi = (name[i] - '0' + 1) * 12 + semitone;
    return static_cast<float>(440.0 * std::pow(2.0, (midi - 69) / 12.0));
}

std::vector<SoundRecipe> parse_sound_catalogue(const std::string& text, const std::string& file,
                                               std::vector<std::string>& errors) {
    std::vector<SoundRecipe> out;
    Reader rd(file, errors);
    std::vector<LoadError> parse_errors;
    auto parsed = yaml::parse_text(text, file, parse_errors);
    for (auto& e : parse_errors) errors.push_back(e.str());
    if (!parsed) return out;
    YAML::Node doc = *parsed;
    if (!doc.IsMap()) {
        errors.push_back(file + ":1:1: expected a map with format, clips and music");
        return out;
    }
    // A wrong format is reported but the sounds are still read; the error is enough to make
    // load_catalogue() return false.
    if (!doc["format"] || !doc["format"].IsScalar() || doc["format"].Scalar() != "1")
        rd.error(doc["format"] ? doc["format"].Mark() : doc.Mark(), "format: expected 1");
    // One set serves both sections, because the catalogue is keyed by name alone and a clip would
    // collide with music of the same name.
    std::set<std::string> seen;
    for (auto kv : doc) {
        std::string section = kv.first.Scalar();
        if (section == "format") continue;
        if (section != "clips" && section != "music") {
            rd.error(kv.first, "unknown section \"" + section + "\" (expected clips or music)");
            continue;
        }
        if (!kv.second.IsMap()) {
            // A section left empty in the text reads as null and is accepted.
            if (!kv.second.IsNull()) rd.error(kv.second, section + ": expected a map of sounds by name");
            continue;
        }
        for (auto entry : kv.second) {
            std::string name = entry.first.Scalar();
            if (name.empty()) {
                rd.error(entry.first, "expected a sound name");
                continue;
            }
            // The name is taken before its recipe is checked, so a second definition is refused
            // even when the first was faulty.
            if (!seen.insert(name).second) {
                rd.error(entry.first, "sound \"" + name + "\" is defined twice");
                continue;
            }
            SoundRecipe r;
            if (rd.recipe(name, entry.second, section == "music", r)) out.push_back(std::move(r));
        }
    }
    return out;
}

}  // namespace rb
