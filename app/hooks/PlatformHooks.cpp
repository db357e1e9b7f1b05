// expect url "ADDRESS": that address was handed to the system browser since the previous
// expect url (or the start). expect quit / no-quit: the program was (not) asked to quit.
// form desktop|touch: play as the desktop program does (it asks before quitting on the back
// key) or as the phone does (the default of headless runs).
#include <memory>

#include "app/ScenarioHooks.h"
#include "engine/platform/Platform.h"

namespace rb {

void add_platform_hooks(ScenarioHost& host) {
    host.commands.push_back([](const ScenarioLine& l, std::string& failure) {
        if (l.words[0] != "form") return false;
        if (l.words.size() != 2 || (l.words[1] != "desktop" && l.words[1] != "touch"))
            failure = "expected \"form desktop\" or \"form touch\"";
        else
            Platform::set_asks_before_quit(l.words[1] == "desktop");
        return true;
    });
    host.command_names.push_back("form");
    // Where the previous expect url matched, so one opening satisfies one expectation.
    auto cursor = std::make_shared<size_t>(Platform::opened_urls().size());
    host.expects.push_back([cursor](const ScenarioLine& l, std::string& failure) {
        const std::string& kind = l.words[1];
        if (kind == "quit" || kind == "no-quit") {
            const bool want = kind == "quit";
            if (l.words.size() != 2) failure = "expected nothing after \"expect " + kind + "\", got " + l.words[2];
            else if (Platform::quit_requested() != want)
                failure = want ? "expected quit, got no quit request" : "expected no quit request, got one";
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
    host.expect_names.push_back("no-quit");
}

}  // namespace rb
