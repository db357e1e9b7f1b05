// What --record, --replay and --hash do around the frame loop that the headless and the
// desktop program share.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "kits/touch/Journal.h"

namespace rb {

class Program;
struct Options;

class RunJournal {
public:
    RunJournal(Program& p, const Options& o);
    ~RunJournal();

    // Before the first scene starts. Replaying: reads and checks the recording, seeds the
    // random generator and fills the store as the recording began. Recording: writes the
    // header. Returns 0 to go on, else the exit status (a message has gone to stderr).
    int begin(const std::string& run, bool interactive_ads);
    // Before each frame: the frame's time (replaying: the recorded one; false when the
    // recording is played out).
    bool frame(double& dt);
    void after_frame();
    // After the last frame: closes the recording, prints the last hash.
    void end();
    bool replaying() const { return replaying_; }
    const std::string& recorded_run() const { return recorded_run_; }

    // The build's id and the content's hash, as a recording's header carries them.
    static std::string build_id();

private:
    void hash(const std::string& when);
    Program& p_;
    const Options& o_;
    bool replaying_ = false, recording_ = false, ended_ = false;
    std::string recorded_run_;
    std::shared_ptr<bool> live_ = std::make_shared<bool>(true);
};

}  // namespace rb
