#include "engine/core/Engine.h"
#include "kits/ads/TestProvider.h"
#include "kits/registry/KitComponents.h"
#include "kits/touch/Journal.h"

namespace rb {

// Test providers only. The desktop program calls TestAds::set_interactive(true) once it
// draws the test ads itself.
// A replay answers the test ads' overlay as the recorded player did.
void install_ads_kit(const KitSetup& /*setup*/) {
    Engine::get().add_system(&ads::ads_system());
    Journal::set_applier(JournalEvent::ad_finish, [](const JournalEvent& e) { TestAds::finish_showing(e.flags != 0); });
    Journal::set_applier(JournalEvent::ad_click, [](const JournalEvent&) { TestAds::click_showing(); });
}

}  // namespace rb
