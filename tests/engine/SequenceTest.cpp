/*
 * Steps coroutine sequences frame by frame and checks when each part of them runs and what ends
 * them early. The component appends a word to its steps list between waits, so the list shows how
 * far a sequence has come. The fixture gives every test a new scene with one such component; a
 * test starts sequences on it, steps frames, then reads the list, the log or the scene's count of
 * running sequences.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include "Fixture.h"

namespace rb::test {
namespace {

class Sequencer : public Component {
public:
    std::vector<std::string> steps;
    Sequence Run() {
        steps.push_back("begin");
        co_await wait_seconds(1);
        steps.push_back("one");
        co_await next_frame();
        steps.push_back("frame");
        co_await wait_seconds(2);
        steps.push_back("end");
    }
    Sequence Fail() {
        co_await wait_seconds(0.5);
        throw ContentError("no active object named \"bomb-plant2\"");
    }
    Sequence SelfDisable() {
        co_await next_frame();
        game_object().set_active(false);
        steps.push_back("after-disable");  // runs to the next wait, then ends
        co_await next_frame();
        steps.push_back("never");
    }
    static void describe(ClassBuilder<Sequencer>& c) {
        c.op("Run", &Sequencer::Run).op("Fail", &Sequencer::Fail);
    }
};

class Sequences : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        ClassRegistry::add<Sequencer>("Sequencer");
        Scene& s = new_scene();
        seq = &s.create_object("Seq").add_component<Sequencer>();
    }
    Sequencer* seq = nullptr;
};

TEST_F(Sequences, WaitsCountGameTimeAndHoldAtTimeScaleZero) {
    invoke_operation(*seq, "Run", {});  // started by name
    EXPECT_EQ(seq->steps, (std::vector<std::string>{"begin"})) << "runs at once up to its first wait";
    // A second takes 60 frames here, so the first wait still holds after 59 and ends on the 60th.
    frames(59);
    EXPECT_EQ(seq->steps.size(), 1u);
    frames(1);
    EXPECT_EQ(seq->steps.back(), "one");
    frames(1);
    EXPECT_EQ(seq->steps.back(), "frame");
    Time::set_time_scale(0);
    frames(600);
    EXPECT_EQ(seq->steps.back(), "frame") << "waits stand still at time scale 0";
    Time::set_time_scale(0.5f);
    // At half speed a frame adds 1/120 s of game time, so the 2 s wait takes 240 frames: 239 leave
    // it held and one more ends it.
    frames(239);
    EXPECT_EQ(seq->steps.back(), "frame");
    frames(1);
    EXPECT_EQ(seq->steps.back(), "end");
    EXPECT_EQ(Engine::get().scene()->running_sequences(), 0u);
}

TEST_F(Sequences, EveryStartRunsItsOwnCopy) {
    seq->start_sequence(seq->Run());
    frames(30);
    seq->start_sequence(seq->Run());
    EXPECT_EQ(Engine::get().scene()->running_sequences(), 2u);
    // The first copy has now waited 60 frames and the second 30, so the list they share holds a
    // single "one"; at frame 90 the second adds its own.
    frames(30);
    EXPECT_EQ(std::count(seq->steps.begin(), seq->steps.end(), "one"), 1);
    frames(30);
    EXPECT_EQ(std::count(seq->steps.begin(), seq->steps.end(), "one"), 2);
}

// Sequences whose frames hold N bytes of their own, each filled with its own mark and checked
// after every wait: frames that end and frames started later (which take the ended ones' room)
// must never share memory, whatever their size, including one too large to be pooled.
template <size_t N>
Sequence Marked(int mark, double wait, int& intact) {
    std::array<unsigned char, N> own;
    own.fill(static_cast<unsigned char>(mark));
    for (int k = 0; k < 3; ++k) {
        co_await wait_seconds(wait);
        if (std::any_of(own.begin(), own.end(), [&](unsigned char b) { return b != static_cast<unsigned char>(mark); }))
            co_return;
    }
    // Reached only when all three checks passed; a damaged frame returns early and leaves intact
    // short of started.
    ++intact;
}

TEST_F(Sequences, FramesOfEverySizeKeepTheirOwnStateWhileOthersEndAndStart) {
    int intact = 0, started = 0;
    for (int round = 0; round < 4; ++round) {
        for (int k = 0; k < 12; ++k, ++started) {
            // The 48 sequences get the marks 1 to 48: no two share one, and zeroed memory cannot
            // pass for a mark.
            const int mark = started % 251 + 1;
            // Waits of 0.05 to 0.25 s, three per sequence, give lives of about 9 to 45 frames, so
            // each round of 7 frames overlaps the next.
            const double wait = 0.05 * (1 + k % 5);
            switch (k % 4) {
                case 0: seq->start_sequence(Marked<8>(mark, wait, intact)); break;
                case 1: seq->start_sequence(Marked<200>(mark, wait, intact)); break;
                case 2: seq->start_sequence(Marked<1500>(mark, wait, intact)); break;
                default: seq->start_sequence(Marked<9000>(mark, wait, intact)); break;
            }
        }
        frames(7);  // some end, the next round's take their room while the rest still run
    }
    // Long enough for the slowest to finish, which must happen before intact, held by reference in
    // the sequences, goes out of scope.
    frames(120);
    EXPECT_EQ(intact, started);
    EXPECT_EQ(Engine::get().scene()->running_sequences(), 0u);
}

TEST_F(Sequences, EndWithDeactivationDestructionAndSceneEnd) {
    seq->start_sequence(seq->Run());
    seq->game_object().set_active(false);
    EXPECT_EQ(Engine::get().scene()->running_sequences(), 0u);
    seq->game_object().set_active(true);
    frames(200);
    EXPECT_EQ(seq->steps, (std::vector<std::string>{"begin"})) << "re-activation does not revive it";

    seq->start_sequence(seq->SelfDisable());
    frames(3);
    EXPECT_EQ(seq->steps.back(), "after-disable");

    // The sequence above left the object off, and an inactive object would start nothing.
    seq->game_object().set_active(true);
    seq->start_sequence(seq->Run());
    Engine::get().scene()->destroy(seq->game_object());
    frames(1);
    EXPECT_EQ(Engine::get().scene()->running_sequences(), 0u);

    Scene& s = *Engine::get().scene();
    auto& other = s.create_object("Other").add_component<Sequencer>();
    other.start_sequence(other.Run());
    Engine::get().set_scene(nullptr);  // ends the scene with its sequences; must not crash
}

TEST_F(Sequences, AContentErrorEndsOnlyThatSequence) {
    seq->start_sequence(seq->Fail());
    seq->start_sequence(seq->Run());
    // Fail throws after half a second; Run needs about 181 frames, so it must outlive the error to
    // reach "end".
    frames(200);
    EXPECT_TRUE(logged("bomb-plant2"));
    EXPECT_EQ(seq->steps.back(), "end");
}

TEST_F(Sequences, AnInactiveObjectStartsNoSequence) {
    seq->game_object().set_active(false);
    seq->start_sequence(seq->Run());
    EXPECT_TRUE(seq->steps.empty());
    EXPECT_TRUE(logged("inactive"));
}

}  // namespace
}  // namespace rb::test
