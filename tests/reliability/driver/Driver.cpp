// The game played by a program, for the reliability harnesses in tests/reliability/: the real
// program set-up (options, store, kits, content), the survival arena, the player's kills.
//
//   reliability_driver play --data-dir DIR [--kills N] [--reload-every K] [--disk-full-at A --disk-free-at B]
//       A kill every frame; after each kill the store's save has returned, and the driver writes
//       "saved COINS" on stdout (one write per line, so a kill of the process never leaves a
//       half line that reads as a number). No line is written while saves are failing. Every
//       K kills (default 40) the arena is loaded afresh, which flushes the store's log at the
//       scene change. A store kept in memory only (a folder it may not write) acknowledges
//       nothing. With --kills the run ends after N kills and a clean quit, and prints
//       "kills N coins C"; without, it plays until killed.
//       --disk-full-at/--disk-free-at: from kill A to kill B every write to the store's files
//       fails as on a full disk (a fault-injecting SQLite file layer under the store).
//
//       Each "saved" line lists every game key the store holds: "saved coins=120 gun1=1 ...".
//
//   reliability_driver story --data-dir DIR
//       The story's result screens, level after level from the highest unlocked one: the
//       level's scene, its enemies killed by the player until its objective step has run (or
//       none is left), then the level-complete panel as the level's end shows it. Once a frame
//       has drawn the panel, it writes "shown KEY=V ..." (every game key) and stays on the
//       panel for about half a second of real time before it writes "leaving" and presses
//       Next. After level 21 it starts over at level 1. Plays until killed.
//
//   reliability_driver soak --game-seconds S [--kill-every SEC] [--restart-every SEC]
//                           [--sample-every SEC] [--data-dir DIR]
//       Survival for S game seconds with a kill every SEC (default 3), the player unhurt;
//       every --restart-every game seconds (default 300, 0 for never) the player restarts the
//       arena from the pause dialog, as a player would. Prints "rss T MB" every --sample-every
//       game seconds (default 300) and a closing "soak: ..." line. Exit 1 when the game logged
//       an error, ran out of enemies or never finished a restart.
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <string_view>

#include "app/Program.h"
#include "app/hooks/PlayerKills.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/prefs/Prefs.h"
#include "engine/ui/Gui.h"
#include "engine/ui/Widgets.h"
#include "engine/platform/Platform.h"
#include "game/data/Keys.h"
#include "game/data/LevelScenes.h"
#include "game/data/ProcessFields.h"
#include "game/level/UI_Custom.h"
#include "kits/loading/SceneLoading.h"
#include "kits/shooter/CharacterDamage.h"
#include "kits/shooter/FpsPlayer.h"
#include "kits/shooter/NpcAI.h"
#include "kits/shooter/Shooter.h"
#include "kits/sound/Sound.h"
#include "tests/common/FaultVfs.h"

namespace {

using namespace rb;

constexpr double k_frame = 1.0 / 60.0;

// ---- the game -----------------------------------------------------------------------------------

// What the desktop's ImGui frame does with a label: draws it and keeps nothing.
class DiscardingGui : public Gui {
public:
    void label(const GuiRect&, std::string_view) override {}
    void box(const GuiRect&, std::string_view) override {}
    bool button(const GuiRect&, std::string_view) override { return false; }
};

struct Args {
    std::string mode, data_dir;
    long kills = -1, reload_every = 40, full_at = -1, free_at = -1;
    double game_seconds = 0, kill_every = 3, restart_every = 300, sample_every = 300;
    bool ok = true;
};

Args parse(int argc, char** argv) {
    Args a;
    if (argc < 2) {
        a.ok = false;
        return a;
    }
    a.mode = argv[1];
    for (int i = 2; i < argc; ++i) {
        std::string k = argv[i];
        if (i + 1 >= argc) {
            a.ok = false;
            break;
        }
        const char* v = argv[++i];
        if (k == "--data-dir") a.data_dir = v;
        else if (k == "--kills") a.kills = std::atol(v);
        else if (k == "--reload-every") a.reload_every = std::atol(v);
        else if (k == "--disk-full-at") a.full_at = std::atol(v);
        else if (k == "--disk-free-at") a.free_at = std::atol(v);
        else if (k == "--game-seconds") a.game_seconds = std::atof(v);
        else if (k == "--kill-every") a.kill_every = std::atof(v);
        else if (k == "--restart-every") a.restart_every = std::atof(v);
        else if (k == "--sample-every") a.sample_every = std::atof(v);
        else a.ok = false;
    }
    return a;
}

void step(int frames = 1) {
    for (int k = 0; k < frames; ++k) Engine::get().step(k_frame);
}

// A lethal hit from the player on the next living enemy, as a shot would deal it: the kit's
// death, the scene's on-die events, the level controller's coins and save.
bool kill_one_enemy() {
    CharacterDamage* c = next_living_enemy();
    if (c) kill_as_player(*c);
    return c != nullptr;
}

bool enter_survival(Program& p) {
    game::Main_MenuStatics::survivalMode = 1;
    if (!p.load_now(game::map_scene(1))) return false;  // survival plays on map 1
    step(2);
    make_player_durable();
    return true;
}

// Whether the store's saves are failing now, from the store's own log lines.
class SaveWatch {
public:
    bool failing() {
        const auto& lines = Log::lines();
        for (; seen_ < lines.size(); ++seen_) {
            const std::string_view t = lines[seen_].text;
            if (!t.starts_with("prefs: saving ")) continue;
            if (t.ends_with("; will retry")) failing_ = true;
            if (t.ends_with(" works again")) failing_ = false;
        }
        return failing_;
    }

private:
    size_t seen_ = 0;
    bool failing_ = false;
};

void say(const std::string& line) {
    const std::string out = line + "\n";
    if (::write(1, out.data(), out.size()) != static_cast<ssize_t>(out.size())) std::_Exit(7);
}

// Every integer key of the game that the store holds, as "KEY=V KEY=V ...".
std::string every_key() {
    namespace k = game::keys;
    static const char* const all[] = {k::coins,    k::rank,     k::Selected_Level, k::Unlock_Level, k::gun1,
                                      k::gun2,     k::gun3,     k::gun4,           k::gun5,         k::gun6,
                                      k::weapon_1, k::weapon_2, k::weapon_3,       k::weapon_4,     k::weapon_5,
                                      k::weapon_6, k::weapon_numbers, k::privacy,  k::muted,        k::disable_the_newtext,
                                      k::reward10L, k::reward10w, k::reward40,     k::Rated};
    std::string out;
    for (const char* key : all) {
        if (!Prefs::HasKey(key)) continue;
        if (!out.empty()) out += ' ';
        out += std::string(key) + "=" + std::to_string(Prefs::GetInt(key));
    }
    return out;
}

int play(Program& p, const Args& a) {
    if (!enter_survival(p)) return 3;
    SaveWatch watch;
    long kills = 0;
    while (a.kills < 0 || kills < a.kills) {
        if (kills == a.full_at) rb::test::FaultVfs::disk_full = true;
        if (kills == a.free_at) rb::test::FaultVfs::disk_full = false;
        if (!kill_one_enemy()) {
            std::fprintf(stderr, "driver: no living enemy after %ld kills\n", kills);
            return 4;
        }
        ++kills;
        // The game saved at the kill; this save finds nothing left to write unless a write
        // failed, and then it is the retry. Either way, once it returns, the coins are in the
        // file, or the log says they are not.
        Prefs::Save();
        if (!watch.failing() && !Prefs::current().path().empty()) say("saved " + every_key());
        step();
        if (a.reload_every > 0 && kills % a.reload_every == 0 && !enter_survival(p)) return 3;
    }
    p.shutdown();
    say("kills " + std::to_string(kills) + " coins " + std::to_string(Prefs::GetInt("coins")));
    return 0;
}

bool wait_for_level(const std::string& scene) {
    for (int k = 0; k < 900 && !Engine::get().quit_requested(); ++k) {
        Scene* s = Engine::get().scene();
        if (!SceneLoading::loading() && s && s->name() == scene && game::UI_Custom::_instance) return true;
        step();
    }
    return Engine::get().quit_requested();
}

int story(Program& p) {
    game::Main_MenuStatics::survivalMode = 0;
    int32_t level = std::clamp(Prefs::GetInt(game::keys::Unlock_Level, 1), 1, 21);
    Prefs::SetInt(game::keys::Selected_Level, level);
    if (!p.load_now(game::scene_of_level(level))) return 3;
    while (!Engine::get().quit_requested()) {
        step(2);
        make_player_durable();
        const int32_t rank_before = Prefs::GetInt(game::keys::rank, -1);
        for (int kills = 0; kills < 200 && Prefs::GetInt(game::keys::rank, -1) == rank_before && kill_one_enemy(); ++kills)
            step();
        game::UI_Custom::_instance->show_levelComplete();
        step();
        say("shown " + every_key());
        for (int k = 0; k < 25 && !Engine::get().quit_requested(); ++k) {
            ::usleep(20000);
            step();
        }
        if (Engine::get().quit_requested()) break;
        say("leaving");
        if (level >= 21) {
            level = 1;
            Prefs::SetInt(game::keys::Selected_Level, level);
            if (!p.load_now(game::scene_of_level(level))) return 3;
            continue;
        }
        game::UI_Custom::_instance->next();
        ++level;
        if (!wait_for_level(game::scene_of_level(level))) {
            std::fprintf(stderr, "driver: level %d did not load\n", level);
            return 3;
        }
    }
    p.shutdown();
    return 0;
}

double rss_mb() {
    std::ifstream in("/proc/self/statm");
    long pages = 0, resident = 0;
    in >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

bool click(const char* path) {
    Scene* s = Engine::get().scene();
    GameObject* o = s ? s->find_path(path) : nullptr;
    auto* b = o ? o->get_component<Button>() : nullptr;
    return b && b->click();
}

// The player's way out and back in: pause, restart, the loading screen, the arena afresh.
bool restart_from_pause() {
    if (!click("/HUD/GP_Buttons/PauseButton") || !click("/HUD/PauseDailoug/Restart")) return false;
    for (int k = 0; k < 600; ++k) {
        step();
        Scene* s = Engine::get().scene();
        if (!SceneLoading::loading() && s && s->name() == game::map_scene(1) && s->find_component<FpsPlayer>()) {
            step(2);
            make_player_durable();
            return true;
        }
    }
    return false;
}

int soak(Program& p, const Args& a) {
    if (!enter_survival(p)) return 3;
    const long total = static_cast<long>(a.game_seconds * 60);
    const long kill_frames = std::max(1L, static_cast<long>(a.kill_every * 60));
    const long restart_frames = static_cast<long>(a.restart_every * 60);
    const long sample_frames = std::max(1L, static_cast<long>(a.sample_every * 60));
    long kills = 0, restarts = 0, misses = 0;
    double first_rss = 0, last_rss = 0, peak_rss = 0;
    int status = 0;
    char buf[160];
    for (long f = 1; f <= total; ++f) {
        step();
        if (f % kill_frames == 0) {
            if (kill_one_enemy()) ++kills;
            else if (++misses > 3) {
                std::fprintf(stderr, "driver: no living enemy at game second %ld\n", f / 60);
                status = 1;
                break;
            }
        }
        if (restart_frames > 0 && f % restart_frames == 0 && f < total) {
            if (!restart_from_pause()) {
                std::fprintf(stderr, "driver: the restart from the pause dialog did not bring the arena back\n");
                status = 1;
                break;
            }
            ++restarts;
        }
        if (f % sample_frames == 0) {
            // Headless runs record every sound for the scenarios' `expect sound`; that record
            // is the harness's, not the game's, so it does not count against the game.
            Sound::clear_played();
            last_rss = rss_mb();
            if (first_rss == 0) first_rss = last_rss;
            peak_rss = std::max(peak_rss, last_rss);
            std::snprintf(buf, sizeof buf, "rss %ld %.1f", f / 60, last_rss);
            say(buf);
        }
    }
    p.shutdown();
    int errors = 0;
    for (const LogLine& l : Log::lines())
        if (l.level == LogLevel::error) {
            if (++errors <= 5) std::fprintf(stderr, "driver: the game logged: %.*s\n", static_cast<int>(l.text.size()), l.text.data());
        }
    if (errors > 0) status = 1;
    std::snprintf(buf, sizeof buf,
                  "soak: %.0f game s, %ld kills, %ld restarts, %d errors, %zu log lines, rss first %.1f last %.1f peak %.1f MB",
                  a.game_seconds, kills, restarts, errors, Log::lines().size(), first_rss, last_rss, peak_rss);
    say(buf);
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    const Args a = parse(argc, argv);
    if (!a.ok || (a.mode != "play" && a.mode != "soak" && a.mode != "story") ||
        (a.mode != "soak" && a.data_dir.empty())) {
        std::fprintf(stderr, "usage: reliability_driver play --data-dir DIR [--kills N] [--reload-every K] "
                             "[--disk-full-at A --disk-free-at B]\n"
                             "       reliability_driver story --data-dir DIR\n"
                             "       reliability_driver soak --game-seconds S [--kill-every SEC] "
                             "[--restart-every SEC] [--sample-every SEC] [--data-dir DIR]\n");
        return 2;
    }
    if (a.full_at >= 0) rb::test::FaultVfs::install();
    Engine::install_quit_signals();  // as the program does
    // Every log line goes to stderr for the harness to read; the soak's would only be noise.
    Log::set_echo(a.mode != "soak");
    int rc;
    {
        Options o;
        o.headless = true;
        o.seed = 1;
        o.data_dir = a.data_dir;
        Program p(o);
        if (!p.init()) return 3;
        static DiscardingGui gui;
        Engine::get().set_gui(&gui);
        rc = a.mode == "play" ? play(p, a) : a.mode == "story" ? story(p) : soak(p, a);
        Engine::get().set_scene(nullptr);
    }
    return rc;
}
