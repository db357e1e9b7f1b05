#include "engine/ui/Focus.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/core/Scene.h"
#include "engine/ui/Widgets.h"

namespace rb {

namespace {

template <class T>
T* live(const GameObject& o) {
    T* c = o.get_component<T>();
    return c && c->is_active_and_enabled() ? c : nullptr;
}

// The pointer's rules (the desktop's UI layer hit-tests the same way): images and widgets
// take hits; a hit goes to the nearest object at or above it that carries a widget.
// An image no one can see (a fade at rest) lets the pointer through, unless it is a widget's.
bool has_widget(const GameObject& o) { return live<Button>(o) || live<Slider>(o) || live<Toggle>(o) || live<InputField>(o); }

bool takes_hits(const GameObject& o) {
    if (has_widget(o)) return true;
    const Image* img = live<Image>(o);
    return img && img->color.a > 0;
}

bool interactable(const GameObject& o) {
    if (auto* b = live<Button>(o)) return b->interactable;
    if (auto* s = live<Slider>(o)) return s->interactable;
    if (auto* t = live<Toggle>(o)) return t->interactable;
    if (auto* f = live<InputField>(o)) return f->interactable;
    return false;
}

constexpr size_t k_remembered = 32;

struct Placed {
    GameObject* object;
    GameObject* panel;
    CanvasRect rect;
};

struct State {
    std::vector<Placed> hits;        // every object taking hits, in drawing order
    std::vector<Placed> candidates;  // what may take the focus
    std::vector<GameObject*> candidate_objects;
    ObjectRef focused;
    CanvasRect focused_rect;
    std::vector<std::pair<ObjectRef, ObjectRef>> remembered;  // (panel, focus), most recent last
    ObjectRef edit_request;
    bool pointer_in_use = false;
};

State& st() {
    static State s;
    return s;
}

void visit(GameObject& o, const CanvasRect& parent, GameObject* panel, int depth) {
    CanvasRect r = o.rect ? layout_rect(parent, *o.rect) : parent;
    if (depth == 1) panel = &o;
    if (takes_hits(o)) st().hits.push_back({&o, panel, r});
    for (GameObject* c : o.children())
        if (c->active_self()) visit(*c, r, panel, depth + 1);
}

const GameObject* handler_at(Vec2 p) {
    const auto& hits = st().hits;
    for (auto it = hits.rbegin(); it != hits.rend(); ++it) {
        if (!it->rect.contains(p)) continue;
        for (const GameObject* o = it->object; o; o = o->parent())
            if (has_widget(*o)) return o;
        return it->object;
    }
    return nullptr;
}

const Placed* find(const GameObject* o) {
    for (const Placed& c : st().candidates)
        if (c.object == o) return &c;
    return nullptr;
}

// Reading order on the canvas (y grows upwards): higher first, then further left.
bool reads_before(const Placed& a, const Placed& b) {
    Vec2 ca = a.rect.center(), cb = b.rect.center();
    if (std::fabs(ca.y - cb.y) > 1) return ca.y > cb.y;
    return ca.x < cb.x;
}

GameObject* first_of(GameObject* panel) {
    State& s = st();
    for (auto it = s.remembered.rbegin(); it != s.remembered.rend(); ++it)
        if (it->first.get() == panel)
            if (const Placed* c = find(it->second.get())) return c->object;
    const Placed* best = nullptr;
    for (const Placed& c : s.candidates) {
        if (c.panel != panel) continue;
        if (live<FocusFirst>(*c.object)) return c.object;
        if (!best || reads_before(c, *best)) best = &c;
    }
    return best ? best->object : nullptr;
}

void set_focused(GameObject* o) {
    State& s = st();
    s.focused = o;
    const Placed* c = o ? find(o) : nullptr;
    s.focused_rect = c ? c->rect : CanvasRect{};
    if (!c) return;
    // Most recent last; a dialog closing hands the focus back to what had it before.
    std::pair<ObjectRef, ObjectRef> entry{c->panel, o};
    s.remembered.erase(std::remove(s.remembered.begin(), s.remembered.end(), entry), s.remembered.end());
    if (s.remembered.size() >= k_remembered) s.remembered.erase(s.remembered.begin());
    s.remembered.push_back(entry);
}

// How far `to` lies from `from` going in direction (dx, dy); negative: not that way.
float distance_along(const CanvasRect& from, const CanvasRect& to, float dx, float dy) {
    Vec2 a = from.center(), b = to.center();
    float along = (b.x - a.x) * dx + (b.y - a.y) * dy;
    if (along <= 1) return -1;
    // The gap between the two rects across the direction: a widget in line is preferred
    // over a nearer one off to the side.
    float gap = dx != 0 ? std::max({0.0f, to.y0 - from.y1, from.y0 - to.y1}) : std::max({0.0f, to.x0 - from.x1, from.x0 - to.x1});
    float across = dx != 0 ? std::fabs(b.y - a.y) : std::fabs(b.x - a.x);
    return along + 4 * gap + 0.25f * across;
}

}  // namespace

GameObject* UiFocus::refresh(const Scene& scene) {
    State& s = st();
    s.hits.clear();
    s.candidates.clear();
    s.candidate_objects.clear();
    const CanvasRect canvas{0, 0, CanvasFit::k_ref_width, CanvasFit::k_ref_height};
    for (GameObject* root : scene.roots()) {
        if (!root->active_self()) continue;
        // A UI root has a rect or holds panels that do (a bare canvas); the world's roots are
        // not walked.
        bool ui = root->rect.has_value();
        for (const GameObject* c : root->children()) ui = ui || c->rect.has_value();
        if (ui) visit(*root, canvas, root, 0);
    }
    for (const Placed& h : s.hits) {
        if (!has_widget(*h.object) || !interactable(*h.object)) continue;
        if (h.rect.width() <= 0 || h.rect.height() <= 0) continue;
        if (handler_at(h.rect.center()) != h.object) continue;
        s.candidates.push_back(h);
        s.candidate_objects.push_back(h.object);
    }
    for (auto it = s.remembered.begin(); it != s.remembered.end();)
        it = it->first.get() ? std::next(it) : s.remembered.erase(it);
    GameObject* now = s.focused.get();
    if (!find(now)) {
        // The panel on top is the one drawn last.
        now = s.candidates.empty() ? nullptr : first_of(s.candidates.back().panel);
    }
    set_focused(now);
    return now;
}

GameObject* UiFocus::focused() { return st().focused.get(); }

CanvasRect UiFocus::focused_rect() { return st().focused ? st().focused_rect : CanvasRect{}; }

const std::vector<GameObject*>& UiFocus::candidates() { return st().candidate_objects; }

void UiFocus::move(Move m) {
    State& s = st();
    s.pointer_in_use = false;
    const Placed* from = find(s.focused.get());
    if (!from) return;
    if (auto* sl = live<Slider>(*from->object); sl && (m == Move::left || m == Move::right)) {
        float step = (sl->max_value - sl->min_value) / 10;
        sl->set_value(sl->value + (m == Move::right ? step : -step));
        return;
    }
    if (m == Move::next || m == Move::previous) {
        std::vector<const Placed*> order;
        order.reserve(s.candidates.size());
        for (const Placed& c : s.candidates) order.push_back(&c);
        std::stable_sort(order.begin(), order.end(), [](const Placed* a, const Placed* b) { return reads_before(*a, *b); });
        auto at = std::find(order.begin(), order.end(), from) - order.begin();
        auto n = static_cast<std::ptrdiff_t>(order.size());
        set_focused(order[static_cast<size_t>((at + (m == Move::next ? 1 : n - 1)) % n)]->object);
        return;
    }
    float dx = m == Move::right ? 1.0f : m == Move::left ? -1.0f : 0.0f;
    float dy = m == Move::up ? 1.0f : m == Move::down ? -1.0f : 0.0f;
    const Placed* best = nullptr;
    float best_d = 0;
    for (const Placed& c : s.candidates) {
        if (&c == from) continue;
        float d = distance_along(from->rect, c.rect, dx, dy);
        if (d >= 0 && (!best || d < best_d)) {
            best = &c;
            best_d = d;
        }
    }
    if (best) set_focused(best->object);
}

bool UiFocus::activate() {
    State& s = st();
    s.pointer_in_use = false;
    GameObject* o = s.focused.get();
    if (!o || !find(o)) return false;
    if (auto* b = live<Button>(*o)) {
        Scene::guarded(b, "on_click", [&] { b->click(); });
        return true;
    }
    if (auto* t = live<Toggle>(*o)) {
        Scene::guarded(t, "on_value_changed", [&] { t->set_is_on(!t->is_on); });
        return true;
    }
    if (live<InputField>(*o)) {
        s.edit_request = o;
        return true;
    }
    return false;
}

bool UiFocus::focus(GameObject* o) {
    if (!find(o)) return false;
    set_focused(o);
    return true;
}

void UiFocus::clear() {
    st().focused = ObjectRef{};
    st().focused_rect = CanvasRect{};
}

GameObject* UiFocus::take_edit_request() {
    GameObject* o = st().edit_request.get();
    st().edit_request = ObjectRef{};
    return o;
}

void UiFocus::set_pointer_in_use(bool in_use) { st().pointer_in_use = in_use; }

bool UiFocus::shown() { return !st().pointer_in_use && st().focused.get(); }

void UiFocus::reset() { st() = State{}; }

}  // namespace rb
