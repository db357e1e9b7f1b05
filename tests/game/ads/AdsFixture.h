// The real program on the shipped content, headless, with a fresh store (on disk, so saves
// can be read back), fresh kits and fresh process-wide fields for every test. Tests load the
// shipped main menu or build a small scene from YAML text.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/platform/Platform.h"
#include "engine/prefs/Prefs.h"
#include "kits/ads/Ads.h"
#include "tests/common/StoreSnapshot.h"
#include "tests/game/ProgramFixture.h"

namespace game::test {

class AdsTest : public ProgramTest {
protected:
    // Replaces one build setting ("ads.test_mode"); components read them when made.
    static void set_setting(const std::string& key, const std::string& value) {
        rb::BuildSettings s = rb::Platform::settings();
        std::erase_if(s.values, [&](const auto& kv) { return kv.first == key; });
        s.values.emplace_back(key, value);
        rb::Platform::set_settings(std::move(s));
    }

    // Runs frames until every ad request has been answered.
    static void settle(int limit = 60) {
        frames(1);
        for (int i = 0; i < limit && rb::TestAds::pending() > 0; ++i) frames(1);
        ASSERT_EQ(rb::TestAds::pending(), 0u) << "ad requests still unanswered";
    }
    static std::vector<std::string> since(const std::vector<std::string>& all, size_t from) {
        return {all.begin() + static_cast<std::ptrdiff_t>(std::min(from, all.size())), all.end()};
    }
    static size_t count(const std::vector<std::string>& all, const std::string& what) {
        return static_cast<size_t>(std::count(all.begin(), all.end(), what));
    }
    // What a save has put in the file, as a fresh process would read it.
    int32_t saved_int(const std::string& key) const {
        rb::test::StoreSnapshot saved(program_->data_dir());
        auto reader = rb::PrefsStore::open(saved.dir());
        return reader->get_int(key, -1);
    }
};

}  // namespace game::test
