// Drives the light on its own object with a periodic wave: its intensity and one colour
// channel (or all four) become their values before the first frame times the wave.
#pragma once

#include <cstdint>

#include "game/scenery/LightDriver.h"

namespace game {

class FlickeringLightsDimer : public LightDriver {
public:
    enum class enColorchannels : int32_t { all = 0, red = 1, blue = 2, green = 3 };
    enum class enWaveFunctions : int32_t {
        sinus = 0,
        triangle = 1,
        square = 2,
        sawtooth = 3,
        inverted_saw = 4,
        noise = 5
    };

    enColorchannels colorChannel = enColorchannels::all;
    enWaveFunctions waveFunction = enWaveFunctions::sinus;
    float offset = 0;
    float amplitude = 1;
    float phase = 0;
    float frequency = 0.5f;
    bool affectsIntensity = true;
    rb::Color originalColor;
    float originalIntensity = 1;

    // The wave now; `noise` draws afresh on every call.
    float EvalWave() const;

    void awake() override;
    void start() override;
    static void describe(rb::ClassBuilder<FlickeringLightsDimer>& c);

protected:
    rb::Light& driven() const override { return light_.checked(); }
    void drive(rb::Light& light) override;

private:
    rb::CompRef<rb::Light> light_;
};

}  // namespace game
