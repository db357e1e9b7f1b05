#include "app/ScenarioHooks.h"
#include "kits/ads/Ads.h"

namespace rb {

// `ad next complete|skip|fail`: how the test ad providers answer the next request.
void add_ads_hooks(ScenarioHost& host) {
    host.command_names.push_back("ad");
    host.commands.push_back([](const ScenarioLine& l, std::string& failure) {
        if (l.words[0] != "ad") return false;
        AdAnswer a;
        if (l.words.size() != 3 || l.words[1] != "next" || !parse_ad_answer(l.words[2], a)) {
            std::string got;
            for (size_t i = 1; i < l.words.size(); ++i) got += (i > 1 ? " " : "") + l.words[i];
            failure = "expected ad next complete|skip|fail, got ad " + got;
            return true;
        }
        TestAds::next(a);
        return true;
    });
}

}  // namespace rb
