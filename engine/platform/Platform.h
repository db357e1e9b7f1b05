// Platform services: quit, open an address in the system browser, which platform this is,
// the device's local time, and the build settings. One current instance per run; headless
// it records what was asked so scenarios can check it.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/scene/BuildSettings.h"

namespace rb {

struct LocalTime {
    int hours = 0, minutes = 0, seconds = 0;
};

class Platform {
public:
    // Asks the program to quit at the end of the frame (Engine::request_quit).
    static void quit();
    static bool quit_requested();
    // The desktop form (a window without the on-screen controls) asks before it quits on the
    // back key, where the phone form and headless runs quit at once. Off until the desktop
    // program turns it on; scenarios turn it on with `form desktop`.
    static void set_asks_before_quit(bool on);
    static bool asks_before_quit();

    // Hands an http or https address to the system browser as one argument, no shell.
    // Anything else is refused with a warning. Returns whether it was handed over.
    static bool open_url(std::string_view url);
    static const std::vector<std::string>& opened_urls();  // every address handed over

    // "Linux" on the desktop; tests and the `platform` setting may act as "IPhonePlayer"
    // or "Android" (the names the game compares against).
    static const std::string& current();
    static void set_current(std::string name);
    static bool is_ios() { return current() == "IPhonePlayer"; }

    // The device's local time; tests can pin it.
    static LocalTime local_time();
    static void set_local_time_override(const LocalTime* t);  // null: the real clock

    // content/settings.yaml, set by the program at start.
    static const BuildSettings& settings();
    static void set_settings(BuildSettings s);
    static std::string setting(std::string_view key, std::string_view def = {});

    // The desktop program replaces the opener (default: posix_spawnp of xdg-open, not waited
    // for; an empty function restores it). The opener gets only addresses that were accepted.
    static void set_url_opener(std::function<bool(const std::string&)> opener);
    // Headless runs record addresses and open nothing. On until the program installs the
    // platform services for a windowed run, so tests never start a browser.
    static void set_headless(bool on);
    static void reset();  // tests: everything as at start (headless, "Linux", no settings)
};

}  // namespace rb
