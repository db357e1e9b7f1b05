// The desktop program: a window with the scene, its UI and on_gui drawn, the player's
// devices fed into the touch kit, and sound.
//
// Each frame: devices -> ImGui frame -> Engine::step(real time, clamped) -> 3D view -> UI
// widgets -> on-screen controls -> test ads -> ImGui draw -> swap. The engine runs physics at a fixed
// 1/50 s and drops a backlog beyond a few steps, so a slow frame slows the game down rather
// than snowballing; frames themselves go as fast as vsync allows.
//
// With --screenshot FILE the run is repeatable: vsync is off, every frame advances the game
// by 1/60 s, and after --frames N (default 60) the window is written as a PNG. With --script
// FILE the scenario plays in the window the same way (fixed 1/60 s frames, each drawn), and its
// `screenshot FILE` command writes the window as it stands.
//
// Environment (for tests and demos): RIDGEBACK_CLICK_AT="X,Y@F[;X,Y@F...]" presses the left
// mouse button at window pixel X,Y in frame F and lets go in frame F+1, through the same
// event path as a real mouse.
// RIDGEBACK_AUDIO_WAV=FILE records the mix (48 kHz stereo, 1/60 s a frame) into FILE instead of
// playing it: with --script or --screenshot, a repeatable recording of what a player hears.
// RIDGEBACK_SHOWN_FD=N writes one byte to file descriptor N once the first frame is on screen:
// how scripts/bench times the start of the windowed program from outside.
// RIDGEBACK_FRAME_TRACE=FILE writes a line per frame at the end: where its time went (swap,
// game step, 3D view, UI) and what it drew, to find what the slow frames do.
#include <SDL.h>
#include <unistd.h>

#include <algorithm>
#include <cfloat>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <imgui.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>
#include <stb_image_write.h>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/Program.h"
#include "app/RunJournal.h"
#include "app/Scenario.h"
#include "app/StartTrace.h"
#include "app/desktop/Audio.h"
#include "app/desktop/DriverWarmup.h"
#include "app/desktop/LevelPictures.h"
#include "app/desktop/Controls.h"
#include "app/desktop/FrameStats.h"
#include "app/desktop/Gl.h"
#include "app/desktop/Hud.h"
#include "app/desktop/ImGuiGui.h"
#include "app/desktop/Input.h"
#include "app/desktop/Renderer.h"
#include "app/desktop/StartThreads.h"
#include "app/desktop/TestAdOverlay.h"
#include "app/desktop/TouchControls.h"
#include "app/desktop/UiLayer.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/platform/GraphicsPreset.h"
#include "engine/platform/Platform.h"
#include "engine/ui/Focus.h"
#include "kits/ads/Ads.h"
#include "kits/shooter/Feedback.h"
#include "kits/sound/Sound.h"
#include "kits/touch/TouchInput.h"

namespace rb {

namespace {

using namespace desktop;

// The longest stretch of real time one frame may hand the engine: after a stall (a window
// drag, a debugger) the game resumes instead of fast-forwarding.
constexpr double k_max_frame_dt = 0.1;
constexpr int k_warmup_frames = 10;  // shader compiles and first uploads stay out of the figures
constexpr Uint32 k_sdl_systems = SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS;
constexpr double k_picture_ms_a_frame = 3.0;  // what making level pictures may take of a menu frame
constexpr int k_default_shot_frames = 60;

struct ScriptedClick {
    int x = 0, y = 0, frame = 0;
};

bool parse_clicks(const char* text, std::vector<ScriptedClick>& out) {
    std::string s = text;
    size_t at = 0;
    while (at < s.size()) {
        size_t end = s.find(';', at);
        if (end == std::string::npos) end = s.size();
        ScriptedClick c;
        char tail = 0;
        if (std::sscanf(s.substr(at, end - at).c_str(), " %d , %d @ %d %c", &c.x, &c.y, &c.frame, &tail) != 3 ||
            c.frame < 0)
            return false;
        out.push_back(c);
        at = end + 1;
    }
    return !out.empty();
}

// Processor time of the whole process, every thread of the software renderer included.
double cpu_ms() { return 1000.0 * static_cast<double>(std::clock()) / CLOCKS_PER_SEC; }

double now_seconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

void say(const std::string& text) { std::fprintf(stderr, "ridgeback: %s\n", text.c_str()); }

class Desktop {
public:
    Desktop(Program& p, const Options& o) : program_(p), opt_(o), gui_(fonts_), ui_(fonts_), ads_(fonts_) {}
    ~Desktop() { teardown(); }
    int run();

private:
    bool open_window();
    void start_fonts();
    void fonts_ready();
    void renderer_failed() const;
    void menu_ready();
    void teardown();
    void handle(const SDL_Event& e);
    bool pointer_to_ads(const SDL_Event& e);
    bool keys_to_ads(const SDL_Event& e);
    void inject_clicks(int frame);
    void update_cursor();
    void draw_overlay();
    // A scenario in the window: its device controls become SDL events (the keyboard's, the
    // mouse's at the pointer, a virtual game controller's), its pointer an SDL motion.
    void push_device(const std::string& control, float value);
    std::string attach_test_pad(bool attach);
    void push_pointer(Vec2 canvas);
    int run_script();
    void step_and_draw(double dt);
    bool write_screenshot(const std::string& file);
    void report(const FrameStats& s, const std::string& what) const;
    // What the last frame drew: triangles, draw calls, culled meshes, merged static pieces.
    void report_drawn() const;
    // The window's frame shown: swapped, and the swap's time kept for the frame trace.
    void swap();
    void finish_trace();

    Program& program_;
    const Options& opt_;
    SDL_Window* window_ = nullptr;
    SDL_GLContext gl_ = nullptr;
    bool imgui_sdl_ = false, imgui_gl_ = false, sdl_ = false;
    Fonts fonts_;
    ImGuiGui gui_;
    UiLayer ui_;
    std::unique_ptr<LevelPictures> level_pictures_;  // made with the window's context
    Renderer renderer_;
    static constexpr int k_wav_rate = 48000;
    std::string wav_file_;      // --audio-out or RIDGEBACK_AUDIO_WAV: the mix recorded here
    std::vector<float> wav_;
    void finish_wav();
    double scene_draws_ = 0, scene_tris_ = 0;
    uint64_t scene_drawn_ = 0;
    Hud hud_;
    TouchControls touch_;
    TestAdOverlay ads_;
    DisplayFollower display_;
    ControlsScreen controls_;
    DeviceInput devices_;
    AudioOut audio_;
    bool audio_on_ = false;
    FrameStats stats_;
    FrameStats scene_stats_;  // since the scene on screen began
    std::string scene_name_;
    std::vector<ScriptedClick> clicks_;
    std::string gl_renderer_;

    int win_w_ = 0, win_h_ = 0;
    float mouse_x_ = -1, mouse_y_ = -1;
    bool relative_ = false;
    bool pointer_came_in_ = true;  // the next motion only places the pointer
    bool ui_has_mouse_ = false;   // the left press went to a widget
    bool ads_have_mouse_ = false;  // the left press went to a test ad
    int64_t ads_finger_ = -1;      // the finger pressing a test ad
    int64_t ui_finger_ = -1;       // the finger acting as the UI pointer
    const Scene* last_scene_ = nullptr;
    std::unique_ptr<RunJournal> journal_;  // --record / --replay / --hash
    SDL_Joystick* test_pad_ = nullptr;     // a scenario's virtual game controller
    bool replay_over_ = false;
    int frame_ = 0;         // frames drawn since the window opened
    int scene_frames_ = 0;  // ... since the scene on screen began
    double prev_ = 0, prev_cpu_ = 0;
    std::unique_ptr<FrameTrace> trace_;  // RIDGEBACK_FRAME_TRACE
    std::string trace_file_;
    FrameSample sample_;  // the frame being made
};

// ImGui's context and the UI typeface: the typeface's atlas (its glyphs rasterised at every
// size, the longest part of the UI's start) is baked on a thread of its own while the window
// opens and the menu is built; the scene starts only once it is done (its text is measured).
void Desktop::start_fonts() {
    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;  // nothing written beside the player's files
    io.LogFilename = nullptr;
    // The faces are read and added on that thread too: nothing asks for them before the join.
    atlas_thread().run([this, atlas = io.Fonts] {
        fonts_.load();
        unsigned char* pixels = nullptr;
        int w = 0, h = 0;
        atlas->GetTexDataAsRGBA32(&pixels, &w, &h);  // the form the GL back end uploads
    });
}

void Desktop::fonts_ready() { atlas_thread().join(); }

void Desktop::menu_ready() { menu_thread().join(); }

bool Desktop::open_window() {
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");  // fingers are handled as fingers
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    if (SDL_Init(k_sdl_systems) != 0) {
        say(std::string("cannot open a window: ") + SDL_GetError());
        say("there seems to be no display; run with --headless to play without a window");
        return false;
    }
    sdl_ = true;
    // With no display SDL falls back to drawing off screen, where a player would see nothing
    // while the game runs on; that is only wanted when asked for by name.
    const char* driver = SDL_GetCurrentVideoDriver();
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    if (driver && (!std::strcmp(driver, "offscreen") || !std::strcmp(driver, "dummy")) &&
        !(asked && !std::strcmp(asked, driver))) {
        say("cannot open a window: there is no display (DISPLAY or WAYLAND_DISPLAY is not set)");
        say("run with --headless to play without a window");
        return false;
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (opt_.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    start_mark("SDL video");
    window_ = SDL_CreateWindow("Ridgeback", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, opt_.width, opt_.height, flags);
    if (!window_) {
        say(std::string("cannot open a window: ") + SDL_GetError());
        say("run with --headless to play without a window");
        return false;
    }
    start_mark("window");
    gl_ = SDL_GL_CreateContext(window_);
    start_mark("GL context");
    desktop::finish_driver_warmup();  // the driver is this window's now
    start_mark("driver warm-up joined");
    int major = 0, minor = 0;
    if (gl_) {
        const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
        if (!version || std::sscanf(version, "%d.%d", &major, &minor) != 2) major = 0;
    }
    if (!gl_ || major * 10 + minor < 33) {
        say(std::string("OpenGL 3.3 is not available here") + (gl_ ? "" : std::string(" (") + SDL_GetError() + ")"));
        say("update the graphics driver, or run with --headless to play without a window");
        return false;
    }
    const char* r = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    gl_renderer_ = r ? r : "unknown renderer";
    // Screenshots are repeatable runs: no waiting for the display.
    if (!opt_.screenshot.empty() || !opt_.script.empty()) SDL_GL_SetSwapInterval(0);
    else if (SDL_GL_SetSwapInterval(1) != 0) log_info("vsync is not available; frames are not capped");

    ImGui::StyleColorsDark();
    ImGui::GetStyle().FrameRounding = 4;
    imgui_sdl_ = ImGui_ImplSDL2_InitForOpenGL(window_, gl_);
    imgui_gl_ = ImGui_ImplOpenGL3_Init("#version 330 core");
    start_mark("ImGui back ends");
    // A scenario's frames may draw the 3D view at once: its programs are built here. A player's
    // window builds them after its first frame, the menu, is on screen (run).
    const bool renderer = imgui_sdl_ && imgui_gl_ && renderer_.init() && (opt_.script.empty() || renderer_.prepare_programs());
    start_mark("renderer");
    if (!renderer) {
        renderer_failed();
        return false;
    }
    SDL_StopTextInput();  // only while an input field has the keyboard
    SDL_GetWindowSize(window_, &win_w_, &win_h_);
    if (const char* t = std::getenv("RIDGEBACK_FRAME_TRACE"); t && *t) {
        trace_file_ = t;
        trace_ = std::make_unique<FrameTrace>(200000);
    }
    return true;
}

void Desktop::renderer_failed() const {
    say("the renderer could not start (see the lines above); run with --headless to play without a window");
}

void Desktop::swap() {
    const double t0 = now_seconds();
    SDL_GL_SwapWindow(window_);
    sample_.swap_ms = static_cast<float>((now_seconds() - t0) * 1000.0);
}

void Desktop::finish_trace() {
    if (!trace_) return;
    if (trace_->write(trace_file_)) log_info("frame trace written to " + trace_file_);
    else log_error("cannot write the frame trace " + trace_file_);
    trace_.reset();
}

void Desktop::teardown() {
    desktop::finish_driver_warmup();  // a window that never opened
    menu_ready();
    fonts_ready();
    if (test_pad_) attach_test_pad(false);
    if (audio_on_) {
        Sound::set_output(nullptr);
        audio_.close();
        audio_on_ = false;
    }
    if (Engine::get().gui() == &gui_) Engine::get().set_gui(nullptr);
    if (level_pictures_) level_pictures_->release();
    if (gl_) renderer_.shutdown();
    if (imgui_gl_) ImGui_ImplOpenGL3_Shutdown();
    if (imgui_sdl_) ImGui_ImplSDL2_Shutdown();
    if (ImGui::GetCurrentContext()) ImGui::DestroyContext();
    imgui_gl_ = imgui_sdl_ = false;
    if (gl_) SDL_GL_DeleteContext(gl_);
    gl_ = nullptr;
    if (window_) SDL_DestroyWindow(window_);
    window_ = nullptr;
    if (sdl_) SDL_Quit();
    sdl_ = false;
}

// A test ad on screen is above everything: it takes the presses it covers, and the releases
// of the presses it took. Returns whether the event was the ad's.
bool Desktop::pointer_to_ads(const SDL_Event& e) {
    switch (e.type) {
        case SDL_MOUSEBUTTONDOWN: {
            if (relative_) return false;
            float x = static_cast<float>(e.button.x), y = static_cast<float>(e.button.y);
            if (e.button.button != SDL_BUTTON_LEFT) return ads_.covers(x, y);
            if (!ads_.pointer_down(x, y)) return false;
            ads_have_mouse_ = true;
            return true;
        }
        case SDL_MOUSEBUTTONUP:
            if (e.button.button != SDL_BUTTON_LEFT || !ads_have_mouse_) return false;
            ads_have_mouse_ = false;
            ads_.pointer_up(static_cast<float>(e.button.x), static_cast<float>(e.button.y));
            return true;
        case SDL_MOUSEWHEEL: return !relative_ && ads_.shown();
        case SDL_FINGERDOWN: {
            float x = e.tfinger.x * static_cast<float>(win_w_), y = e.tfinger.y * static_cast<float>(win_h_);
            if (ads_finger_ >= 0 || !ads_.pointer_down(x, y)) return ads_.shown();
            ads_finger_ = static_cast<int64_t>(e.tfinger.fingerId);
            return true;
        }
        case SDL_FINGERMOTION: return static_cast<int64_t>(e.tfinger.fingerId) == ads_finger_ || ads_.shown();
        case SDL_FINGERUP:
            if (static_cast<int64_t>(e.tfinger.fingerId) != ads_finger_) return false;
            ads_finger_ = -1;
            ads_.pointer_up(e.tfinger.x * static_cast<float>(win_w_), e.tfinger.y * static_cast<float>(win_h_));
            return true;
        default: return false;
    }
}

// A full-screen test ad stops the game, so its keys are read here: Enter, Escape and the
// pad's A, B and Start press its button. Returns whether the event was the ad's.
bool Desktop::keys_to_ads(const SDL_Event& e) {
    if (!ads_.shown()) return false;
    if (e.type == SDL_KEYDOWN) {
        SDL_Keycode k = e.key.keysym.sym;
        if (k != SDLK_RETURN && k != SDLK_KP_ENTER && k != SDLK_ESCAPE && k != SDLK_SPACE) return false;
        if (!e.key.repeat) ads_.press_button();
        return true;
    }
    if (e.type == SDL_CONTROLLERBUTTONDOWN) {
        Uint8 b = e.cbutton.button;
        if (b != SDL_CONTROLLER_BUTTON_A && b != SDL_CONTROLLER_BUTTON_B && b != SDL_CONTROLLER_BUTTON_START) return false;
        ads_.press_button();
        return true;
    }
    return false;
}

void Desktop::handle(const SDL_Event& e) {
    if (controls_.capture(e)) return;  // a binding waits for this press
    if (pointer_to_ads(e) || keys_to_ads(e)) return;
    // The controls screen is over everything: F1 or Escape closes it, and no key reaches the
    // game under it (their releases still do).
    if (TouchInput::controls_shown() && e.type == SDL_KEYDOWN &&
        (e.key.keysym.sym == SDLK_ESCAPE || e.key.keysym.sym == SDLK_F1)) {
        if (!e.key.repeat) TouchInput::set_controls_shown(false);
        return;
    }
    // On a controller, B (the menus' back button) closes it; its other buttons walk it (see
    // step_and_draw) and, like the keys, press nothing of the game's under it.
    if (TouchInput::controls_shown() && e.type == SDL_CONTROLLERBUTTONDOWN) {
        if (e.cbutton.button == SDL_CONTROLLER_BUTTON_B) TouchInput::set_controls_shown(false);
        return;
    }
    Engine& eng = Engine::get();
    const CanvasFit& fit = ui_.fit();
    switch (e.type) {
        case SDL_QUIT: eng.request_quit(); break;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) SDL_GetWindowSize(window_, &win_w_, &win_h_);
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) devices_.release_all();
            if (e.window.event == SDL_WINDOWEVENT_LEAVE && !relative_) mouse_x_ = mouse_y_ = -1;
            if (e.window.event == SDL_WINDOWEVENT_ENTER) pointer_came_in_ = true;
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            bool down = e.type == SDL_KEYDOWN;
            if (down && e.key.keysym.sym == SDLK_F11 && !e.key.repeat) {
                bool full = SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP;
                SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
                break;
            }
            // A field being typed into keeps the keys from the game; their releases still go
            // through, so nothing pressed before stays held.
            if (down && ui_.editing()) {
                ui_.edit_key(e.key.keysym.sym);
                break;
            }
            devices_.key(e.key);
            break;
        }
        case SDL_TEXTINPUT:
            if (ui_.editing()) ui_.text_input(e.text.text);
            break;
        case SDL_MOUSEMOTION:
            if (relative_) {
                devices_.mouse_motion(e.motion.xrel, e.motion.yrel);
                break;
            }
            mouse_x_ = static_cast<float>(e.motion.x);
            mouse_y_ = static_cast<float>(e.motion.y);
            // The focus frame hides until a key or pad step; the motion that only says where
            // the pointer came in (the window opening under it) is not the mouse in use.
            if (!pointer_came_in_) UiFocus::set_pointer_in_use(true);
            pointer_came_in_ = false;
            touch_.pointer_move(TouchControls::k_mouse, mouse_x_, mouse_y_, fit);
            ui_.pointer_move(mouse_x_, mouse_y_,
                             gui_.wants_pointer() || touch_.owns(TouchControls::k_mouse) || ads_.covers(mouse_x_, mouse_y_));
            break;
        case SDL_MOUSEBUTTONDOWN: {
            int b = e.button.button;
            if (!relative_) {
                mouse_x_ = static_cast<float>(e.button.x);
                mouse_y_ = static_cast<float>(e.button.y);
                UiFocus::set_pointer_in_use(true);
                if (b == SDL_BUTTON_LEFT) {
                    if (touch_.pointer_down(TouchControls::k_mouse, mouse_x_, mouse_y_, fit)) break;
                    if (gui_.wants_pointer()) break;
                    if (ui_.pointer_down(mouse_x_, mouse_y_)) {
                        ui_has_mouse_ = true;
                        break;
                    }
                } else if (gui_.wants_pointer() || ui_.hit(mouse_x_, mouse_y_)) {
                    break;
                }
                // A free pointer is the UI's: only the captured one (or the on-screen
                // controls' form, where the mouse stands in for a finger) reaches the gun.
                if (!touch_.enabled()) break;
            }
            devices_.mouse_button(b, true);
            break;
        }
        case SDL_MOUSEBUTTONUP: {
            int b = e.button.button;
            if (b == SDL_BUTTON_LEFT) {
                if (touch_.owns(TouchControls::k_mouse)) touch_.pointer_up(TouchControls::k_mouse);
                if (ui_has_mouse_) {
                    ui_has_mouse_ = false;
                    ui_.pointer_up(static_cast<float>(e.button.x), static_cast<float>(e.button.y));
                }
            }
            if (devices_.mouse_button_held(b)) devices_.mouse_button(b, false);
            break;
        }
        case SDL_MOUSEWHEEL:
            if (relative_ || !gui_.wants_pointer()) devices_.mouse_wheel(static_cast<float>(e.wheel.y));
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            // A touch screen brings the on-screen controls with it.
            touch_.set_enabled(true);
            float x = e.tfinger.x * static_cast<float>(win_w_), y = e.tfinger.y * static_cast<float>(win_h_);
            int64_t id = static_cast<int64_t>(e.tfinger.fingerId);
            if (e.type == SDL_FINGERDOWN) {
                if (touch_.pointer_down(id, x, y, fit)) break;
                if (ui_finger_ < 0 && ui_.pointer_down(x, y)) ui_finger_ = id;
            } else if (e.type == SDL_FINGERMOTION) {
                touch_.pointer_move(id, x, y, fit);
                if (id == ui_finger_) ui_.pointer_move(x, y, false);
            } else {
                touch_.pointer_up(id);
                if (id == ui_finger_) {
                    ui_finger_ = -1;
                    ui_.pointer_up(x, y);
                }
            }
            break;
        }
        case SDL_CONTROLLERDEVICEADDED: devices_.controller_added(e.cdevice.which); break;
        case SDL_CONTROLLERDEVICEREMOVED: devices_.controller_removed(e.cdevice.which); break;
        case SDL_CONTROLLERAXISMOTION: devices_.controller_axis(e.caxis); break;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP: devices_.controller_button(e.cbutton); break;
        default: break;
    }
}

void Desktop::inject_clicks(int frame) {
    Uint32 id = SDL_GetWindowID(window_);
    for (const ScriptedClick& c : clicks_) {
        if (c.frame != frame && c.frame + 1 != frame) continue;
        SDL_Event e{};
        if (c.frame == frame) {
            e.type = SDL_MOUSEMOTION;
            e.motion.windowID = id;
            e.motion.x = c.x;
            e.motion.y = c.y;
            SDL_PushEvent(&e);
            e = SDL_Event{};
            e.type = SDL_MOUSEBUTTONDOWN;
            e.button.state = SDL_PRESSED;
        } else {
            e.type = SDL_MOUSEBUTTONUP;
            e.button.state = SDL_RELEASED;
        }
        e.button.windowID = id;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.clicks = 1;
        e.button.x = c.x;
        e.button.y = c.y;
        SDL_PushEvent(&e);
    }
}

void Desktop::update_cursor() {
    // The game locks the cursor while the player plays; on-screen controls take over the look
    // when they are in use, so the mouse then stays free to drive them.
    bool focused = SDL_GetWindowFlags(window_) & SDL_WINDOW_INPUT_FOCUS;
    // A test ad on screen frees the pointer for its buttons.
    bool want = TouchInput::cursor_locked() && !touch_.enabled() && focused && !ads_.shown() &&
                !TouchInput::controls_shown();
    if (want != relative_) {
        if (SDL_SetRelativeMouseMode(want ? SDL_TRUE : SDL_FALSE) == 0 || !want) relative_ = want;
        if (relative_) {
            ui_.pointer_move(-1, -1, true);
            if (ui_has_mouse_) {
                ui_has_mouse_ = false;
                ui_.pointer_up(-1, -1);
            }
        }
    }
    SDL_ShowCursor(!relative_ && (TouchInput::cursor_visible() || ads_.shown() || TouchInput::controls_shown())
                       ? SDL_ENABLE
                       : SDL_DISABLE);
    touch_.set_shown(TouchInput::cursor_locked() && !ads_.shown());
}

void Desktop::draw_overlay() {
    if (!opt_.fps || stats_.overlay().empty()) return;
    ImDrawList* dl = ImGui::GetForegroundDrawList();
    ImFont* f = fonts_.gui();
    const std::string& t = stats_.overlay();
    ImVec2 size = f->CalcTextSizeA(f->FontSize, 1e9f, 0, t.c_str());
    dl->AddRectFilled({6, 6}, {14 + size.x, 12 + size.y}, IM_COL32(0, 0, 0, 150), 4);
    dl->AddText(f, f->FontSize, {10, 9}, IM_COL32(255, 255, 255, 240), t.c_str());
}

bool Desktop::write_screenshot(const std::string& file) {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window_, &w, &h);
    std::vector<unsigned char> px(static_cast<size_t>(w) * h * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    // GL rows run bottom-up; a PNG's top-down.
    std::vector<unsigned char> flipped(px.size());
    size_t row = static_cast<size_t>(w) * 4;
    for (int y = 0; y < h; ++y) std::copy_n(&px[static_cast<size_t>(h - 1 - y) * row], row, &flipped[y * row]);
    for (size_t i = 3; i < flipped.size(); i += 4) flipped[i] = 255;
    if (!stbi_write_png(file.c_str(), w, h, 4, flipped.data(), static_cast<int>(row))) {
        log_error("cannot write the screenshot " + file);
        return false;
    }
    log_info("screenshot written to " + file);
    return true;
}

void Desktop::finish_wav() {
    if (wav_file_.empty()) return;
    if (AudioOut::write_wav(wav_file_, wav_, k_wav_rate, 2)) log_info("sound written to " + wav_file_);
    else log_error("cannot write the sound file " + wav_file_);
    // Beside it, what started when: seconds, name, left and right gain (one line each).
    const std::string cues = wav_file_ + ".cues";
    if (FILE* f = std::fopen(cues.c_str(), "w")) {
        for (const AudioOut::Cue& c : audio_.cues())
            std::fprintf(f, "%.3f\t%s\t%.3f\t%.3f\n", c.seconds, c.name.c_str(), c.pan.left, c.pan.right);
        if (std::fclose(f) == 0) log_info("what played written to " + cues);
        else log_error("cannot write " + cues);
    } else {
        log_error("cannot write " + cues);
    }
    wav_file_.clear();
}

void Desktop::report(const FrameStats& s, const std::string& what) const {
    if (s.count() < 30) return;  // too few frames to say anything
    if (what.rfind("in ", 0) == 0 && scene_drawn_ > 0) {
        char d[200];
        std::snprintf(d, sizeof d, "drawing %s at graphics %s: %.1f draw calls and %.0f triangles a frame, the 3D view at %dx%d",
                      what.c_str(), Graphics::name(renderer_.last_preset()), scene_draws_ / static_cast<double>(scene_drawn_),
                      scene_tris_ / static_cast<double>(scene_drawn_), renderer_.last_view_width(),
                      renderer_.last_view_height());
        log_info(d);
    }
    char buf[320];
    std::snprintf(buf, sizeof buf,
                  "frame time %s over %llu frames at %dx%d: mean %.2f ms, p50 %.2f ms, p99 %.2f ms, max %.2f ms; "
                  "processor %.2f ms a frame over all threads (%s)",
                  what.c_str(), static_cast<unsigned long long>(s.count()), win_w_, win_h_, s.mean_ms(),
                  s.percentile_ms(0.5), s.percentile_ms(0.99), s.max_ms(), s.mean_cpu_ms(), gl_renderer_.c_str());
    log_info(buf);
}

int Desktop::run() {
    if (const char* c = std::getenv("RIDGEBACK_CLICK_AT"); c && *c && !parse_clicks(c, clicks_)) {
        say("RIDGEBACK_CLICK_AT needs X,Y@FRAME[;X,Y@FRAME...]");
        return 2;
    }
    // The menu is built on a worker while this thread opens the window and the typeface is
    // baked on another (a recording's run builds it after restoring the store the recording
    // began with). Building runs none of the scene's code and this thread touches no scene
    // until the build is joined, after the window's GL objects are made.
    if (opt_.script.empty() && opt_.replay.empty()) menu_thread().run([this] { program_.build_first_scene(); });
    start_fonts();
    start_mark("ImGui context, atlas started");
    if (!open_window()) return 1;
    // ImGui's GL objects (its program and the typeface's texture) are made now, not in the
    // first frame, while the menu may still be building.
    fonts_ready();
    start_mark("atlas joined");
    ImGui_ImplOpenGL3_CreateDeviceObjects();
    start_mark("ImGui device objects");
    menu_ready();
    start_mark("main menu built");
    level_pictures_ = std::make_unique<LevelPictures>(program_.content());
    ui_.set_level_pictures(level_pictures_.get());
    touch_.set_enabled(opt_.touch);
    // The phone form keeps the back key's immediate quit; the desktop asks first.
    Platform::set_asks_before_quit(!opt_.touch);
    // Shown ads wait for the overlay's buttons instead of ending at once.
    TestAds::set_interactive(true);
    const char* wav = std::getenv("RIDGEBACK_AUDIO_WAV");
    if (!opt_.audio_out.empty()) wav = opt_.audio_out.c_str();
    if (wav && *wav) {
        // The mix goes to a file instead of the speakers, one frame's worth per frame.
        wav_file_ = wav;
        audio_.prepare(k_wav_rate, 2);
        audio_.keep_cues(true);
        audio_on_ = true;
    } else {
        audio_on_ = audio_.open();
    }
    if (audio_on_) Sound::set_output(&audio_);
    start_mark("sound opened");

    Engine& eng = Engine::get();
    eng.set_gui(&gui_);
    if (!opt_.script.empty()) return run_script();
    // A player's run can be recorded (for a bug report), and any recording watched here.
    journal_ = std::make_unique<RunJournal>(program_, opt_);
    if (int rc = journal_->begin("desktop", true)) return rc;
    eng.set_gui(&Journal::wrap_gui(gui_));
    start_mark("journal");
    if (!program_.start()) {
        journal_->end();
        program_.shutdown();
        return 1;
    }

    const bool shot = !opt_.screenshot.empty();
    const int last_frame = opt_.frames >= 0 ? opt_.frames : shot ? k_default_shot_frames : -1;
    bool shot_ok = true, drawn_ok = true;
    start_mark("menu started");
    prev_ = now_seconds();
    prev_cpu_ = cpu_ms();
    for (int frame = 0; !eng.quit_requested() && !replay_over_; ++frame) {
        const double start = now_seconds();
        double dt = shot ? k_headless_frame : std::min(start - prev_, k_max_frame_dt);
        step_and_draw(dt);
        bool last = last_frame >= 0 && frame + 1 >= last_frame;
        if (last && shot) shot_ok = write_screenshot(opt_.screenshot);
        swap();
        if (frame == 0) {
            start_mark("first swap");
            glFinish();  // on screen, not only queued
            start_mark("first frame finished");
            tell_shown();
            write_start_trace();
            if (!renderer_.prepare_programs()) {
                renderer_failed();
                drawn_ok = false;
                break;
            }
        }
        if (last) break;
        // Without vsync a frame waits out its share of the frame cap: an idle menu must not
        // spin every core of a software renderer.
        if (!shot) display_.pace(start, now_seconds());
    }
    journal_->end();
    if (replay_over_) log_info("replay finished after " + std::to_string(Journal::frames()) + " frames");
    program_.shutdown();
    report(scene_stats_, "in " + scene_name_);
    report(stats_, "of the run");
    report_drawn();
    finish_wav();
    finish_trace();
    return shot_ok && drawn_ok ? 0 : 1;
}

void Desktop::push_device(const std::string& control, float value) {
    const bool down = value >= 0.5f;
    const Uint32 id = SDL_GetWindowID(window_);
    SDL_Event e{};
    std::string name = control.substr(control.find(':') + 1);
    if (control.starts_with("key:")) {
        SDL_Keycode k = SDL_GetKeyFromName(name.c_str());
        if (k == SDLK_UNKNOWN) {
            log_warn("no such key: " + name);
            return;
        }
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.windowID = id;
        e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.sym = k;
        e.key.keysym.scancode = SDL_GetScancodeFromKey(k);
        SDL_PushEvent(&e);
    } else if (control.starts_with("mouse:")) {
        static const char* const buttons[] = {"left", "middle", "right", "x1", "x2"};
        for (int b = 0; b < 5; ++b) {
            if (name != buttons[b]) continue;
            e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
            e.button.windowID = id;
            e.button.button = static_cast<Uint8>(b + 1);
            e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
            e.button.clicks = 1;
            e.button.x = static_cast<int>(mouse_x_);
            e.button.y = static_cast<int>(mouse_y_);
            SDL_PushEvent(&e);
            return;
        }
        log_warn("no such mouse control: " + control);
    } else if (control.starts_with("pad:")) {
        if (!test_pad_) {
            log_warn("no game controller to press " + control + " on (pad attach)");
            return;
        }
        // The virtual controller's buttons and axes come in SDL's game-controller order.
        SDL_GameControllerButton b = SDL_GameControllerGetButtonFromString(name.c_str());
        if (b != SDL_CONTROLLER_BUTTON_INVALID) {
            SDL_JoystickSetVirtualButton(test_pad_, b, down ? SDL_PRESSED : SDL_RELEASED);
            return;
        }
        SDL_GameControllerAxis a = SDL_GameControllerGetAxisFromString(name.c_str());
        if (a == SDL_CONTROLLER_AXIS_INVALID) {
            log_warn("no such pad control: " + control);
            return;
        }
        float v = std::clamp(value, -1.0f, 1.0f);
        // The rig's stick y grows upwards, SDL's downwards; triggers run 0..1.
        if (a == SDL_CONTROLLER_AXIS_LEFTY || a == SDL_CONTROLLER_AXIS_RIGHTY) v = -v;
        SDL_JoystickSetVirtualAxis(test_pad_, a, static_cast<Sint16>(std::lround(v * 32767)));
    }
}

std::string Desktop::attach_test_pad(bool attach) {
    if (attach) {
        if (test_pad_) return "expected no game controller attached, got one";
        SDL_VirtualJoystickDesc desc{};
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        desc.naxes = SDL_CONTROLLER_AXIS_MAX;
        desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
        desc.name = "Ridgeback test controller";
        int index = SDL_JoystickAttachVirtualEx(&desc);
        if (index < 0) return std::string("expected a virtual game controller, got ") + SDL_GetError();
        test_pad_ = SDL_JoystickOpen(index);
        if (!test_pad_) return std::string("expected the virtual game controller to open, got ") + SDL_GetError();
        return "";
    }
    if (!test_pad_) return "expected a game controller attached, got none";
    SDL_JoystickID id = SDL_JoystickInstanceID(test_pad_);
    SDL_JoystickClose(test_pad_);
    test_pad_ = nullptr;
    for (int i = 0; i < SDL_NumJoysticks(); ++i)
        if (SDL_JoystickGetDeviceInstanceID(i) == id) {
            SDL_JoystickDetachVirtual(i);
            return "";
        }
    return "expected the virtual game controller among the joysticks, got it gone";
}

void Desktop::push_pointer(Vec2 canvas) {
    // The system's pointer itself is moved there, so its own motion event follows.
    Vec2 w = ui_.fit().to_window(canvas);
    SDL_WarpMouseInWindow(window_, static_cast<int>(std::lround(w.x)), static_cast<int>(std::lround(w.y)));
}

// A scenario in the window: every frame is 1/60 s of game time, as headless, and is drawn.
// A frame is shown when the next one starts, so that `screenshot` reads the picture of the
// frame just played from the back buffer.
int Desktop::run_script() {
    bool unshown = false;
    prev_ = now_seconds();
    prev_cpu_ = cpu_ms();
    int rc = run_scenario_file(program_, opt_.script, [&](ScenarioHost& host) {
        host.frame = [&] {
            if (unshown) swap();
            step_and_draw(k_headless_frame);
            unshown = true;
        };
        host.device = [&](const std::string& control, float value) { push_device(control, value); };
        host.pad = [&](bool attach) { return attach_test_pad(attach); };
        host.point = [&](Vec2 canvas) { push_pointer(canvas); };
        host.screenshot = [&](const std::string& file) -> std::string {
            if (!unshown) host.frame();  // nothing drawn yet: draw the scene as it stands
            return write_screenshot(file) ? "" : "expected a screenshot in " + file + ", got it not written";
        };
    });
    if (unshown) SDL_GL_SwapWindow(window_);
    program_.shutdown();
    report(scene_stats_, "in " + scene_name_);
    report(stats_, "of the run");
    report_drawn();
    finish_wav();
    finish_trace();
    return rc;
}

void Desktop::report_drawn() const {
    char drawn[560];
    std::snprintf(drawn, sizeof drawn,
                  "the last frame drew %zu triangles in %zu draw calls (%zu meshes out of view; %zu static pieces "
                  "merged, %zu merged batches in view; merging took at most %.2f ms in a frame; skinned bodies "
                  "in view at detail 0/1/2/3: %zu/%zu/%zu/%zu); the frame thread's processor time a frame: culling %.3f ms, "
                  "drawing %.3f ms; %zu batches of small pieces drawn as far off",
                  renderer_.last_triangles(), renderer_.last_draw_calls(), renderer_.last_culled(),
                  renderer_.last_merged(), renderer_.last_batches(), renderer_.merge_ms_max(),
                  renderer_.last_bodies_at(0), renderer_.last_bodies_at(1), renderer_.last_bodies_at(2),
                  renderer_.last_bodies_at(3),
                  renderer_.cull_cpu_ms(), renderer_.submit_cpu_ms(), renderer_.last_far_batches());
    log_info(drawn);
}

// One frame: the devices, the game stepped by `dt`, and everything drawn into the back buffer.
void Desktop::step_and_draw(double dt) {
    Engine& eng = Engine::get();
    double start = now_seconds(), cpu = cpu_ms();
    double ms = (start - prev_) * 1000.0, frame_cpu = cpu - prev_cpu_;
    prev_ = start;
    prev_cpu_ = cpu;
    if (frame_ > k_warmup_frames) {
        stats_.add(ms, frame_cpu);
        if (opt_.fps) stats_.add_recent(ms, start);
        if (trace_) {
            sample_.wall_ms = static_cast<float>(ms);
            sample_.cpu_ms = static_cast<float>(frame_cpu);
            trace_->add(sample_);
        }
    }
    sample_ = FrameSample{};
    // The first frames of a scene (its load, first uploads) stay out of its own figures.
    if (++scene_frames_ > k_warmup_frames) scene_stats_.add(ms, frame_cpu);
    inject_clicks(frame_);
    ++frame_;
    ui_.set_window(static_cast<float>(win_w_), static_cast<float>(win_h_));
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        ImGui_ImplSDL2_ProcessEvent(&e);
        handle(e);
    }
    ui_.set_window(static_cast<float>(win_w_), static_cast<float>(win_h_));
    update_cursor();
    if (!relative_ && mouse_x_ >= 0) {
        ui_.pointer_move(mouse_x_, mouse_y_,
                         gui_.wants_pointer() || touch_.owns(TouchControls::k_mouse) || ads_.covers(mouse_x_, mouse_y_));
        TouchInput::feed_pointer(ui_.fit().to_canvas(mouse_x_, mouse_y_));
    }
    touch_.feed();

    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    {
        // The controls screen is an ImGui window: the arrows, Tab, Space and Enter walk its
        // buttons, and so do a controller's d-pad or left stick and A. Anywhere else the keys
        // and the pad are the game's. The pad's state goes in here, after the SDL backend's
        // frame (which would open a controller of its own every frame with the flag on).
        ImGuiIO& io = ImGui::GetIO();
        const bool shown = TouchInput::controls_shown();
        if (shown) io.ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard | ImGuiConfigFlags_NavEnableGamepad;
        else io.ConfigFlags &= ~(ImGuiConfigFlags_NavEnableKeyboard | ImGuiConfigFlags_NavEnableGamepad);
        if (shown) {
            io.BackendFlags |= ImGuiBackendFlags_HasGamepad;
            const auto held = [&](SDL_GameControllerButton b) { return devices_.pad_held(b) ? 1.0f : 0.0f; };
            const auto stick = [&](SDL_GameControllerAxis a, float sign) {
                const float v = devices_.pad_axis(a) * sign;
                return v > 0.5f ? 1.0f : 0.0f;  // past half way: a step, as the menus take it
            };
            io.NavInputs[ImGuiNavInput_Activate] = held(SDL_CONTROLLER_BUTTON_A);
            io.NavInputs[ImGuiNavInput_DpadUp] = std::max(held(SDL_CONTROLLER_BUTTON_DPAD_UP), stick(SDL_CONTROLLER_AXIS_LEFTY, -1));
            io.NavInputs[ImGuiNavInput_DpadDown] = std::max(held(SDL_CONTROLLER_BUTTON_DPAD_DOWN), stick(SDL_CONTROLLER_AXIS_LEFTY, 1));
            io.NavInputs[ImGuiNavInput_DpadLeft] = std::max(held(SDL_CONTROLLER_BUTTON_DPAD_LEFT), stick(SDL_CONTROLLER_AXIS_LEFTX, -1));
            io.NavInputs[ImGuiNavInput_DpadRight] = std::max(held(SDL_CONTROLLER_BUTTON_DPAD_RIGHT), stick(SDL_CONTROLLER_AXIS_LEFTX, 1));
        }
    }
    if (ads_.shown()) {
        // An on_gui button under a test ad must not be hovered or pressed through it.
        ImGuiIO& io = ImGui::GetIO();
        io.MousePos = {-FLT_MAX, -FLT_MAX};
        for (bool& down : io.MouseDown) down = false;
    }
    ImGui::NewFrame();
    // Off again before the backend's next frame (see above).
    ImGui::GetIO().ConfigFlags &= ~ImGuiConfigFlags_NavEnableGamepad;
    gui_.set_screen(win_w_, win_h_);
    ads_.set_window(static_cast<float>(win_w_), static_cast<float>(win_h_));
    display_.apply(window_, opt_.fullscreen, opt_.size_given, !opt_.screenshot.empty() || !opt_.script.empty());
    const double step_start = now_seconds();
    if (journal_ && journal_->replaying()) {
        // The recording's frames, at their own lengths: its overlay answers end its ads.
        double rdt = dt;
        if (journal_->frame(rdt)) {
            eng.step(rdt);
            journal_->after_frame();
        } else {
            replay_over_ = true;
        }
        ads_.update(dt);
    } else {
        // A frame is recorded when the game steps (not while an ad stops the clock).
        if (journal_ && !ads_.shown() && !TouchInput::controls_shown()) journal_->frame(dt);
        bool stepped = !ads_.shown() && !TouchInput::controls_shown();
        // The controls screen holds the game as a full-screen ad does.
        if (TouchInput::controls_shown()) ads_.update(dt);
        else step_behind_ads(eng, ads_, dt);
        if (journal_ && stepped) journal_->after_frame();
    }
    if (TouchInput::get_button_down("Help")) TouchInput::set_controls_shown(true);
    if (GameObject* field = UiFocus::take_edit_request()) ui_.start_edit(*field);
    gui_.end_frame();
    if (frame_ == 1) start_mark("first step");

    int fb_w = 0, fb_h = 0;
    SDL_GL_GetDrawableSize(window_, &fb_w, &fb_h);
    const Scene* scene = eng.scene();
    if (scene != last_scene_) {
        ui_.forget();
        last_scene_ = scene;
        report(scene_stats_, "in " + scene_name_);
        scene_stats_ = FrameStats{};
        scene_draws_ = scene_tris_ = 0;
        scene_drawn_ = 0;
        scene_name_ = scene ? scene->name() : "no scene";
        scene_frames_ = 0;
    }
    // The level pictures a level list has asked for are made a little at a time.
    if (level_pictures_) level_pictures_->make(k_picture_ms_a_frame);
    ui_.layout(scene);
    Color backdrop;
    const bool flat = ui_.backdrop(backdrop);
    const double view_start = now_seconds(), view_cpu = trace_ ? thread_cpu_ms() : 0;
    sample_.step_ms = static_cast<float>((view_start - step_start) * 1000.0);
    const Hud::Tint tint = Hud::tint_of(scene, static_cast<float>(Time::unscaled_time()));
    const bool tinted = renderer_.draw(scene, fb_w, fb_h, fonts_.largest(), ui_.covers_screen(), flat ? &backdrop : nullptr,
                                       ui_.covers_screen() || !tint.any() ? nullptr : &tint);
    const double ui_start = now_seconds();
    if (frame_ == 1) start_mark("first 3D view");
    sample_.view_ms = static_cast<float>((ui_start - view_start) * 1000.0);
    if (trace_) {
        sample_.view_cpu_ms = static_cast<float>(thread_cpu_ms() - view_cpu);
        sample_.draw_calls = static_cast<uint32_t>(renderer_.last_draw_calls());
        sample_.triangles = static_cast<uint32_t>(renderer_.last_triangles());
        sample_.point_lights = static_cast<uint16_t>(renderer_.last_point_lights());
        const float now = static_cast<float>(Time::time());
        for (const Particle& p : Feedback::state().particles) sample_.particles += Feedback::fade(p.born, p.life, now) > 0;
        for (const Decal& d : Feedback::state().decals) sample_.decals += Feedback::fade(d.born, Feedback::k_decal_life, now) > 0;
    }
    if (scene_frames_ > k_warmup_frames) {
        scene_draws_ += static_cast<double>(renderer_.last_draw_calls());
        scene_tris_ += static_cast<double>(renderer_.last_triangles());
        ++scene_drawn_;
    }
    if (!wav_file_.empty()) {
        // 1/60 s of sound a frame: scripted and screenshot runs step the game by exactly that.
        size_t n = static_cast<size_t>(std::lround(dt * k_wav_rate));
        size_t at = wav_.size();
        wav_.resize(at + n * 2);
        audio_.render(wav_.data() + at, static_cast<int>(n));
    }
    if (!ui_.covers_screen())
        hud_.draw(ImGui::GetBackgroundDrawList(), scene, static_cast<float>(win_w_), static_cast<float>(win_h_),
                  fonts_.gui(), tinted);
    ui_.draw(ImGui::GetBackgroundDrawList());
    if (!ads_.shown() && !TouchInput::controls_shown()) ui_.draw_focus(ImGui::GetBackgroundDrawList());
    touch_.draw(ImGui::GetForegroundDrawList(), ui_.fit(), fonts_.for_pixels(18 * ui_.fit().scale));
    ads_.draw(ImGui::GetForegroundDrawList());
    draw_overlay();
    controls_.draw();
    ImGui::Render();
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
    if (frame_ == 1) start_mark("first UI drawn");
    sample_.ui_ms = static_cast<float>((now_seconds() - ui_start) * 1000.0);
    if (trace_) {
        sample_.ui_vertices = static_cast<uint32_t>(ImGui::GetDrawData()->TotalVtxCount);
        sample_.overlay = ui_.covers_screen() ? 0 : hud_.last_tinted();
    }
}

}  // namespace

void warm_up_desktop() {
    // SDL starts first, while this is the program's only thread: its start may fork a helper
    // (the message bus's autolaunch, where no session bus runs), and a child forked while
    // another thread holds an allocator's lock can hang on it. A failure here is left to the
    // window's own start, which tries again and says why. The start's own threads are made
    // before the driver starts loading, which would hold them up (StartThreads.h).
    start_mark("main");
    SDL_Init(k_sdl_systems);
    start_mark("SDL started");
    desktop::menu_thread().make();
    desktop::atlas_thread().make();
    desktop::start_driver_warmup();
}

int run_desktop(Program& p, const Options& o) {
    Desktop d(p, o);
    return d.run();
}

}  // namespace rb
