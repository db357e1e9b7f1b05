/*
 * Plays a text script against the running engine and prints each failure with its line number. The
 * text is first split into lines of words, then run() checks them against the command tables and
 * the host's names, and nothing starts if a line is wrong. After that execute() carries out the
 * lines in order and hands expectations to expect(); both report through pass() and fail(). Frames
 * advance through scenario_frame(), which finds the playing host in g_playing. Targets are looked
 * up when their line runs, so a script may name objects that appear later. The exit status is 0
 * without failures, 1 with some, 2 for a malformed script.
 */
#include "app/Scenario.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <set>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Reflect.h"
#include "engine/prefs/Prefs.h"
#include "engine/ui/Widgets.h"

namespace rb {

namespace {

// The whole word must be a number that fits an int: "-3" passes, while "", "12x", "+5" and
// "99999999999" do not. After "12x" out already holds 12, so a caller must look at the result
// before using it.
bool to_int(const std::string& s, int& out) {
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size();
}

bool to_double(const std::string& s, double& out) {
    // strtod reads nothing from an empty word and leaves end at its start, which is also its end,
    // so the test below would take it for 0.
    if (s.empty()) return false;
    char* end = nullptr;
    out = std::strtod(s.c_str(), &end);
    // Besides trailing characters this refuses "inf", "nan" and numbers too large for a double,
    // such as 1e999.
    return end == s.c_str() + s.size() && std::isfinite(out);
}

bool to_bool(const std::string& s, bool& out) {
    if (s == "true") out = true;
    else if (s == "false") out = false;
    else return false;
    return true;
}

// In k_expects the count starts after the kind: "expect active /Menu true" has 2 words there,
// though the same line counts as 3 for the expect command.
struct Arity {
    const char* name;
    size_t min, max;  // words after the command
};

// The runner's own commands; kits add theirs through the host.
const Arity k_commands[] = {
    {"start", 0, 0},      {"load", 1, 1},   {"frames", 1, 1},    {"seconds", 1, 1},
    {"wait-scene", 1, 2}, {"click", 1, 1},  {"call", 1, 2},      {"set-pref", 2, 2},
    {"clear-prefs", 0, 0}, {"expect", 1, 3}, {"screenshot", 1, 1},
};

// Null outside a run. run() sets it and puts the former value back.
ScenarioHost* g_playing = nullptr;  // the host of the scenario being played

// min and max are equal in each entry, so run() names only min in its message. A kind added with a
// real range needs that message changed.
const Arity k_expects[] = {
    {"active", 2, 2}, {"interactable", 2, 2}, {"text", 2, 2},       {"pref", 2, 2}, {"no-pref", 1, 1},
    {"field", 2, 2},  {"scene", 1, 1},        {"time-scale", 1, 1}, {"log", 1, 1},  {"no-log", 1, 1},
};

}  // namespace

// Blank lines and lines with only a comment are dropped but still counted, so the numbers in
// messages match the file. quoted runs parallel to words, because some commands read 5 and "5"
// differently.
ScenarioParse parse_scenario(const std::string& text, const std::string& file) {
    ScenarioParse out;
    int line_no = 0;
    size_t pos = 0;
    while (pos <= text.size()) {
        size_t end = text.find('\n', pos);
        // A last line without a newline ends at the text's end, and pos then lands one past it,
        // which ends the loop. In "a\nb" the second line ends at 3 and pos becomes 4, beyond the
        // size of 3.
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(pos, end - pos);
        pos = end + 1;
        ++line_no;
        // Files with Windows line ends read the same; otherwise the last unquoted word would carry
        // the carriage return.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        ScenarioLine l;
        l.line = line_no;
        size_t i = 0;
        bool bad = false;
        while (i < line.size()) {
            char c = line[i];
            if (c == ' ' || c == '\t') {
                ++i;
                continue;
            }
            // Reached only where a word could begin, so a # inside an unquoted word belongs to it:
            // "a#b" is one word, "a #b" is the word a and a comment.
            if (c == '#') break;
            if (c == '"') {
                std::string w;
                ++i;
                bool closed = false;
                while (i < line.size()) {
                    // Backslash and n make a newline; any other character after a backslash stands
                    // for itself, which is how a quote or a backslash gets into a quoted word. A
                    // backslash that ends the line has nothing to escape and is taken as it is.
                    if (line[i] == '\\' && i + 1 < line.size()) {
                        char n = line[i + 1];
                        w += n == 'n' ? '\n' : n;
                        i += 2;
                        continue;
                    }
                    if (line[i] == '"') {
                        closed = true;
                        ++i;
                        break;
                    }
                    w += line[i++];
                }
                if (!closed) {
                    // Only this line is given up. Parsing goes on, so the later mistakes are
                    // reported in the same run.
                    out.errors.push_back(file + ":" + std::to_string(line_no) + ": unclosed quote");
                    bad = true;
                    break;
                }
                // An empty pair of quotes arrives here too and counts as a word, so a script can
                // set or expect an empty text.
                l.words.push_back(w);
                l.quoted.push_back(true);
                continue;
            }
            size_t s = i;
            while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
            l.words.push_back(line.substr(s, i - s));
            l.quoted.push_back(false);
        }
        if (bad || l.words.empty()) {
            if (pos > text.size()) break;
            continue;
        }
        out.lines.push_back(std::move(l));
        if (pos > text.size()) break;
    }
    return out;
}

ScenarioRunner::ScenarioRunner(ScenarioHost& host, std::string file) : host_(host), file_(std::move(file)) {}

// Records the failure and returns; the run goes on with the next line, so one run can report
// several failures.
void ScenarioRunner::fail(const ScenarioLine& l, const std::string& msg) {
    ++failed_;
    std::printf("%s:%d: %s\n", file_.c_str(), l.line, msg.c_str());
    std::fflush(stdout);
}

// The host's frame function replaces the engine step, it does not add to it, so stepping the
// engine is then up to that function. Without one, time moves by the fixed headless frame whatever
// the clock says.
void scenario_frame() {
    if (g_playing && g_playing->frame)
        g_playing->frame();
    else
        Engine::get().step(k_headless_frame);
}

// The quit signal is tested before each frame, so a long wait ends early when the process is told
// to stop.
void ScenarioRunner::frames(int n) {
    for (int i = 0; i < n && !Engine::quit_signal(); ++i) scenario_frame();
}

int ScenarioRunner::run(const std::string& text) {
    ScenarioParse p = parse_scenario(text, file_);
    // Check every line before anything runs.
    for (const ScenarioLine& l : p.lines) {
        const std::string& cmd = l.words[0];
        size_t args = l.words.size() - 1;
        auto where = file_ + ":" + std::to_string(l.line) + ": ";
        const Arity* a = nullptr;
        for (auto& c : k_commands)
            if (cmd == c.name) a = &c;
        if (!a) {
            // A host's command is checked by name only; its arguments are left to its handler,
            // which sees them when the line runs.
            if (std::find(host_.command_names.begin(), host_.command_names.end(), cmd) == host_.command_names.end())
                p.errors.push_back(where + "unknown command \"" + cmd + "\"");
            continue;
        }
        if (args < a->min || args > a->max) {
            p.errors.push_back(where + "\"" + cmd + "\" takes " + std::to_string(a->min) +
                               (a->max != a->min ? " to " + std::to_string(a->max) : "") + " argument(s)");
            continue;
        }
        int n;
        double d;
        // execute() converts these words again without looking at the result, so whatever passes
        // here must convert there.
        if ((cmd == "frames" && (!to_int(l.words[1], n) || n < 0)) ||
            (cmd == "seconds" && (!to_double(l.words[1], d) || d < 0)) ||
            (cmd == "wait-scene" && args == 2 && (!to_int(l.words[2], n) || n < 0)))
            p.errors.push_back(where + "expected a non-negative number");
        if (cmd == "call" && l.words[1].find('.') == std::string::npos)
            p.errors.push_back(where + "call takes Class.operation [ARG]");
        if (cmd == "expect") {
            const std::string& kind = l.words[1];
            const Arity* e = nullptr;
            for (auto& c : k_expects)
                if (kind == c.name) e = &c;
            if (!e) {
                if (std::find(host_.expect_names.begin(), host_.expect_names.end(), kind) == host_.expect_names.end())
                    p.errors.push_back(where + "unknown expectation \"" + kind + "\"");
                continue;
            }
            // args also counts the kind, hence the minus one: "expect active /Menu true" has args
            // 3 and is compared as 2.
            if (args - 1 < e->min || args - 1 > e->max)
                p.errors.push_back(where + "\"expect " + kind + "\" takes " + std::to_string(e->min) + " argument(s)");
            bool b;
            if ((kind == "active" || kind == "interactable") && args == 3 && !to_bool(l.words[3], b))
                p.errors.push_back(where + "expected true or false");
            if (kind == "time-scale" && !to_double(l.words[2], d)) p.errors.push_back(where + "expected a number");
        }
    }
    if (!p.errors.empty()) {
        for (auto& e : p.errors) std::printf("%s\n", e.c_str());
        std::printf("0 passed, %zu failed\n", p.errors.size());
        return 2;
    }
    // Lines logged before the run must not satisfy its first log expectation.
    log_cursor_ = Log::lines().size();
    // A run started inside another one hands the frames back to the outer host when it ends.
    ScenarioHost* outer = g_playing;
    g_playing = &host_;
    for (const ScenarioLine& l : p.lines) {
        // Stopped from outside: what has not run has not passed.
        if (Engine::quit_signal()) {
            // One failure stands for all the lines left, and is enough to turn the exit status to
            // 1.
            fail(l, std::string("stopped by SIG") + sigabbrev_np(Engine::quit_signal()) + " before this line");
            break;
        }
        execute(l);
    }
    g_playing = outer;
    std::printf("%d passed, %d failed\n", passed_, failed_);
    std::fflush(stdout);
    return failed_ == 0 ? 0 : 1;
}

GameObject* ScenarioRunner::target(const std::string& t, std::string& why) const { return scenario_target(t, why); }

// Finds the object a script means by /Path, @Name, @Name/k, Class.field or Class.field[k]; the
// first character decides between the forms. On null, why holds the end of a sentence such as
// "expected a button at X, got ..."; on success it is not touched.
GameObject* scenario_target(const std::string& t, std::string& why) {
    Scene* s = Engine::get().scene();
    if (!s) {
        why = "no scene";
        return nullptr;
    }
    if (t.empty()) {
        why = "empty target";
        return nullptr;
    }
    if (t[0] == '/') {
        GameObject* o = s->find_path(t);
        if (!o) why = "no object at " + t;
        return o;
    }
    if (t[0] == '@') {
        std::string name = t.substr(1);
        int child = -1;
        // What follows the last slash is always a child number, counted from 0: "@List/2" is the
        // third child of List, and "@List/Row" is refused.
        if (size_t slash = name.rfind('/'); slash != std::string::npos) {
            if (!to_int(name.substr(slash + 1), child) || child < 0) {
                why = "bad child number in " + t;
                return nullptr;
            }
            name = name.substr(0, slash);
        }
        GameObject* o = s->find(name);
        if (!o) {
            why = "no active object named " + name;
            return nullptr;
        }
        if (child >= 0) {
            if (static_cast<size_t>(child) >= o->child_count()) {
                why = name + " has " + std::to_string(o->child_count()) + " children";
                return nullptr;
            }
            return &o->child(child);
        }
        return o;
    }
    // Class.field or Class.field[k]
    size_t dot = t.find('.');
    if (dot == std::string::npos) {
        why = "a target is Class.field, /Path or @Name";
        return nullptr;
    }
    std::string cls = t.substr(0, dot), field = t.substr(dot + 1);
    int index = -1;
    if (size_t br = field.find('['); br != std::string::npos) {
        // For "slots[12]" the bracket is at 5 and the size is 9, so the 9 - 5 - 2 = 2 characters
        // from 6 on give "12". The closing bracket is tested first: for "slots[" that length would
        // wrap below zero.
        if (field.back() != ']' || !to_int(field.substr(br + 1, field.size() - br - 2), index) || index < 0) {
            why = "bad index in " + t;
            return nullptr;
        }
        field = field.substr(0, br);
    }
    Component* c = s->find_component(cls);
    if (!c) {
        why = "no " + cls + " in scene " + s->name();
        return nullptr;
    }
    const FieldInfo* f = c->class_info().find_field(field);
    // An event field is refused as if it did not exist.
    if (!f || f->kind == FieldKind::event) {
        why = cls + " has no field " + field;
        return nullptr;
    }
    Value v = f->get(*c);
    if (index >= 0) {
        // An index on a field that is not a list ends here as well, with the same message.
        if (!v.is<ValueList>() || static_cast<size_t>(index) >= v.as<ValueList>().size()) {
            why = t + " is out of range";
            return nullptr;
        }
        Value element = v.as<ValueList>()[index];  // copy first: v owns the list
        v = std::move(element);
    }
    GameObject* o = nullptr;
    // A reference is held as an id and resolved now; a component stands for the object it sits on.
    // An id that resolves to nothing, or a value that is no reference, such as a number or a list
    // without an index, leaves o null and is reported as empty.
    if (v.is<ObjectValue>()) o = resolve_object(v.as<ObjectValue>().id);
    if (v.is<ComponentValue>())
        if (Component* rc = resolve_component(v.as<ComponentValue>().id)) o = &rc->game_object();
    if (!o) why = t + " is empty";
    return o;
}

// Carries out one line that run() has checked. Only wait-scene and expect call pass(); the other
// steps show up in the totals only when they fail.
void ScenarioRunner::execute(const ScenarioLine& l) {
    const std::string& cmd = l.words[0];
    Engine& eng = Engine::get();
    if (cmd == "start") {
        if (!host_.start()) fail(l, "expected the first scene to load, got an error");
    } else if (cmd == "load") {
        if (!host_.load(l.words[1])) fail(l, "expected scene " + l.words[1] + " to load, got an error");
    } else if (cmd == "frames") {
        int n = 0;
        to_int(l.words[1], n);
        frames(n);
    } else if (cmd == "seconds") {
        double s = 0;
        to_double(l.words[1], s);
        // Rounded, not cut: a division that comes out as 29.9999 must give 30 frames, not 29.
        frames(static_cast<int>(std::lround(s / k_headless_frame)));
    } else if (cmd == "wait-scene") {
        int limit = 600;
        if (l.words.size() > 2) to_int(l.words[2], limit);
        const std::string& want = l.words[1];
        int n = 0;
        // The scene is tested before each frame, so one that is already there costs none. The test
        // after the loop catches a scene that arrives in the very last frame, and makes a limit of
        // 0 a plain check.
        for (; n < limit && !Engine::quit_signal(); ++n) {
            if (eng.scene() && eng.scene()->name() == want) break;
            scenario_frame();
        }
        if (eng.scene() && eng.scene()->name() == want)
            pass();
        else
            fail(l, "expected scene " + want + " within " + std::to_string(limit) + " frames, got " +
                        (eng.scene() ? eng.scene()->name() : std::string("none")));
    } else if (cmd == "click") {
        std::string why;
        GameObject* o = target(l.words[1], why);
        if (!o) return fail(l, "expected a button at " + l.words[1] + ", got " + why);
        auto* b = o->get_component<Button>();
        if (!b) return fail(l, "expected a button at " + l.words[1] + ", got an object without one");
        // A script may press only an active, interactable button; anything else fails the line and
        // click() is not called.
        if (!o->active_in_hierarchy()) return fail(l, "expected " + l.words[1] + " to be active, got inactive");
        if (!b->interactable) return fail(l, "expected " + l.words[1] + " to be interactable, got not interactable");
        b->click();
    } else if (cmd == "call") {
        const std::string& call_name = l.words[1];
        // The dot is there: run() refuses a call without one.
        size_t dot = call_name.find('.');
        std::string cls = call_name.substr(0, dot), op = call_name.substr(dot + 1);
        Scene* s = eng.scene();
        Component* c = s ? s->find_component(cls) : nullptr;
        if (!c) return fail(l, "expected a " + cls + " in the scene, got none");
        const OpInfo* info = c->class_info().find_op(op);
        if (!info) return fail(l, "expected " + cls + " to have operation " + op + ", got none");
        Value arg;
        if (l.words.size() > 2) {
            const std::string& a = l.words[2];
            int i;
            double d;
            bool b;
            // The operation's declared type decides how the word is read: 5 becomes an integer, a
            // float or the text "5". A word that does not fit fails the line before the operation
            // runs. Without a word, arg stays an empty Value.
            switch (info->arg) {
                case ArgKind::integer:
                    if (!to_int(a, i)) return fail(l, "expected an integer argument, got " + a);
                    arg = static_cast<int32_t>(i);
                    break;
                case ArgKind::real:
                    if (!to_double(a, d)) return fail(l, "expected a number argument, got " + a);
                    arg = static_cast<float>(d);
                    break;
                case ArgKind::boolean:
                    if (!to_bool(a, b)) return fail(l, "expected true or false, got " + a);
                    arg = b;
                    break;
                case ArgKind::text: arg = a; break;
                case ArgKind::none: return fail(l, "expected no argument for " + call_name + ", got " + a);
            }
        }
        Scene::guarded(c, op.c_str(), [&] { invoke_operation(*c, op, arg); });
    } else if (cmd == "set-pref") {
        int v;
        // Quotes choose the stored type: set-pref lives 3 stores an integer, set-pref lives "3"
        // stores text. An unquoted word that is no whole number, such as 3.5, is stored as text
        // too.
        if (!l.quoted[2] && to_int(l.words[2], v))
            Prefs::SetInt(l.words[1], v);
        else
            Prefs::SetString(l.words[1], l.words[2]);
    } else if (cmd == "clear-prefs") {
        host_.clear_prefs();
    } else if (cmd == "screenshot") {
        // Not a failure, so the same scenario can run with and without a window.
        if (!host_.screenshot) {
            log_info("screenshot " + l.words[1] + " skipped: there is no window");
            return;
        }
        std::string failure = host_.screenshot(l.words[1]);
        if (!failure.empty()) fail(l, failure);
    } else if (cmd == "expect") {
        expect(l);
    } else {
        std::string failure;
        // Each handler is offered the line in turn; the first to return true has taken it, and
        // leaves failure empty if the step worked. A name listed by the host that no handler takes
        // fails below.
        for (auto& h : host_.commands)
            if (h(l, failure)) {
                if (!failure.empty()) fail(l, failure);
                return;
            }
        fail(l, "expected a known command, got " + cmd);
    }
}

// Each path ends in one pass() or one fail(), so an expectation counts once in the totals.
void ScenarioRunner::expect(const ScenarioLine& l) {
    const std::string& kind = l.words[1];
    Engine& eng = Engine::get();
    auto check = [&](bool ok, const std::string& want, const std::string& got) {
        if (ok)
            pass();
        else
            fail(l, "expected " + want + ", got " + got);
    };
    if (kind == "active" || kind == "interactable") {
        bool want = l.words[3] == "true";
        std::string why;
        GameObject* o = target(l.words[2], why);
        if (!o) return fail(l, "expected " + l.words[2] + " to exist, got " + why);
        if (kind == "active") {
            bool got = o->active_in_hierarchy();
            return check(got == want, l.words[2] + (want ? " active" : " inactive"), got ? "active" : "inactive");
        }
        // Reads the component's own flag, not whether the object is active; click asks for both.
        // An object with several of these components is judged by the first in this order.
        bool got = false;
        if (auto* b = o->get_component<Button>()) got = b->interactable;
        else if (auto* s = o->get_component<Slider>()) got = s->interactable;
        else if (auto* f = o->get_component<InputField>()) got = f->interactable;
        else return fail(l, "expected " + l.words[2] + " to be a button, got an object without one");
        return check(got == want, l.words[2] + (want ? " interactable" : " not interactable"),
                     got ? "interactable" : "not interactable");
    }
    if (kind == "text") {
        std::string why;
        GameObject* o = target(l.words[2], why);
        if (!o) return fail(l, "expected " + l.words[2] + " to exist, got " + why);
        std::string got;
        if (auto* t = o->get_component<Text>()) got = t->text;
        else if (auto* t3 = o->get_component<Text3D>()) got = t3->text;
        else if (auto* f = o->get_component<InputField>()) got = f->text;
        else return fail(l, "expected " + l.words[2] + " to have a text, got an object without one");
        return check(got == l.words[3], "\"" + l.words[3] + "\"", "\"" + got + "\"");
    }
    if (kind == "pref") {
        const std::string& key = l.words[2];
        auto& store = Prefs::current();
        if (!store.has_key(key)) return fail(l, "expected pref " + key + " = " + l.words[3] + ", got no such key");
        int want;
        // Quotes choose the type as in set-pref, and the type must match: after set-pref lives
        // "3", expect pref lives 3 fails and reports text.
        if (!l.quoted[3] && to_int(l.words[3], want)) {
            // The key is known to exist, so getting the fallback back means that it does not hold
            // text.
            if (store.get_string(key, "\x01") != "\x01")
                return fail(l, "expected pref " + key + " = " + l.words[3] + ", got text \"" + store.get_string(key) + "\"");
            int32_t got = store.get_int(key);
            return check(got == want, "pref " + key + " = " + l.words[3], std::to_string(got));
        }
        std::string got = store.get_string(key, "\x01");
        if (got == "\x01") return fail(l, "expected pref " + key + " = \"" + l.words[3] + "\", got integer " + std::to_string(store.get_int(key)));
        return check(got == l.words[3], "pref " + key + " = \"" + l.words[3] + "\"", "\"" + got + "\"");
    }
    if (kind == "no-pref") {
        bool has = Prefs::HasKey(l.words[2]);
        return check(!has, "no pref " + l.words[2], "a value");
    }
    if (kind == "field") {
        const std::string& call_name = l.words[2];
        size_t dot = call_name.find('.');
        if (dot == std::string::npos) return fail(l, "expected Class.field, got " + call_name);
        std::string cls = call_name.substr(0, dot), field = call_name.substr(dot + 1);
        Scene* s = eng.scene();
        Component* c = s ? s->find_component(cls) : nullptr;
        if (!c) return fail(l, "expected a " + cls + " in the scene, got none");
        const FieldInfo* f = c->class_info().find_field(field);
        if (!f || f->kind == FieldKind::event) return fail(l, "expected " + cls + " to have field " + field + ", got none");
        Value v = f->get(*c);
        const std::string& want = l.words[3];
        std::string got = to_string(v);
        // Compared as raw text; the to_string() form in got serves only the message.
        if (v.is<std::string>()) return check(v.as<std::string>() == want, "\"" + want + "\"", got);
        if (v.is<float>()) {
            double d;
            if (!to_double(want, d)) return fail(l, "expected a number to compare with, got " + want);
            // The tolerance is absolute up to 1 and relative above: 0.5 may be off by 0.0001, 2000
            // by 0.2. A float seldom holds a written decimal exactly, so plain equality would
            // fail.
            return check(std::fabs(v.as<float>() - d) <= 1e-4 * std::max(1.0, std::fabs(d)), want, got);
        }
        // A script writes an enumeration by name. A value without a name keeps its to_string()
        // form, as do the remaining kinds.
        if (f->kind == FieldKind::enumeration)
            for (auto& [name, val] : f->enum_names)
                if (v.is<int32_t>() && val == v.as<int32_t>()) got = name;
        return check(got == want, want, got);
    }
    if (kind == "scene") {
        // With no scene loaded, "expect scene none" passes.
        std::string got = eng.scene() ? eng.scene()->name() : "none";
        return check(got == l.words[2], "scene " + l.words[2], got);
    }
    if (kind == "time-scale") {
        double want = 0;
        to_double(l.words[2], want);
        float got = Time::time_scale();
        char buf[32];
        std::snprintf(buf, sizeof buf, "%g", static_cast<double>(got));
        // The float scale is compared with a double read from the script; 0.1 differs between the
        // two.
        return check(std::fabs(got - want) < 1e-5, "time scale " + l.words[2], buf);
    }
    if (kind == "log" || kind == "no-log") {
        const auto& lines = Log::lines();
        const std::string& want = l.words[2];
        size_t found = lines.size();
        // The whole line must match, not a part of it. The min keeps the start within the log
        // should it be shorter than the cursor.
        for (size_t i = std::min(log_cursor_, lines.size()); i < lines.size(); ++i)
            if (lines[i].text == want) {
                found = i;
                break;
            }
        if (kind == "log") {
            if (found < lines.size()) {
                // Moving past the match makes log expectations follow the order of the log, and
                // lets one line satisfy only one of them. If A and then B were logged, expecting B
                // and then A fails at A. no-log leaves the cursor alone, so it covers everything
                // since the last match.
                log_cursor_ = found + 1;
                return pass();
            }
            std::string last = lines.empty() || log_cursor_ >= lines.size() ? "nothing new" : "\"" + std::string(lines.back().text) + "\" last";
            return fail(l, "expected log \"" + want + "\", got " + last);
        }
        return check(found == lines.size(), "no log \"" + want + "\"", "it was written");
    }
    std::string failure;
    // As with host commands the first handler to return true decides, but here an empty failure
    // also counts as a pass.
    for (auto& h : host_.expects)
        if (h(l, failure)) {
            if (failure.empty())
                pass();
            else
                fail(l, failure);
            return;
        }
    fail(l, "expected a known expectation, got " + kind);
}

}  // namespace rb
