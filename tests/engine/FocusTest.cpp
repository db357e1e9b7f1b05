// The UI focus on a small menu: a column of buttons and a slider under a canvas, and a dialog
// with a dimmed backdrop that comes up over them.
#include <gtest/gtest.h>

#include "engine/ui/Focus.h"
#include "engine/ui/Widgets.h"
#include "tests/engine/Fixture.h"

namespace rb {
namespace {

// The menu is built in code, with y pointing up: Play at 100, Store at 0, Side at -10, Quit at
// -100 and Volume at -200, which is also their reading order. Each button writes its name to
// `clicked`, so a test can tell which one was pressed. The focus is static state outside the
// scene, so objects are changed first and refresh() then brings the focus in line with them.
class FocusTest : public test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // The focus outlives a test, so it is cleared before the new scene is built and again
        // before the engine drops that scene.
        UiFocus::reset();
        Scene& s = new_scene("Menu");
        canvas = &s.create_object("Canvas");
        menu = &panel("Menu");
        play = &button(*menu, "Play", {0, 100});
        store = &button(*menu, "Store", {0, 0});
        quit = &button(*menu, "Quit", {0, -100});
        side = &button(*menu, "Side", {300, -10});  // to the right, a little below Store
        volume = &Engine::get().scene()->create_object("Volume", menu);
        volume->rect = RectData{{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, -200}, {200, 30}};
        volume->add_component<Slider>().value = 0.5f;
        dialog = &panel("Dialog");
        dialog->add_component<Image>().color = {0, 0, 0, 0.6f};  // the backdrop
        yes = &button(*dialog, "Yes", {-100, 0});
        no = &button(*dialog, "No", {100, 0});
        // No comes after Yes in reading order, so focus landing on it can only come from this
        // component.
        no->add_component<FocusFirst>();
        // Hidden last, so every test starts with the menu alone.
        dialog->set_active(false);
    }
    void TearDown() override {
        UiFocus::reset();
        EngineTest::TearDown();
    }
    GameObject& panel(const char* name) {
        GameObject& o = Engine::get().scene()->create_object(name, canvas);
        // Anchored from corner to corner with no offset, so a panel fills the canvas and the
        // dialog's backdrop lies over the whole menu.
        o.rect = RectData{{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}};
        return o;
    }
    GameObject& button(GameObject& parent, const char* name, Vec2 at) {
        GameObject& o = Engine::get().scene()->create_object(name, &parent);
        o.rect = RectData{{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, at, {200, 60}};
        o.add_component<Image>();
        // The listener refers to the button object itself, which the scene keeps for as long as it
        // can be clicked.
        o.add_component<Button>().on_click.add_listener([this, &o] { clicked = o.name(); });
        return o;
    }
    GameObject* refresh() { return UiFocus::refresh(*Engine::get().scene()); }

    GameObject *canvas, *menu, *play, *store, *quit, *side, *volume, *dialog, *yes, *no;
    std::string clicked;
};

TEST_F(FocusTest, FirstInReadingOrderThenTheArrowsFindTheNearestThatWay) {
    EXPECT_EQ(refresh(), play);
    UiFocus::move(UiFocus::Move::down);
    EXPECT_EQ(UiFocus::focused(), store);
    UiFocus::move(UiFocus::Move::right);
    EXPECT_EQ(UiFocus::focused(), side) << "a widget to the side is reached sideways";
    UiFocus::move(UiFocus::Move::left);
    EXPECT_EQ(UiFocus::focused(), store) << "back to the one in line, not the nearest corner";
    // The first step goes from Store to Play; the second finds nothing above.
    UiFocus::move(UiFocus::Move::up);
    UiFocus::move(UiFocus::Move::up);
    EXPECT_EQ(UiFocus::focused(), play) << "nothing further up: the focus stays";
    // Tab goes round in reading order, Shift-Tab the other way.
    UiFocus::move(UiFocus::Move::previous);
    EXPECT_EQ(UiFocus::focused(), volume);
    UiFocus::move(UiFocus::Move::next);
    EXPECT_EQ(UiFocus::focused(), play);
    UiFocus::move(UiFocus::Move::next);
    EXPECT_EQ(UiFocus::focused(), store);
    UiFocus::move(UiFocus::Move::next);
    EXPECT_EQ(UiFocus::focused(), side);
}

TEST_F(FocusTest, PressesAndSliderSteps) {
    refresh();
    UiFocus::move(UiFocus::Move::down);
    EXPECT_TRUE(UiFocus::activate());
    EXPECT_EQ(clicked, "Store");
    UiFocus::focus(volume);
    // Two steps of 0.1 take the slider from 0.5 to 0.7.
    UiFocus::move(UiFocus::Move::right);
    UiFocus::move(UiFocus::Move::right);
    EXPECT_FLOAT_EQ(volume->get_component<Slider>()->value, 0.7f);
    EXPECT_EQ(UiFocus::focused(), volume) << "left and right step a slider, they do not leave it";
    // Up is not a slider step, so it leaves for Quit, the nearest widget above.
    UiFocus::move(UiFocus::Move::up);
    EXPECT_EQ(UiFocus::focused(), quit);
    // What cannot be pressed cannot take the focus.
    quit->get_component<Button>()->interactable = false;
    refresh();
    EXPECT_NE(UiFocus::focused(), quit);
    EXPECT_FALSE(UiFocus::focus(quit));
}

TEST_F(FocusTest, DialogKeepsTheFocusAndHandsItBackWhenItCloses) {
    refresh();
    // Store is focused instead of the default Play, so that handing the focus back can be told
    // from simply picking the first widget again.
    UiFocus::move(UiFocus::Move::down);
    ASSERT_EQ(UiFocus::focused(), store);
    dialog->set_active(true);
    EXPECT_EQ(refresh(), no) << "the dialog's own first choice";
    // The two buttons lie side by side, so up and down find nothing and stay, while the two next
    // steps go round through Yes and back to No.
    for (auto m : {UiFocus::Move::up, UiFocus::Move::down, UiFocus::Move::next, UiFocus::Move::next}) {
        UiFocus::move(m);
        EXPECT_EQ(UiFocus::focused()->parent(), dialog) << "the backdrop covers the menu under it";
    }
    EXPECT_FALSE(UiFocus::focus(play));
    dialog->set_active(false);
    EXPECT_EQ(refresh(), store) << "back to the menu's button that had it";
    // A backdrop no one can see lets everything under it through.
    dialog->get_component<Image>()->color.a = 0;
    dialog->set_active(true);
    refresh();
    EXPECT_TRUE(UiFocus::focus(play));
}

TEST_F(FocusTest, NothingToFocusAndFocusShownOnlyAwayFromThePointer) {
    // The dialog is hidden as well, so no widget is left: moving does nothing and activate()
    // reports that nothing was pressed.
    menu->set_active(false);
    EXPECT_EQ(refresh(), nullptr);
    UiFocus::move(UiFocus::Move::down);
    EXPECT_FALSE(UiFocus::activate());
    EXPECT_FALSE(UiFocus::shown());
    menu->set_active(true);
    refresh();
    EXPECT_TRUE(UiFocus::shown());
    // Pointer use only hides the focus; the move after it still works and shows it.
    UiFocus::set_pointer_in_use(true);
    EXPECT_FALSE(UiFocus::shown());
    UiFocus::move(UiFocus::Move::down);
    EXPECT_TRUE(UiFocus::shown()) << "a key step shows the focus again";
}

}  // namespace
}  // namespace rb
