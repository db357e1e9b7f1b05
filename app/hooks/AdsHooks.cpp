// `ad next complete|skip|fail`: how the test ad providers answer the next request.
// `expect ad-requests "A, B, ..."`: the ad-mediation requests made since the previous
// `expect ad-requests` (or the start) are exactly these, in this order ("" for none).
// `expect ad-network "A, B, ..."`: the same for the ad network ("initialize ID", "load UNIT",
// "show UNIT").
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app/ScenarioHooks.h"
#include "kits/ads/Ads.h"

namespace rb {

namespace {

// "a, b, c" -> {"a", "b", "c"}; "" -> {}.
std::vector<std::string> split_list(const std::string& text) {
    std::vector<std::string> out;
    if (text.find_first_not_of(' ') == std::string::npos) return out;
    for (size_t i = 0;;) {
        size_t comma = text.find(',', i);
        std::string item = text.substr(i, comma == std::string::npos ? std::string::npos : comma - i);
        size_t b = item.find_first_not_of(' ');
        out.push_back(b == std::string::npos ? std::string() : item.substr(b, item.find_last_not_of(' ') - b + 1));
        if (comma == std::string::npos) return out;
        i = comma + 1;
    }
}

std::string join_list(const std::vector<std::string>& items, size_t from) {
    std::string out;
    for (size_t i = from; i < items.size(); ++i) out += (i > from ? ", " : "") + items[i];
    return out;
}

using Requests = const std::vector<std::string>& (*)();

void add_requests_expect(ScenarioHost& host, const char* kind, Requests requests) {
    auto cursor = std::make_shared<size_t>(requests().size());
    host.expect_names.push_back(kind);
    host.expects.push_back([kind, requests, cursor](const ScenarioLine& l, std::string& failure) {
        if (l.words.size() < 2 || l.words[1] != kind) return false;
        if (l.words.size() != 3) {
            failure = std::string("expected expect ") + kind + " \"REQUEST, ...\", got " +
                      std::to_string(l.words.size() - 2) + " argument(s)";
            return true;
        }
        const auto& made = requests();
        size_t from = std::min(*cursor, made.size());
        std::vector<std::string> want = split_list(l.words[2]);
        std::vector<std::string> got(made.begin() + static_cast<std::ptrdiff_t>(from), made.end());
        *cursor = made.size();
        if (got != want)
            failure = "expected " + std::string(kind) + " \"" + l.words[2] + "\", got \"" + join_list(made, from) + "\"";
        return true;
    });
}

}  // namespace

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
    add_requests_expect(host, "ad-requests", &AdMediation::requests);
    add_requests_expect(host, "ad-network", &AdNetwork::requests);
}

}  // namespace rb
