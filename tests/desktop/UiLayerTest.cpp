// The pointer and keyboard path of the scene's widgets, as the window drives it, without a
// window: ImGui only collects the draw lists here.
#include <gtest/gtest.h>

#include <cmath>
#include <imgui.h>

#include "app/desktop/Fonts.h"
#include "app/desktop/UiLayer.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/scene/SceneFile.h"
#include "engine/ui/Widgets.h"
#include "tests/desktop/SceneText.h"

#include <SDL.h>

namespace rb::desktop {
namespace {

// Window rects at 1280x720 (window y grows downwards) are noted beside each widget.
const char* k_scene = R"(format: 1
objects:
  - name: Canvas
    children:
      - name: Background               # a menu's backdrop, switched on by its test
        active: false
        rect: {anchor: stretch, size: [0, 0]}
        components: [{class: Image, color: [0.09, 0.11, 0.14]}]
      - name: Panel
        active: false
        rect: {anchor: stretch, size: [0, 0]}
        components: [{class: Image, color: [0.13, 0.16, 0.2, 0.96]}]
      - name: Play                     # x 540..740, y 330..390
        rect: {anchor: center, size: [200, 60]}
        components:
          - {class: Image, color: [0.2, 0.4, 0.8]}
          - {class: Button}
        children:
          - name: Label
            rect: {anchor: stretch, size: [0, 0]}
            components: [{class: Text, text: PLAY}]
      - name: Locked                   # x 540..740, y 430..490
        rect: {anchor: center, position: [0, -100], size: [200, 60]}
        components:
          - {class: Image, color: [0.5, 0.5, 0.5]}
          - {class: Button, interactable: false}
      - name: Covered                  # x 540..740, y 230..290
        rect: {anchor: center, position: [0, 100], size: [200, 60]}
        components: [{class: Button}]
      - name: Cover                    # the same place, drawn later
        rect: {anchor: center, position: [0, 100], size: [200, 60]}
        components: [{class: Image, color: [0, 0, 0, 0.5]}]
      - name: Volume                   # x 100..300, y 600..620
        rect: {anchor: bottom_left, pivot: [0, 0], position: [100, 100], size: [200, 20]}
        components: [{class: Slider, min_value: 0, max_value: 10, value: 5}]
      - name: Sound                    # x 100..140, y 100..140
        rect: {anchor: top_left, pivot: [0, 1], position: [100, -100], size: [40, 40]}
        components: [{class: Toggle}]
      - name: Name                     # x 880..1180, y 100..150
        rect: {anchor: top_right, pivot: [1, 1], position: [-100, -100], size: [300, 50]}
        components: [{class: InputField, character_limit: 5}]
)";

class DesktopUi : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::get().reset();
        Log::clear();
        Log::set_echo(false);
        register_engine_components();
        std::unique_ptr<Scene> built = test::build_scene_text("UiTest", k_scene);
        ASSERT_TRUE(built);
        Engine::get().set_scene(std::move(built));
        scene = Engine::get().scene();

        ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;
        io.DisplaySize = {1280, 720};
        io.DeltaTime = 1.0f / 60;
        fonts.load();
        unsigned char* px = nullptr;
        int w = 0, h = 0;
        io.Fonts->GetTexDataAsRGBA32(&px, &w, &h);
        ui.set_window(1280, 720);
        frame();
    }
    void TearDown() override {
        ui.forget();
        ImGui::DestroyContext();
        Engine::get().reset();
    }
    void frame() {
        ImGui::NewFrame();
        ui.layout(scene);
        ui.draw(ImGui::GetBackgroundDrawList());
        ImGui::EndFrame();
    }
    void click(float x, float y) {
        ui.pointer_down(x, y);
        ui.pointer_up(x, y);
    }
    template <class T>
    T& widget(const char* path) {
        GameObject* o = scene->find_path(path);
        EXPECT_NE(o, nullptr) << path;
        return o->require_component<T>();
    }

    Fonts fonts;
    UiLayer ui{fonts};
    Scene* scene = nullptr;
};

TEST_F(DesktopUi, ButtonClicksOnReleaseOverItself) {
    Button& play = widget<Button>("/Canvas/Play");
    int clicks = 0;
    play.on_click.add_listener([&] { ++clicks; });

    ui.pointer_move(640, 360, false);
    EXPECT_TRUE(play.hovered);
    ui.pointer_move(640, 360, true);  // the GUI or the touch controls have the pointer
    EXPECT_FALSE(play.hovered);

    click(640, 360);  // on the label: the press goes up to the button
    EXPECT_EQ(clicks, 1);

    ui.pointer_down(545, 335);
    EXPECT_TRUE(play.pressed);
    ui.pointer_move(900, 360, false);  // dragged off before letting go
    ui.pointer_up(900, 360);
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(play.pressed);

    ui.pointer_down(100, 360);  // pressed elsewhere, let go over it
    ui.pointer_up(640, 360);
    EXPECT_EQ(clicks, 1);

    click(739, 389);  // the last pixel inside
    click(741, 360);  // just outside
    EXPECT_EQ(clicks, 2);
}

TEST_F(DesktopUi, DisabledHiddenAndCoveredButtonsDoNotClick) {
    int locked = 0, covered = 0, play = 0;
    widget<Button>("/Canvas/Locked").on_click.add_listener([&] { ++locked; });
    widget<Button>("/Canvas/Covered").on_click.add_listener([&] { ++covered; });
    widget<Button>("/Canvas/Play").on_click.add_listener([&] { ++play; });

    click(640, 460);
    EXPECT_EQ(locked, 0);
    // The image drawn over it takes the press, as a panel over a menu does.
    EXPECT_TRUE(ui.pointer_down(640, 260));
    ui.pointer_up(640, 260);
    EXPECT_EQ(covered, 0);

    scene->find_path("/Canvas/Play")->set_active(false);
    frame();
    EXPECT_FALSE(ui.pointer_down(640, 360));
    ui.pointer_up(640, 360);
    EXPECT_EQ(play, 0);
    EXPECT_FALSE(ui.hit(640, 360));
    EXPECT_TRUE(ui.hit(640, 460));
}

TEST_F(DesktopUi, SliderFollowsTheDragWithinItsRange) {
    Slider& s = widget<Slider>("/Canvas/Volume");
    int changes = 0;
    s.on_value_changed.add_listener([&] { ++changes; });
    ui.pointer_down(150, 610);
    EXPECT_FLOAT_EQ(s.value, 2.5f);
    ui.pointer_move(250, 615, false);
    EXPECT_FLOAT_EQ(s.value, 7.5f);
    ui.pointer_move(900, 100, false);  // beyond the end, off the slider: still dragging
    EXPECT_FLOAT_EQ(s.value, 10);
    ui.pointer_up(900, 100);
    ui.pointer_move(100, 610, false);  // let go: moving no longer drags
    EXPECT_FLOAT_EQ(s.value, 10);
    EXPECT_EQ(changes, 3);

    s.interactable = false;
    ui.pointer_down(150, 610);
    ui.pointer_up(150, 610);
    EXPECT_FLOAT_EQ(s.value, 10);
}

TEST_F(DesktopUi, ToggleFlipsOnEachClick) {
    Toggle& t = widget<Toggle>("/Canvas/Sound");
    click(120, 120);
    EXPECT_TRUE(t.is_on);
    click(120, 120);
    EXPECT_FALSE(t.is_on);
    ui.pointer_down(120, 120);
    ui.pointer_up(300, 300);  // let go elsewhere: no change
    EXPECT_FALSE(t.is_on);
}

TEST_F(DesktopUi, InputFieldTakesTypedTextUpToItsLimitInWholeCharacters) {
    InputField& f = widget<InputField>("/Canvas/Name");
    int ended = 0;
    f.on_end_edit.add_listener([&] { ++ended; });
    EXPECT_FALSE(ui.editing());
    click(1000, 120);
    ASSERT_TRUE(ui.editing());
    ui.text_input("H\xC3\xA9");  // "Hé": three bytes
    ui.text_input("l");
    ui.text_input("lo");         // "Héllo" is six bytes: the o does not fit
    EXPECT_EQ(f.text, "H\xC3\xA9ll");
    EXPECT_TRUE(ui.edit_key(SDLK_BACKSPACE));
    EXPECT_TRUE(ui.edit_key(SDLK_BACKSPACE));
    EXPECT_EQ(f.text, "H\xC3\xA9");
    EXPECT_TRUE(ui.edit_key(SDLK_BACKSPACE));  // a two-byte character goes whole
    EXPECT_EQ(f.text, "H");
    EXPECT_TRUE(ui.edit_key(SDLK_w));  // other keys stay with the field while it edits
    EXPECT_TRUE(ui.edit_key(SDLK_RETURN));
    EXPECT_FALSE(ui.editing());
    EXPECT_EQ(ended, 1);
    ui.text_input("x");  // no longer editing
    EXPECT_EQ(f.text, "H");

    click(1000, 120);
    click(640, 360);  // a click elsewhere ends the edit too
    EXPECT_FALSE(ui.editing());
    EXPECT_EQ(ended, 2);

    f.interactable = false;
    click(1000, 120);
    EXPECT_FALSE(ui.editing());
}

TEST_F(DesktopUi, AnOpaqueFullWindowImageHidesWhatLiesBelow) {
    EXPECT_FALSE(ui.covers_screen());
    int clicks = 0;
    widget<Button>("/Canvas/Play").on_click.add_listener([&] { ++clicks; });
    GameObject& curtain = scene->create_object("Curtain", scene->find_path("/Canvas"));
    curtain.rect = RectData{{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}};
    Image& img = curtain.add_component<Image>();
    img.color = {0.1f, 0.1f, 0.1f, 1};
    frame();
    EXPECT_TRUE(ui.covers_screen());  // the 3D view is not drawn under it
    click(640, 360);
    EXPECT_EQ(clicks, 0);

    img.color.a = 0.5f;  // see-through: everything below still shows and the view is drawn
    frame();
    EXPECT_FALSE(ui.covers_screen());
    img.color.a = 1;
    curtain.rect->size = {-2, 0};  // a pixel short of each side
    frame();
    EXPECT_FALSE(ui.covers_screen());
}

// The area the background draw list fills, in windows (each triangle once).
double filled_windows() {
    const ImDrawList* dl = ImGui::GetBackgroundDrawList();
    double area = 0;
    for (int i = 0; i + 2 < dl->IdxBuffer.Size; i += 3) {
        ImVec2 a = dl->VtxBuffer[dl->IdxBuffer[i]].pos, b = dl->VtxBuffer[dl->IdxBuffer[i + 1]].pos,
               c = dl->VtxBuffer[dl->IdxBuffer[i + 2]].pos;
        area += std::fabs((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y)) * 0.5;
    }
    return area / (1280.0 * 720.0);
}

TEST_F(DesktopUi, APlainBackdropIsClearedToOneColourInsteadOfFilled) {
    Color bd;
    EXPECT_FALSE(ui.backdrop(bd)) << "no cover, no backdrop";
    // Laid under the widgets, as a menu's: a panel of 0.96 over an opaque background.
    scene->find_path("/Canvas/Background")->set_active(true);
    scene->find_path("/Canvas/Panel")->set_active(true);
    Image& panel = widget<Image>("/Canvas/Panel");
    frame();
    ASSERT_TRUE(ui.covers_screen());
    ASSERT_TRUE(ui.backdrop(bd));
    // As the window blends them, in 8-bit steps: 0.96 of the panel over the background.
    auto byte = [](float v) { return static_cast<int>(std::lround(v * 255)); };
    const float a = std::round(0.96f * 255) / 255;
    EXPECT_EQ(byte(bd.r), byte((std::round(0.13f * 255) * a + std::round(0.09f * 255) * (1 - a)) / 255));
    EXPECT_EQ(byte(bd.g), byte((std::round(0.16f * 255) * a + std::round(0.11f * 255) * (1 - a)) / 255));
    EXPECT_EQ(byte(bd.b), byte((std::round(0.2f * 255) * a + std::round(0.14f * 255) * (1 - a)) / 255));
    EXPECT_LT(filled_windows(), 0.5) << "the backdrop's two window-sized fills are not drawn";
    int clicks = 0;
    widget<Button>("/Canvas/Play").on_click.add_listener([&] { ++clicks; });
    click(640, 360);
    EXPECT_EQ(clicks, 1) << "the widgets over the backdrop still take the pointer";

    panel.icon = "gear";  // drawn over its colour: only the background is cleared to
    frame();
    ASSERT_TRUE(ui.backdrop(bd));
    EXPECT_EQ(byte(bd.r), byte(0.09f));
    EXPECT_GT(filled_windows(), 0.99) << "the panel is drawn";
}

TEST_F(DesktopUi, AHandlerFaultIsLoggedAndThePointerGoesOn) {
    Button& play = widget<Button>("/Canvas/Play");
    int clicks = 0;
    play.on_click.add_listener([] { throw ContentError("no active object named \"Objective4\""); });
    click(640, 360);
    bool logged = false;
    for (auto& l : Log::lines()) logged |= l.level == LogLevel::error && l.text.find("Objective4") != std::string::npos;
    EXPECT_TRUE(logged);
    play.on_click.remove_all_listeners();
    play.on_click.add_listener([&] { ++clicks; });
    click(640, 360);
    EXPECT_EQ(clicks, 1);
}

}  // namespace
}  // namespace rb::desktop
