// The whole game, headless, as the program runs it (app_core's Program with a real store):
//
//   BM_GameplayFrame/L     one frame of gameplay scene logic with story level L active (its
//                          enemies, the player and the HUD), L = 0 for the survival arena;
//                          reported as a share of the 16.67 ms frame budget
//   BM_IdleFrameAllocations heap allocations in an idle gameplay frame (nobody fighting, no
//                          input), counted by the operator new of this program
//   BM_PlaySpeed/0         game seconds simulated per wall second over 20 game minutes in the
//                          survival arena, the player firing, the waves fighting back and a
//                          kill every two seconds; the last minute's speed against the first
//   BM_PlaySpeed/1         the same with the dead removed after ten seconds: what the remains
//                          that stay in the arena still cost once they have left the physics
//                          (a comparison, not the game's rule)
//   BM_StartToMainMenu     a fresh process of this program from exec to the end of the main
//                          menu's first frame
//   BM_SceneLoad/S         the main menu loading a gameplay scene behind the loading screen,
//                          with the longest single frame of the load: every story level
//                          (S = 1..21) and survival (S = 0)
//
// The frame and load figures time Engine::step, which is everything but drawing; headless
// runs draw into a GUI that keeps nothing (as the desktop's ImGui frame keeps nothing).
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <dlfcn.h>
#include <execinfo.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "app/Program.h"
#include "app/hooks/PlayerKills.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/nav/NavMesh.h"
#include "engine/platform/Platform.h"
#include "engine/prefs/Prefs.h"
#include "engine/ui/Gui.h"
#include "game/data/LevelScenes.h"
#include "game/data/ProcessFields.h"
#include "kits/loading/SceneLoading.h"
#include "kits/shooter/CharacterDamage.h"
#include "kits/shooter/FpsPlayer.h"
#include "kits/shooter/NpcAI.h"
#include "kits/shooter/Shooter.h"
#include "kits/shooter/Weapon.h"
#include "kits/shooter/WeaponInventory.h"
#include "kits/touch/TouchInput.h"
#include "tests/common/TempDir.h"

// ---- counting allocator ---------------------------------------------------------------------
// Counts every allocation of the process; BM_IdleFrameAllocations reads the difference over
// the frames it measures.

namespace {
std::atomic<uint64_t> g_allocations{0};
std::atomic<uint64_t> g_allocated_bytes{0};

// RB_ALLOC_STACKS=1 in the environment: the allocation benchmarks also record the call stack of
// each allocation they count and print the distinct stacks, most frequent first, on stderr.
// The records live in a fixed buffer, so recording allocates nothing itself.
struct StackRecord {
    static constexpr int k_depth = 24;
    void* frames[k_depth];
    int depth;
    std::size_t bytes;
};
constexpr int k_max_records = 4096;
StackRecord g_records[k_max_records];
std::atomic<int> g_record_count{0};
std::atomic<bool> g_recording{false};
thread_local bool t_in_record = false;

void record_stack(std::size_t n) {
    if (t_in_record) return;
    const int k = g_record_count.fetch_add(1, std::memory_order_relaxed);
    if (k >= k_max_records) return;
    t_in_record = true;
    StackRecord& r = g_records[k];
    r.depth = backtrace(r.frames, StackRecord::k_depth);
    r.bytes = n;
    t_in_record = false;
}

void* counted_alloc(std::size_t n, std::size_t align = 0) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    g_allocated_bytes.fetch_add(n, std::memory_order_relaxed);
    if (g_recording.load(std::memory_order_relaxed)) record_stack(n);
    if (n == 0) n = 1;
    void* p = nullptr;
    if (align > alignof(std::max_align_t)) {
        if (posix_memalign(&p, align, n) != 0) p = nullptr;
    } else {
        p = std::malloc(n);
    }
    return p;
}
// Out of line, so that the compiler does not pair a visible malloc with a visible free and
// call the operators mismatched.
[[gnu::noinline]] void counted_free(void* p) noexcept { std::free(p); }
}  // namespace

void* operator new(std::size_t n) {
    if (void* p = counted_alloc(n)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) {
    if (void* p = counted_alloc(n)) return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t n, std::align_val_t a) {
    if (void* p = counted_alloc(n, static_cast<std::size_t>(a))) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n, std::align_val_t a) {
    if (void* p = counted_alloc(n, static_cast<std::size_t>(a))) return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return counted_alloc(n); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return counted_alloc(n); }
void operator delete(void* p) noexcept { counted_free(p); }
void operator delete[](void* p) noexcept { counted_free(p); }
void operator delete(void* p, std::size_t) noexcept { counted_free(p); }
void operator delete[](void* p, std::size_t) noexcept { counted_free(p); }
void operator delete(void* p, std::align_val_t) noexcept { counted_free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { counted_free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { counted_free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { counted_free(p); }

namespace {

using namespace rb;
using Clock = std::chrono::steady_clock;

constexpr double k_frame = 1.0 / 60.0;
constexpr double k_budget_ms = 1000.0 / 60.0;

double ms_since(Clock::time_point t0) { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); }

// What the desktop's ImGui frame does with a label: draws it and keeps nothing.
class DiscardingGui : public Gui {
public:
    void label(const GuiRect&, std::string_view) override {}
    void box(const GuiRect&, std::string_view) override {}
    bool button(const GuiRect&, std::string_view) override { return false; }
};

// One program for the whole run, as the game has one: a real store in a scratch folder.
class Game {
public:
    static Game& get() {
        static Game* g = new Game;  // never destroyed: the engine's pools outlive it at exit
        return *g;
    }
    Program& program() { return *program_; }

    // A story level (1..21) or the survival arena (0), built as the level-select does:
    // "Selected_Level" read by the HUD, the map from the build settings.
    bool load(int level) {
        game::Main_MenuStatics::survivalMode = level == 0 ? 1 : 0;
        std::string scene = game::map_scene(1);  // survival plays on map 1
        if (level > 0) {
            Prefs::SetInt("Selected_Level", level);
            scene = game::scene_of_level(level);
        }
        if (!program_->load_now(scene)) return false;
        step(2);
        return true;
    }
    void step(int frames) {
        for (int k = 0; k < frames; ++k) Engine::get().step(k_frame);
    }

private:
    Game() {
        Log::set_echo(false);
        std::string tmpl = (std::filesystem::temp_directory_path() / "rb-game-bench-XXXXXX").string();
        if (!mkdtemp(tmpl.data())) std::abort();
        dir_ = tmpl;
        Options o;
        o.headless = true;
        o.seed = 1;
        o.data_dir = dir_.string();
        program_ = std::make_unique<Program>(o);
        if (!program_->init()) std::abort();
        Engine::get().set_gui(&gui_);
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(Game::get().dir_, ec);
        });
    }
    std::filesystem::path dir_;
    std::unique_ptr<Program> program_;
    DiscardingGui gui_;
};

int enemies_in(NpcState st) {
    int n = 0;
    for (const NpcAI* npc : NpcAI::all()) n += npc->faction == Faction::enemy && npc->state == st;
    return n;
}

int living_enemies() {
    int n = 0;
    for (const NpcAI* npc : NpcAI::all()) {
        const auto* c = npc->get_component<CharacterDamage>();
        n += npc->faction == Faction::enemy && c && c->alive();
    }
    return n;
}

// A lethal hit from the player on the next living enemy, as a shot would deal it: the kit's
// death, the scene's on-die events, the level controller's coins and save.
bool kill_one_enemy() {
    CharacterDamage* c = next_living_enemy();
    if (c) kill_as_player(*c);
    return c != nullptr;
}

void report_state(benchmark::State& state) {
    state.counters["enemies_alive"] = living_enemies();
    state.counters["enemies_chasing"] = enemies_in(NpcState::chase);
    state.counters["enemies_engaged"] = enemies_in(NpcState::chase) + enemies_in(NpcState::alert);
    state.counters["live_objects"] = [] {
        int n = 0;
        if (Scene* s = Engine::get().scene())
            s->for_each_object([&](GameObject& o) { n += o.active_in_hierarchy(); });
        return n;
    }();
}

// The player's gun, or null.
Weapon* player_weapon() {
    FpsPlayer* p = scene_player();
    WeaponInventory* inv = p ? p->game_object().get_component<WeaponInventory>() : nullptr;
    return inv ? inv->current_weapon() : nullptr;
}

std::string level_label(int level) { return level == 0 ? "survival" : "level " + std::to_string(level); }

// Loads level L (0: the survival arena) for a benchmark, names it in the report and makes the
// player outlast the run; false (the benchmark skipped) when it does not load.
bool enter_level(benchmark::State& state, int level) {
    if (!Game::get().load(level)) {
        state.SkipWithError("the level did not load");
        return false;
    }
    state.SetLabel(level_label(level));
    make_player_durable();
    return true;
}

// The player 12 m short of the next living enemy, on the side it came from, as a player moves
// up to the next group once one is down; nothing when the enemy is already that close.
void close_in_on_next_enemy() {
    FpsPlayer* player = scene_player();
    CharacterDamage* e = next_living_enemy();
    if (!player || !e) return;
    const Vec3 at = e->transform().position(), from = player->transform().position();
    Vec3 away = Vec3{from.x - at.x, 0, from.z - at.z};
    if (away.length() <= 20) return;
    away = away.length() > 1e-3f ? away.normalized() : Vec3{0, 0, -1};
    player->transform().set_position(at + away * 12 + Vec3{0, 0.2f, 0});
}

// The player's gun never runs dry over a long run.
void top_up_ammunition() {
    if (Weapon* w = player_weapon()) w->carried = std::max(w->carried, int32_t{1000});
}

// A frame of a fight: the player firing, one enemy killed every `kill_every` frames (two
// seconds), the player moving up to the next. The trigger is pulled every other frame: a
// semi-automatic gun fires as fast as it can, an automatic one as if held.
struct FightClock {
    int64_t kill_every = 120;
    int64_t frames = 0;
    int64_t kills = 0;
    void frame() {
        if (++frames % kill_every == 0 && kill_one_enemy()) {
            ++kills;
            close_in_on_next_enemy();
        }
        top_up_ammunition();
        TouchInput::feed_button("Fire", frames % 2 == 0);
        Engine::get().step(k_frame);
    }
};

// The fight of BM_FightFrame: the player 12 m from the first living enemy of a story level (in
// the middle of survival's arena); release the trigger with end_fight().
FightClock start_fight(int level, int64_t kill_every = 120) {
    if (level != 0) close_in_on_next_enemy();
    return FightClock{kill_every};
}
void end_fight() { TouchInput::feed_button("Fire", false); }

// ---- frame cost ---------------------------------------------------------------------------------

void BM_GameplayFrame(benchmark::State& state) {
    const int level = static_cast<int>(state.range(0));
    Game& g = Game::get();
    if (!enter_level(state, level)) return;
    g.step(60);  // first frames: starts, first physics contacts
    for (auto _ : state) Engine::get().step(k_frame);
    report_state(state);
    state.counters["budget_ms"] = k_budget_ms;
}
// The median of three runs of each: the heaviest of 22 figures would otherwise be whichever
// one a busy machine happened to slow down.
BENCHMARK(BM_GameplayFrame)
    ->DenseRange(0, 21)
    ->Unit(benchmark::kMicrosecond)
    ->MinTime(0.2)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

// One frame of a fight in level L (0: survival): the player, made durable, stands 12 m from the
// first living enemy firing (and reloading), an enemy is killed every two
// seconds, and the enemies chase and fire back. Timed after five game seconds of the fight.
void BM_FightFrame(benchmark::State& state) {
    const int level = static_cast<int>(state.range(0));
    Game& g = Game::get();
    if (!enter_level(state, level)) return;
    g.step(30);
    FightClock fight = start_fight(level);
    for (int i = 0; i < 300; ++i) fight.frame();
    // Navigation meshes built during the measured frames (0 unless the level's ground changed).
    const NavMesh* mesh = Navigation::current();
    double build_ms = Navigation::last_build_ms();
    int rebuilds = 0;
    for (auto _ : state) {
        fight.frame();
        const NavMesh* now = Navigation::current();
        if (now != mesh || Navigation::last_build_ms() != build_ms) ++rebuilds;
        mesh = now;
        build_ms = Navigation::last_build_ms();
    }
    state.counters["nav_rebuilds"] = rebuilds;
    report_state(state);
    end_fight();
}
// Ten game seconds each (five kills): a story level's first groups are still fighting.
BENCHMARK(BM_FightFrame)
    ->DenseRange(0, 21)
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(600)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

// ---- allocations --------------------------------------------------------------------------------

bool stacks_wanted() {
    const char* v = std::getenv("RB_ALLOC_STACKS");
    return v && *v && std::strcmp(v, "0") != 0;
}

// One line per frame of a recorded stack: "function at file:line" from addr2line, which reads
// the symbols of whichever module (the program or a library) holds the address.
std::string describe_frame(void* addr) {
    static std::map<void*, std::string> known;
    if (auto it = known.find(addr); it != known.end()) return it->second;
    Dl_info info{};
    if (!dladdr(addr, &info) || !info.dli_fname) return "?";
    char cmd[1024];
    const auto offset = reinterpret_cast<uintptr_t>(addr) - reinterpret_cast<uintptr_t>(info.dli_fbase) - 1;
    std::snprintf(cmd, sizeof cmd, "addr2line -f -C -i -p -e '%s' 0x%zx 2>/dev/null", info.dli_fname,
                  static_cast<size_t>(offset));
    std::string out;
    if (FILE* p = popen(cmd, "r")) {
        char buf[512];
        while (std::fgets(buf, sizeof buf, p)) out += buf;
        pclose(p);
    }
    while (!out.empty() && out.back() == '\n') out.pop_back();
    if (out.empty() || out.starts_with("??")) out = std::string(info.dli_sname ? info.dli_sname : "?") + " in " + info.dli_fname;
    return known[addr] = out;
}

// Prints the stacks recorded since the last call, grouped, the most frequent first.
void print_recorded_stacks(const std::string& label, int64_t frames) {
    const int n = std::min(g_record_count.load(), k_max_records);
    std::map<std::vector<void*>, std::pair<int, std::size_t>> groups;
    for (int k = 0; k < n; ++k) {
        const StackRecord& r = g_records[k];
        std::vector<void*> key(r.frames, r.frames + r.depth);
        auto& g = groups[key];
        ++g.first;
        g.second += r.bytes;
    }
    std::vector<std::pair<std::vector<void*>, std::pair<int, std::size_t>>> sorted(groups.begin(), groups.end());
    std::sort(sorted.begin(), sorted.end(), [](auto& a, auto& b) { return a.second.first > b.second.first; });
    std::fprintf(stderr, "== %s: %d allocations in %lld frames, %zu distinct stacks%s\n", label.c_str(),
                 g_record_count.load(), static_cast<long long>(frames), sorted.size(),
                 g_record_count.load() > k_max_records ? " (the first 4096 recorded)" : "");
    for (const auto& [stack, count] : sorted) {
        std::fprintf(stderr, "-- %d x, %zu bytes\n", count.first, count.second);
        for (void* f : stack) {
            const std::string where = describe_frame(f);
            // The counting allocator's own frames (however much of it was inlined).
            if (where.find("record_stack") != std::string::npos || where.find("counted_alloc") != std::string::npos ||
                where.starts_with("operator new"))
                continue;
            std::fprintf(stderr, "     %s\n", where.c_str());
            if (where.find("BM_") != std::string::npos) break;  // the benchmark's own caller is of no interest
        }
    }
    g_record_count.store(0);
}

// Runs `frame` once per iteration and reports the heap allocations (and bytes) per frame.
template <class Frame>
void count_allocations(benchmark::State& state, const std::string& label, Frame frame) {
    const bool stacks = stacks_wanted();
    if (stacks) {
        void* warm[4];
        backtrace(warm, 4);  // the unwinder loads on its first use, and allocates doing so
        g_record_count.store(0);
    }
    const uint64_t a0 = g_allocations.load(), b0 = g_allocated_bytes.load();
    g_recording.store(stacks);
    int64_t frames = 0;
    for (auto _ : state) {
        frame();
        ++frames;
    }
    g_recording.store(false);
    // Both read before the counters' own map nodes are allocated.
    const uint64_t allocs = g_allocations.load() - a0, bytes = g_allocated_bytes.load() - b0;
    if (stacks) print_recorded_stacks(label, frames);
    const double n = static_cast<double>(std::max<int64_t>(frames, 1));
    state.counters["allocs_per_frame"] = static_cast<double>(allocs) / n;
    state.counters["bytes_per_frame"] = static_cast<double>(bytes) / n;
    report_state(state);
}

void BM_IdleFrameAllocations(benchmark::State& state) {
    const int level = static_cast<int>(state.range(0));
    Game& g = Game::get();
    if (!enter_level(state, level)) return;
    g.step(120);  // past the starts and the first objective message
    count_allocations(state, level_label(level), [] { Engine::get().step(k_frame); });
}
// Every level as it starts (the player at the spawn point, the first group at its posts), and
// the survival arena (0).
BENCHMARK(BM_IdleFrameAllocations)->DenseRange(0, 21)->Iterations(600)->Unit(benchmark::kMicrosecond);

// Heap allocations per frame in a steady fight, in every story level and the survival arena
// (0): the fight of BM_FightFrame (the player firing, the enemies chasing and firing back), with
// one enemy killed every four seconds so that a story level's first group lasts into the
// counted frames; counted after ten game seconds of it to warm up (pools grown, first sounds
// played), over twenty more, in which survival's next wave or a level's next group comes in.
// `engaged_share` is the share of the counted frames with an enemy chasing or alert.
void BM_FightFrameAllocations(benchmark::State& state) {
    const int level = static_cast<int>(state.range(0));
    if (!enter_level(state, level)) return;
    Game::get().step(30);
    FightClock fight = start_fight(level, 240);
    for (int i = 0; i < 600; ++i) fight.frame();
    Weapon* gun = player_weapon();
    const int32_t shots0 = gun ? gun->shots_fired : 0;
    const int64_t kills0 = fight.kills;
    int64_t engaged = 0, frames = 0;
    count_allocations(state, level_label(level), [&] {
        fight.frame();
        ++frames;
        engaged += enemies_in(NpcState::chase) + enemies_in(NpcState::alert) > 0;
    });
    // What the counted frames held: the player's shots, the kills, the enemies fighting.
    state.counters["player_shots"] = gun && gun == player_weapon() ? gun->shots_fired - shots0 : -1;
    state.counters["kills"] = static_cast<double>(fight.kills - kills0);
    state.counters["engaged_share"] = static_cast<double>(engaged) / static_cast<double>(std::max<int64_t>(frames, 1));
    end_fight();
}
BENCHMARK(BM_FightFrameAllocations)->DenseRange(0, 21)->Iterations(1200)->Unit(benchmark::kMicrosecond);

// ---- playing speed ------------------------------------------------------------------------------

// The remains of characters that died more than a round ago; for the comparison arm below.
void remove_old_remains(std::vector<ObjectRef>& dead_last_round) {
    for (ObjectRef& r : dead_last_round)
        if (GameObject* o = r.get()) Engine::get().scene()->destroy(*o);
    dead_last_round.clear();
    Engine::get().scene()->for_each_object([&](GameObject& o) {
        auto* c = o.get_component<CharacterDamage>();
        if (c && c->dead && !o.destroying()) dead_last_round.push_back(o.ref());
    });
}


void BM_PlaySpeed(benchmark::State& state) {
    // 1: the same fight with the dead removed after a round, to show what the remains cost.
    const bool clear_remains = state.range(0) == 1;
    state.SetLabel(clear_remains ? "remains removed after 10 s" : "as the game plays");
    std::vector<ObjectRef> dead;
    Game& g = Game::get();
    if (!g.load(0)) {
        state.SkipWithError("the survival arena did not load");
        return;
    }
    make_player_durable();
    int64_t frames = 0, kills = 0;
    double wall_ms = 0, minute_ms = 0;
    std::vector<double> rounds, minutes;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        // Ten game seconds a round: the player firing, a kill every two seconds, waves
        // refilling the arena.
        top_up_ammunition();
        for (int k = 0; k < 600; ++k) {
            if (k % 120 == 119) kills += kill_one_enemy();
            // The trigger pulled every other frame: a semi-automatic gun fires as fast as
            // it can, an automatic one as if held.
            TouchInput::feed_button("Fire", k % 2 == 0);
            Engine::get().step(k_frame);
        }
        if (clear_remains) remove_old_remains(dead);
        frames += 600;
        const double ms = ms_since(t0);
        wall_ms += ms;
        minute_ms += ms;
        rounds.push_back(10.0 / (ms / 1000.0));
        if (frames % 3600 == 0) {
            minutes.push_back(60.0 / (minute_ms / 1000.0));
            minute_ms = 0;
        }
    }
    TouchInput::feed_button("Fire", false);
    state.counters["game_s_per_wall_s"] = static_cast<double>(frames) * k_frame / (wall_ms / 1000.0);
    // Flat over the run: the last game minute against the first (the remains of the dead
    // leave after a while, so they do not pile up).
    if (!minutes.empty()) {
        state.counters["first_minute_speed"] = minutes.front();
        state.counters["last_minute_speed"] = minutes.back();
        state.counters["last_to_first"] = minutes.back() / minutes.front();
    }
    if (!rounds.empty()) {
        state.counters["first_round_speed"] = rounds.front();
        state.counters["last_round_speed"] = rounds.back();
    }
    state.counters["kills"] = static_cast<double>(kills);
    state.counters["game_seconds"] = static_cast<double>(frames) * k_frame;
    if (Weapon* w = player_weapon()) state.counters["player_shots"] = w->shots_fired;
    report_state(state);
}
// Twenty game minutes each.
BENCHMARK(BM_PlaySpeed)->Arg(0)->Arg(1)->Iterations(120)->Unit(benchmark::kMillisecond);

// ---- start-up and loads -------------------------------------------------------------------------

// Runs in a child process of this program: start as the program does and draw the main menu's
// first frame; the parent times it from before the exec.
int startup_child(const char* data_dir) {
    Log::set_echo(false);
    Options o;
    o.headless = true;
    o.data_dir = data_dir;
    Program p(o);
    if (!p.init()) return 1;
    Engine::get().set_gui(&headless_gui());
    p.start();
    Engine::get().step(k_frame);
    const bool ok = Engine::get().scene() && Engine::get().scene()->name() == "Main_Menu";
    // The first frame is done: tell the parent, then leave without the exit's clean-up.
    const char byte = ok ? 'y' : 'n';
    if (::write(1, &byte, 1) != 1) return 1;
    std::fflush(nullptr);
    std::_Exit(ok ? 0 : 1);
}

void BM_StartToMainMenu(benchmark::State& state) {
    std::vector<double> ms;
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const rb::test::TempDir data("rb-startup");
    for (auto _ : state) {
        int fds[2];
        if (::pipe(fds) != 0) std::abort();
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_adddup2(&fa, fds[1], 1);
        posix_spawn_file_actions_addclose(&fa, fds[0]);
        std::string arg = "--startup-child", dir = data.path().string();
        char* argv[] = {const_cast<char*>(self.c_str()), arg.data(), dir.data(), nullptr};
        const auto t0 = Clock::now();
        pid_t pid = 0;
        if (posix_spawn(&pid, self.c_str(), &fa, nullptr, argv, environ) != 0) std::abort();
        ::close(fds[1]);
        char byte = 0;
        const bool got = ::read(fds[0], &byte, 1) == 1 && byte == 'y';
        const double t = ms_since(t0);
        ::close(fds[0]);
        int status = 0;
        ::waitpid(pid, &status, 0);
        posix_spawn_file_actions_destroy(&fa);
        if (!got) {
            state.SkipWithError("the child did not reach the main menu");
            break;
        }
        state.SetIterationTime(t / 1000.0);
        ms.push_back(t);
    }
    if (ms.empty()) return;
    std::sort(ms.begin(), ms.end());
    state.counters["median_ms"] = ms[ms.size() / 2];
    state.counters["max_ms"] = ms.back();
}
BENCHMARK(BM_StartToMainMenu)->UseManualTime()->Iterations(15)->Unit(benchmark::kMillisecond);

// From the main menu into a gameplay scene the way the level select does it (the loading kit,
// the loading scene, the desktop's per-frame build budget), frame by frame.
void BM_SceneLoad(benchmark::State& state) {
    const int level = static_cast<int>(state.range(0));
    Game& g = Game::get();
    const std::string target =
        level == 0 ? game::map_scene(1) : game::scene_of_level(level);
    state.SetLabel(level == 0 ? "GamePlay survival" : target + " level " + std::to_string(level));
    SceneLoading::set_frame_time_budget(0.05);
    std::vector<double> totals;
    double worst_gap = 0;
    int frames_max = 0, worst_at = 0;
    for (auto _ : state) {
        state.PauseTiming();
        game::Main_MenuStatics::survivalMode = 0;
        if (!g.program().load_now("Main_Menu")) {
            state.SkipWithError("no main menu");
            break;
        }
        g.step(2);
        if (level > 0) Prefs::SetInt("Selected_Level", level);
        game::Main_MenuStatics::survivalMode = level == 0 ? 1 : 0;
        state.ResumeTiming();

        const auto t0 = Clock::now();
        SceneLoading::load_level(target, false, "LoadScreen");
        int frames = 0;
        const auto frame = [&] {
            const auto f0 = Clock::now();
            Engine::get().step(k_frame);
            const double t = ms_since(f0);
            if (t > worst_gap) {
                worst_gap = t;
                worst_at = frames;
            }
            ++frames;
        };
        do frame();
        while ((SceneLoading::loading() || Engine::get().scene()->name() != target) && frames < 600);
        // The first frame of the loaded scene belongs to the load too: its starts run there.
        frame();
        totals.push_back(ms_since(t0));
        frames_max = std::max(frames_max, frames);
        if (frames > 600) {
            state.SkipWithError("the load did not end");
            break;
        }
    }
    SceneLoading::set_frame_time_budget(0);
    if (totals.empty()) return;
    std::sort(totals.begin(), totals.end());
    state.counters["median_ms"] = totals[totals.size() / 2];
    state.counters["max_ms"] = totals.back();
    state.counters["longest_frame_ms"] = worst_gap;
    state.counters["frames"] = frames_max;
    state.counters["longest_frame_index"] = worst_at;  // 0: the loading scene goes up
}
BENCHMARK(BM_SceneLoad)->DenseRange(0, 21)->Iterations(8)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--startup-child") == 0) return startup_child(argv[2]);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
