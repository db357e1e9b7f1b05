// expect url "ADDRESS": that address was handed to the system browser since the previous
// expect url (or the start). expect quit: the program was asked to quit.
#include <memory>

#include "app/ScenarioHooks.h"
#include "engine/platform/Platform.h"

namespace rb {

void add_platform_hooks(ScenarioHost& host) {
    // Where the previous expect url matched, so one opening satisfies one expectation.
    auto cursor = std::make_shared<size_t>(Platform::opened_urls().size());
    host.expects.push_back([cursor](const ScenarioLine& l, std::string& failure) {
        const std::string& kind = l.words[1];
        if (kind == "quit") {
            if (l.words.size() != 2) failure = "expected nothing after \"expect quit\", got " + l.words[2];
            else if (!Platform::quit_requested()) failure = "expected quit, got no quit request";
            return true;
        }
        if (kind != "url") return false;
        if (l.words.size() != 3) {
            failure = "expected one address after \"expect url\", got " + std::to_string(l.words.size() - 2);
            return true;
        }
        const auto& urls = Platform::opened_urls();
        const std::string& want = l.words[2];
        for (size_t i = std::min(*cursor, urls.size()); i < urls.size(); ++i)
            if (urls[i] == want) {
                *cursor = i + 1;
                return true;
            }
        failure = "expected url \"" + want + "\", got " +
                  (*cursor >= urls.size() ? std::string("no address opened") : "\"" + urls.back() + "\" last");
        return true;
    });
    host.expect_names.push_back("url");
    host.expect_names.push_back("quit");
}

}  // namespace rb
