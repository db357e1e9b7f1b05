// Starts the ad network on creation, for the rewarded-video offers. The offers do not wait
// for it: they ask for their first ad before their first frame either way.
//
// _androidGameId, _iOsGameId and _testMode start as the build settings ads.android_game_id,
// ads.ios_game_id and ads.test_mode (test ads unless the settings say "false"); the scene may
// override any of them, and _enablePerPlacementMode.
#pragma once

#include <string>

#include "engine/core/Reflect.h"
#include "kits/ads/Ads.h"

namespace game {

class kavelsdk : public rb::Component {
public:
    std::string _androidGameId;
    std::string _iOsGameId;
    bool _testMode = true;
    bool _enablePerPlacementMode = true;
    std::string _gameId;

    kavelsdk();
    void awake() override { InitializeAds(); }

    void InitializeAds();

    // The ad network's answers.
    void initialization_complete();
    void initialization_failed(rb::AdError error, const std::string& message);

    static void describe(rb::ClassBuilder<kavelsdk>& c);
};

}  // namespace game
