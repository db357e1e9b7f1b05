// The game on a disk that fills up and on a data folder it may not write: it keeps playing,
// says so once in its log, and loses nothing it had already saved (in a read-only folder it
// plays on with what was saved there).
//
//   - a full disk from a fault-injecting file layer under the store (reliability_driver
//     --disk-full-at/--disk-free-at): exact, and runs everywhere;
//   - a real full disk: a small tmpfs, when this machine lets the test mount one;
//   - a read-only data folder holding the player's store.
#include <sys/mount.h>

#include <cerrno>
#include <cstring>

#include "Harness.h"
#include "engine/prefs/Prefs.h"

namespace rb::test {
namespace {

class IoFaults : public QuietLog {
protected:
    TempDir tmp;
};

int count_lines(const std::string& text, std::string_view prefix, std::string_view part = {}) {
    int n = 0;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        std::string_view line(text.data() + pos, end - pos);
        n += line.starts_with(prefix) && line.find(part) != std::string_view::npos;
        pos = end + 1;
    }
    return n;
}

int count_acks(const std::string& out) { return count_lines(out, "saved "); }

int32_t stored_coins(const fs::path& dir) {
    Log::clear();
    auto store = PrefsStore::open(dir);
    EXPECT_FALSE(store->path().empty());
    EXPECT_TRUE(Log::lines().empty()) << Log::lines().front().text;
    return store->get_int("coins");
}

TEST_F(IoFaults, AFullDiskStopsTheSavesNotTheGameAndTheyResumeWhenThereIsRoomAgain) {
    const fs::path dir = tmp.path() / "data";
    // Kills 21 to 40 meet a full disk, with a scene change (and its log flush) among them.
    const RunResult r = run_program({driver_program(), "play", "--data-dir", dir.string(), "--kills", "60",
                                     "--reload-every", "25", "--disk-full-at", "20", "--disk-free-at", "40"});
    ASSERT_TRUE(r.exited_ok()) << r.describe();
    const std::string file = store_file(dir).string();
    EXPECT_EQ(count_lines(r.err, "error: prefs: saving " + file + " failed (database or disk is full); will retry"), 1)
        << "said once, not at every kill:\n" << r.err;
    EXPECT_EQ(count_lines(r.err, "prefs: saving " + file + " works again"), 1) << r.err;
    EXPECT_EQ(count_lines(r.err, "error: ", ""), 1) << "no other error:\n" << r.err;
    EXPECT_EQ(count_acks(r.out), 40) << "kills 1-20 and 41-60 saved, none while the disk was full";
    ASSERT_TRUE(has_line(r.out, "kills 60 coins ")) << "the game played on: " << r.out;
    // What was earned on the full disk stayed pending and went in with the first save that
    // found room.
    const int32_t final_coins = static_cast<int32_t>(std::atol(r.out.substr(r.out.rfind("coins ") + 6).c_str()));
    EXPECT_EQ(stored_coins(dir), final_coins);
    EXPECT_GE(final_coins, 600);
}

// Unmounts at the end of the test, however it ends.
class Tmpfs {
public:
    Tmpfs(const fs::path& at, const char* size) : at_(at) {
        fs::create_directories(at);
        const std::string opts = std::string("size=") + size + ",mode=0700";
        mounted_ = ::mount("tmpfs", at.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, opts.c_str()) == 0;
        if (!mounted_) why_ = std::strerror(errno);
    }
    ~Tmpfs() {
        if (mounted_) ::umount2(at_.c_str(), MNT_DETACH);
    }
    bool resize(const char* size) {
        const std::string opts = std::string("size=") + size;
        return ::mount("tmpfs", at_.c_str(), "tmpfs", MS_REMOUNT | MS_NOSUID | MS_NODEV, opts.c_str()) == 0;
    }
    bool mounted() const { return mounted_; }
    const std::string& why() const { return why_; }

private:
    fs::path at_;
    bool mounted_ = false;
    std::string why_;
};

TEST_F(IoFaults, ARealFullDiskLosesNoReturnedSave) {
    const fs::path mnt = tmp.path() / "small-disk", dir = mnt / "data";
    Tmpfs disk(mnt, "160k");
    if (!disk.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here (" << disk.why() << "); the fault-injecting file layer covers a full disk";
    // No scene changes: the store's log only grows, until the disk has no room for it.
    RunResult r = run_program({driver_program(), "play", "--data-dir", dir.string(), "--kills", "200", "--reload-every", "0"});
    ASSERT_TRUE(r.exited_ok()) << r.describe();
    EXPECT_TRUE(has_line(r.err, "error: prefs: saving " + store_file(dir).string() + " failed (", "); will retry")) << r.err;
    EXPECT_TRUE(has_line(r.out, "kills 200 coins ")) << "the game played on: " << r.out;
    const int acked = count_acks(r.out);
    const int32_t last = last_saved(r.out);
    EXPECT_GT(acked, 0);
    EXPECT_LT(acked, 200) << "the disk should have filled up";

    // Room again: the next run finds every returned save, and saves again.
    ASSERT_TRUE(disk.resize("8m"));
    {
        RawDb raw(store_file(dir));
        EXPECT_EQ(raw.text("PRAGMA integrity_check"), "ok");
    }
    EXPECT_GE(stored_coins(dir), last);
    r = run_program({driver_program(), "play", "--data-dir", dir.string(), "--kills", "5", "--reload-every", "0"});
    ASSERT_TRUE(r.exited_ok()) << r.describe();
    EXPECT_FALSE(has_line(r.err, "error: ")) << r.err;
    EXPECT_EQ(count_acks(r.out), 5);
    EXPECT_GT(stored_coins(dir), last);
    std::printf("full tmpfs: %d of 200 saves returned before the disk filled, %d coins kept\n", acked, last);
}

TEST_F(IoFaults, AReadOnlyDataFolderKeepsThePlayersStoreUntouched) {
    const fs::path dir = tmp.path() / "data";
    {
        auto store = PrefsStore::open(dir);
        store->set_int("coins", 500);
        store->set_int("Unlock_Level", 7);
    }
    const std::string before = read_bytes(store_file(dir));
    hand_over(tmp.path(), dir);
    ASSERT_EQ(::chmod(store_file(dir).c_str(), 0400), 0);
    ASSERT_EQ(::chmod(dir.c_str(), 0500), 0);

    const RunResult r = run_program({driver_program(), "play", "--data-dir", dir.string(), "--kills", "30"}, true);
    ::chmod(dir.c_str(), 0700);
    ::chmod(store_file(dir).c_str(), 0600);
    ASSERT_TRUE(r.exited_ok()) << r.describe();
    EXPECT_TRUE(has_line(r.err, "error: prefs: cannot use " + store_file(dir).string(),
                         "; its saved data is read from a copy and changes are kept in memory only for this run"))
        << r.err;
    EXPECT_EQ(count_lines(r.err, "error: "), 1) << "one notice:\n" << r.err;
    ASSERT_TRUE(has_line(r.out, "kills 30 coins ")) << "the game played on: " << r.out;
    const long played = std::atol(r.out.substr(r.out.rfind("coins ") + 6).c_str());
    EXPECT_GT(played, 500) << "the saved coins were there to play with: " << r.out;
    EXPECT_TRUE(read_bytes(store_file(dir)) == before) << "the store is left as it was";
    EXPECT_TRUE(corrupt_files(dir).empty());
    EXPECT_EQ(stored_coins(dir), 500);
}

}  // namespace
}  // namespace rb::test
