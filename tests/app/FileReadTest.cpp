// Every reader of a whole file refuses what is not a regular file, or is too large, at once and
// with an error that says which: a named pipe must not block the start, a sparse 2 GB file must
// not be read into memory.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <string>
#include <vector>

#include "app/Program.h"
#include "engine/core/FileRead.h"
#include "engine/core/Log.h"
#include "engine/scene/ContentYaml.h"
#include "engine/scene/Models.h"
#include "engine/scene/SceneFile.h"
#include "kits/sound/Sound.h"
#include "kits/touch/Journal.h"
#include "kits/touch/Rig.h"
#include "kits/touch/TouchInput.h"

namespace rb::test {
namespace {

namespace fs = std::filesystem;

// Each test gets a private temporary folder and a cleared log. The first test crosses the table
// from readers() with each Kind: make() puts the pipe, huge file or folder where that reader
// looks, the reader runs on a second thread under a deadline, and its error text must hold the
// words for that kind. The other two tests call read_file() and TouchInput::load_rig() directly.
// The log is shared by the whole process and some errors are read from it, so it has to be cleared
// before each step that searches it.
class FileReadTest : public ::testing::Test {
protected:
    void SetUp() override {
        Log::clear();
        Log::set_echo(false);
        // mkdtemp() writes the chosen name over the six X characters, so this must be a writable
        // array and not a pointer to a literal.
        char tmpl[] = "/tmp/rb-fileread-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
    }
    void TearDown() override {
        // The error_code overload reports a failed removal without throwing, so the clean-up
        // cannot end the test with an exception.
        std::error_code ec;
        fs::remove_all(dir_, ec);
        Log::clear();
    }
    fs::path dir_;
};

std::string log_text() {
    std::string all;
    for (auto& l : Log::lines()) all.append(l.text).append("\n");
    return all;
}

// How a file is made where the reader looks for it.
enum class Kind { fifo, huge, folder };

// Creates the parent folders first, since the readers expect paths such as scenes/Start.yaml. The
// ASSERT macros need a function returning void, and on failure they leave only make(); the calling
// test goes on.
void make(const fs::path& p, Kind k) {
    fs::create_directories(p.parent_path());
    switch (k) {
        case Kind::fifo: ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); break;
        case Kind::folder: fs::create_directory(p); break;
        case Kind::huge: {
            // 2 GiB and a byte, without a block of it on disk.
            const int fd = ::open(p.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
            ASSERT_GE(fd, 0);
            // The shift is done in off_t because 1 << 31 overflows an int. The size is 2147483649
            // bytes, and ftruncate() sets it without writing data.
            ASSERT_EQ(::ftruncate(fd, (off_t(1) << 31) + 1), 0);
            ::close(fd);
            break;
        }
    }
}

// The words a refusal must contain, which also label the case in the test's trace.
const char* expected_words(Kind k) {
    switch (k) {
        case Kind::fifo: return "named pipe";
        case Kind::huge: return "larger than";
        case Kind::folder: return "folder";
    }
    return "";
}

// One reader: where it reads, and a call that returns its error text (empty when it read).
struct Reader {
    const char* name;
    fs::path file;  // relative to the test's folder
    // Readers that take a content root use `dir` and find the file by name, so `file` in the table
    // has to match the path they build; the others open `file` directly.
    std::function<std::string(const fs::path& dir, const fs::path& file)> read;
};

std::string joined(const std::vector<LoadError>& errors) {
    std::string s;
    for (auto& e : errors) s += e.str() + "\n";
    return s;
}

// Brings loaders with different signatures to one form. A new reader of whole files needs only a
// new row here to be tested against each kind.
std::vector<Reader> readers() {
    return {
        {"content YAML", "settings.yaml",
         [](const fs::path&, const fs::path& f) {
             std::vector<LoadError> e;
             return yaml::load_file(f, f.string(), e) ? std::string() : joined(e);
         }},
        {"scene", "scenes/Start.yaml",
         [](const fs::path& d, const fs::path&) {
             ContentRoot root(d);
             SceneBuild b(root, "Start");
             return joined(b.errors());
         }},
        {"model", "models/crate.yaml",
         [](const fs::path& d, const fs::path&) {
             std::vector<LoadError> e;
             return load_model(ContentRoot(d), "crate", e) ? std::string() : joined(e);
         }},
        {"rig", "rig.yaml",
         [](const fs::path&, const fs::path& f) {
             Rig r;
             std::vector<LoadError> e;
             return read_rig_file(f.string(), r, e) ? std::string() : joined(e);
         }},
        {"rig override in the data folder", "data/rig.yaml",
         [](const fs::path&, const fs::path& f) {
             Rig r;
             std::vector<LoadError> e;
             return read_rig_file(f.string(), r, e, true) ? std::string() : joined(e);
         }},
        {"sound catalogue", "sounds.yaml",
         [](const fs::path&, const fs::path& f) {
             // The call returns only success or failure, so the reason is taken from the log. This
             // works because the test clears the log before each case.
             return Sound::load_catalogue(f.string()) ? std::string() : log_text();
         }},
        {"recording", "run.replay",
         [](const fs::path&, const fs::path& f) {
             Recording r;
             std::string error;
             return load_recording(f.string(), r, error) ? std::string() : error;
         }},
        {"scenario", "play.scn",
         [](const fs::path& d, const fs::path& f) {
             Options o;
             o.headless = true;
             o.content_dir = d.string();
             Program p(o);
             // Capture starts after the Program is built, so only what the scenario call prints
             // counts. The capture is process-wide, which is fine while one reader runs at a time.
             testing::internal::CaptureStderr();
             const int rc = run_scenario_file(p, f.string(), {});
             std::string err = testing::internal::GetCapturedStderr();
             // Only exit code 2 counts as a refusal; another code gives an empty text, which fails
             // the search for the expected words.
             return rc == 2 ? err : std::string();
         }},
    };
}

TEST_F(FileReadTest, EveryReaderRefusesAPipeAHugeFileAndAFolderAtOnce) {
    for (const Reader& r : readers()) {
        for (Kind k : {Kind::fifo, Kind::huge, Kind::folder}) {
            SCOPED_TRACE(std::string(r.name) + " / " + expected_words(k));
            Log::clear();
            // The folder is named after the kind's number, case-0 for a pipe, and is removed after
            // the case so that the next reader starts with an empty one.
            const fs::path d = dir_ / (std::string("case-") + std::to_string(static_cast<int>(k)));
            const fs::path f = d / r.file;
            make(f, k);
            const auto start = std::chrono::steady_clock::now();
            // A future from std::launch::async waits for its thread when destroyed, so a timeout
            // alone would not free the test: a blocked reader has to be released first.
            auto result = std::async(std::launch::async, [&] { return r.read(d, f); });
            if (result.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
                // Blocked on the pipe: give it a writer that closes at once, so the reader
                // sees the end and the test can go on to report it.
                const int w = ::open(f.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                // With O_NONBLOCK the open fails at once when nobody is reading the pipe, so w may
                // be -1.
                if (w >= 0) ::close(w);
                result.wait();
                ADD_FAILURE() << "the reader blocked";
                continue;
            }
            const std::string error = result.get();
            // Stricter than the wait above: a reader that answers after five seconds passes the
            // ten second wait but fails here.
            EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
            EXPECT_NE(error.find(expected_words(k)), std::string::npos) << error;
            fs::remove_all(d);
        }
    }
}

// The limit is inclusive: 100 bytes are read with a limit of 100 and refused with 99, and a
// refused file gives no partial text.
TEST_F(FileReadTest, TheHelperReadsUpToItsLimitAndSaysWhy) {
    const fs::path f = dir_ / "f.txt";
    std::ofstream(f, std::ios::binary) << std::string(100, 'x');
    struct Case {
        size_t limit;
        ReadStatus status;
    } cases[] = {{100, ReadStatus::ok}, {1000, ReadStatus::ok}, {99, ReadStatus::too_large}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.limit);
        FileRead r = read_file(f, c.limit);
        EXPECT_EQ(r.status, c.status) << r.message;
        if (c.status == ReadStatus::ok) EXPECT_EQ(r.text, std::string(100, 'x'));
        else EXPECT_TRUE(r.text.empty());
    }
    EXPECT_EQ(read_file(dir_ / "none", 10).status, ReadStatus::missing);
    // A missing parent folder counts as a missing file, not as a failure to read.
    EXPECT_EQ(read_file(dir_ / "none" / "deeper", 10).status, ReadStatus::missing);
    std::ofstream(dir_ / "empty", std::ios::binary).flush();
    FileRead empty = read_file(dir_ / "empty", 10);
    // An empty file is a successful read, so callers must look at the status and not at whether
    // there is text.
    EXPECT_TRUE(empty);
    EXPECT_TRUE(empty.text.empty());
    // A link is followed to what it names.
    fs::create_symlink(f, dir_ / "link");
    EXPECT_EQ(read_file(dir_ / "link", 1000).text.size(), 100u);
    // Reading this device would end at once with no data, so the refusal has to come from the kind
    // of file, not from its size or a timeout.
    EXPECT_EQ(read_file("/dev/null", 10).status, ReadStatus::not_regular);
    EXPECT_EQ(read_file("/dev/null", 10).message, "is a device, not a file");
    // Root may read a file whatever its mode bits say, so the denied case can only be tested as
    // another user.
    if (::geteuid() != 0) {
        ::chmod(f.c_str(), 0);
        FileRead denied = read_file(f, 1000);
        EXPECT_EQ(denied.status, ReadStatus::failed);
        EXPECT_NE(denied.message.find("Permission denied"), std::string::npos) << denied.message;
    }
}

// The data folder's rig.yaml as a pipe: the program starts on the shipped rig, says why.
TEST_F(FileReadTest, ThePlayersRigAsAPipeDoesNotHoldUpTheStart) {
    make(dir_ / "data" / "rig.yaml", Kind::fifo);
    const std::string content = std::string(std::getenv("RB_SOURCE_DIR") ? std::getenv("RB_SOURCE_DIR") : ".") + "/content";
    // Runs on its own thread for the same reason as the readers above: a blocked load must become
    // a failure, not a hung test run.
    auto started = std::async(std::launch::async, [&] {
        TouchInput::reset();
        return TouchInput::load_rig(content + "/rig.yaml", (dir_ / "data" / "rig.yaml").string());
    });
    if (started.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        const int w = ::open((dir_ / "data" / "rig.yaml").c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        // Opening and closing the write end lets the blocked reader see the end of the pipe, so
        // the wait below can return.
        if (w >= 0) ::close(w);
        started.wait();
        FAIL() << "loading the rig blocked on the pipe";
    }
    // The returned value is not used; get() passes on an exception from the loading thread. The
    // result is judged by the rig's contents and the log.
    started.get();
    EXPECT_TRUE(TouchInput::rig_has("Horizontal")) << log_text();
    EXPECT_NE(log_text().find("named pipe"), std::string::npos) << log_text();
    TouchInput::reset();
}

}  // namespace
}  // namespace rb::test
