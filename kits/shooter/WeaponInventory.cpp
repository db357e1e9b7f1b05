/*
 * Decides which weapon is in hand and moves its model down and up while it changes. When a model
 * is showing, select() and toggle_holster() swap nothing at once: they set state, timer_ and
 * pending_slot_, and update() counts the timer down, hides the old object at the bottom and raises
 * the pending one. start() has to run first, because it records the rest positions that
 * place_model() measures from. The quick throw and the quick knife bypass this switch and keep
 * their own next-allowed times.
 */
#include "kits/shooter/WeaponInventory.h"

#include <algorithm>

#include "engine/core/Engine.h"
#include "kits/shooter/FpsPlayer.h"
#include "kits/shooter/PlayerInput.h"
#include "kits/shooter/Shooter.h"
#include "kits/shooter/Weapon.h"
#include "kits/sound/Sound.h"

namespace rb {

namespace {
// How far a weapon drops out of view while it is lowered.
constexpr float k_lowered_drop = 0.3f;
constexpr float k_quick_throw_interval = 0.8f;
}  // namespace

FpsPlayer* WeaponInventory::player() const {
    for (const GameObject* o = &game_object(); o; o = o->parent())
        if (auto* p = o->get_component<FpsPlayer>()) return p;
    return nullptr;
}

Weapon* WeaponInventory::weapon_in_slot(int slot) const {
    // Both limits are needed: the scene's list may be shorter than k_slots, and entries past slot
    // 9 cannot be reached by number.
    if (slot < 0 || slot >= k_slots || static_cast<size_t>(slot) >= weapons.size()) return nullptr;
    GameObject* o = weapons[static_cast<size_t>(slot)].get();
    return o ? o->get_component<Weapon>() : nullptr;
}

Weapon* WeaponInventory::current_weapon() const { return holstered ? nullptr : weapon_in_slot(current_slot); }

bool WeaponInventory::ready_for(const Weapon& w) const {
    return state == SwitchState::ready && current_weapon() == &w;
}

void WeaponInventory::start() {
    // The game's additions (the starting loadout) come before anything of ours.
    ShooterHooks::run(ShooterHooks::inventory_start, this, "inventory start-up", *this);

    for (int32_t slot : starting_weapons)
        if (Weapon* w = weapon_in_slot(slot)) w->owned = true;
    if (starting_grenades > 0)
        if (Weapon* g = current_grenade()) g->carried += starting_grenades;

    // Taken before place_model() shifts anything, or a lowered position would be recorded as the
    // rest position. Empty entries stay zero so that the indices match those of weapons.
    rest_positions_.assign(weapons.size(), Vec3{});
    for (size_t k = 0; k < weapons.size(); ++k)
        if (GameObject* o = weapons[k].get()) rest_positions_[k] = o->transform().local_position();

    int slot = first_weapon;
    Weapon* w = weapon_in_slot(slot);
    // Slot 0 is taken even when its weapon cannot be selected; `show` below then keeps all models
    // hidden and the state goes straight to ready.
    if (!w || !w->selectable()) slot = 0;
    current_slot = slot;
    holstered = false;
    pending_slot_ = -1;
    Weapon* in_hand = weapon_in_slot(slot);
    bool show = in_hand && in_hand->selectable();
    show_only(show ? slot : -1);
    state = show ? SwitchState::raising : SwitchState::ready;
    timer_ = show ? raise_time : 0;
    place_model(show ? 1.0f : 0.0f);
}

void WeaponInventory::show_only(int slot) {
    for (size_t k = 0; k < weapons.size(); ++k)
        if (GameObject* o = weapons[k].get()) o->set_active(static_cast<int>(k) == slot);
}

// `lowered` runs from 0 (at rest) to 1 (fully down). The position is worked out from the stored
// rest position, so repeated calls do not add up: 0.5 puts the model 0.15 below rest.
void WeaponInventory::place_model(float lowered) {
    if (current_slot < 0 || static_cast<size_t>(current_slot) >= weapons.size()) return;
    GameObject* o = weapons[static_cast<size_t>(current_slot)].get();
    if (!o) return;
    Vec3 rest = static_cast<size_t>(current_slot) < rest_positions_.size() ? rest_positions_[static_cast<size_t>(current_slot)] : Vec3{};
    o->transform().set_local_position(rest - Vec3{0, k_lowered_drop * clampf(lowered, 0, 1), 0});
}

bool WeaponInventory::select(int slot) {
    Weapon* w = weapon_in_slot(slot);
    if (!w || !w->selectable()) return false;
    // This shortcut must not apply while lowering: the weapon in hand is on its way out, and
    // asking for it again has to set pending_slot_ to bring it back.
    if (slot == current_slot && !holstered && state != SwitchState::lowering) return true;
    bool showing = !holstered && current_slot >= 0 && weapon_in_slot(current_slot) &&
                   weapon_in_slot(current_slot)->game_object().active_self();
    holstered = false;
    if (showing && state != SwitchState::lowering) {
        // Lower what is in hand first; the new weapon comes up when that is done.
        pending_slot_ = slot;
        state = SwitchState::lowering;
        timer_ = lower_time;
        return true;
    }
    // A switch or a holstering is already under way, so the timer keeps running and just the
    // target changes. A holstered weapon that is still going down comes back up through here.
    if (state == SwitchState::lowering) {
        pending_slot_ = slot;
        return true;
    }
    current_slot = slot;
    pending_slot_ = -1;
    show_only(slot);
    state = SwitchState::raising;
    timer_ = raise_time;
    place_model(1);
    return true;
}

int WeaponInventory::step_owned(int from, int direction) const {
    for (int i = 1; i <= k_slots; ++i) {
        // The second modulo keeps the result in 0 to 9 when stepping down: from 0 by -1 gives -1,
        // then 9. At i = k_slots the search is back at `from`, so a sole weapon returns its own
        // slot.
        int s = ((from + direction * i) % k_slots + k_slots) % k_slots;
        if (Weapon* w = weapon_in_slot(s); w && w->selectable()) return s;
    }
    return -1;
}

void WeaponInventory::select_next() {
    // Counts from the slot already asked for, so quick presses add up: with 1 in hand and 2
    // pending, the search goes on from 3. A current_slot of -1 counts as 0.
    int base = pending_slot_ >= 0 ? pending_slot_ : std::max(current_slot, 0);
    int s = step_owned(base, +1);
    if (s >= 0 && s != base) select(s);
}

void WeaponInventory::select_previous() {
    int base = pending_slot_ >= 0 ? pending_slot_ : std::max(current_slot, 0);
    int s = step_owned(base, -1);
    if (s >= 0 && s != base) select(s);
}

void WeaponInventory::toggle_holster() {
    if (holstered) {
        select(current_slot);
        return;
    }
    if (!weapon_in_slot(current_slot)) return;
    holstered = true;
    // With no pending slot, the end of the lowering in update() hides all models instead of
    // raising one.
    pending_slot_ = -1;
    state = SwitchState::lowering;
    timer_ = lower_time;
}

Weapon* WeaponInventory::current_grenade() const {
    if (!grenades.empty()) {
        size_t i = static_cast<size_t>(std::clamp<int32_t>(grenade_index, 0, static_cast<int32_t>(grenades.size()) - 1));
        GameObject* o = grenades[i].get();
        return o ? o->get_component<Weapon>() : nullptr;
    }
    // Without a list, the first grenade weapon of the slots.
    for (int s = 0; s < k_slots; ++s)
        if (Weapon* w = weapon_in_slot(s); w && w->kind == WeaponKind::grenade) return w;
    return nullptr;
}

void WeaponInventory::select_next_grenade() {
    int n = static_cast<int>(grenades.size());
    // Starts after the present grenade and comes round to it last; when none is carried, the index
    // stays as it was.
    for (int i = 1; i <= n; ++i) {
        int k = (grenade_index + i) % n;
        GameObject* o = grenades[static_cast<size_t>(k)].get();
        if (Weapon* w = o ? o->get_component<Weapon>() : nullptr; w && w->carried > 0) {
            grenade_index = k;
            return;
        }
    }
}

bool WeaponInventory::throw_grenade() {
    FpsPlayer* p = player();
    Weapon* g = current_grenade();
    if (!p || !g || p->dead || p->restarting || Time::time() < next_quick_throw_) return false;
    if (g->carried <= 0) {
        if (!g->empty_sound.empty()) Sound::play(g->empty_sound);
        next_quick_throw_ = Time::time() + k_quick_throw_interval;
        return false;
    }
    next_quick_throw_ = Time::time() + k_quick_throw_interval;
    return g->throw_grenade(p->eye_position() + p->aim_direction() * 0.5f, p->aim_direction(), p->velocity(),
                            p->game_object().ref(), true);
}

bool WeaponInventory::melee() {
    FpsPlayer* p = player();
    if (!p || p->dead || p->restarting || Time::time() < next_quick_melee_) return false;
    Weapon* knife = nullptr;
    for (int s = 0; s < k_slots && !knife; ++s)
        if (Weapon* w = weapon_in_slot(s); w && w->kind == WeaponKind::melee) knife = w;
    if (!knife) return false;
    next_quick_melee_ = Time::time() + knife->fire_interval;
    DamageInfo base;
    base.attacker = p->game_object().ref();
    base.attacker_position = p->eye_position();
    base.by_player = true;
    return knife->strike(p->eye_position(), p->aim_direction(), base);
}

void WeaponInventory::update() {
    const float dt = Time::delta_time();
    // With no time passing, presses are not read either, so nothing switches or throws during a
    // pause.
    if (!(dt > 0)) return;
    FpsPlayer* p = player();
    // Null for a dead or restarting player, which blocks the input, while a switch already begun
    // still runs to its end below.
    const PlayerInput* in = p && !p->dead && !p->restarting ? p->input() : nullptr;
    if (in) {
        for (int k : {1, 2, 3, 4, 5, 6, 7, 8, 9, 0})
            if (in->select_slot_press(k)) {
                select(k);
                break;
            }
        if (in->selectNextPress || in->mouseWheel > 0 || in->xboxDpadRightPress) select_next();
        if (in->selectPrevPress || in->mouseWheel < 0 || in->xboxDpadLeftPress) select_previous();
        if (in->holsterPress) toggle_holster();
        if (in->selectGrenPress) select_next_grenade();
        if (in->meleePress) melee();
        // Acts on the change from released to held, so a button kept down throws once.
        if (in->grenadeHold && !grenade_was_held_) throw_grenade();
        grenade_was_held_ = in->grenadeHold;
    }

    switch (state) {
        case SwitchState::lowering:
            timer_ -= dt;
            // The share of the way down: with lower_time 0.2 and 0.05 left, 1 - 0.25 = 0.75. A
            // lower_time of zero goes straight to the bottom instead of dividing by it.
            place_model(lower_time > 0 ? 1 - std::max(timer_, 0.0f) / lower_time : 1);
            if (timer_ <= 0) {
                // Puts the old model back at rest while current_slot still names it. place_model()
                // moves just that object, so after the change below the old one would stay
                // dropped.
                place_model(0);
                if (pending_slot_ >= 0) {
                    current_slot = pending_slot_;
                    pending_slot_ = -1;
                    show_only(current_slot);
                    state = SwitchState::raising;
                    timer_ = raise_time;
                    place_model(1);
                } else {
                    show_only(-1);
                    state = SwitchState::ready;
                }
            }
            break;
        case SwitchState::raising:
            timer_ -= dt;
            place_model(raise_time > 0 ? std::max(timer_, 0.0f) / raise_time : 0);
            if (timer_ <= 0) state = SwitchState::ready;
            break;
        case SwitchState::ready: break;
    }

    // The last grenade thrown from the hand: back to a gun.
    if (state == SwitchState::ready)
        if (Weapon* w = current_weapon(); w && w->kind == WeaponKind::grenade && w->carried <= 0) select_previous();
}

}  // namespace rb
