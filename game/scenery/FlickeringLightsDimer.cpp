/*
 * Scales a light's starting intensity and colour by a wave computed from game time. awake() finds
 * the light, start() records its values, and each drive() multiplies those records by EvalWave().
 * Because the records stay fixed, the factor does not compound from frame to frame.
 */
#include "game/scenery/FlickeringLightsDimer.h"

#include <cmath>

#include "engine/core/Engine.h"

namespace game {

void FlickeringLightsDimer::awake() {
    rb::Light* l = get_component<rb::Light>();
    if (!l) throw rb::ContentError(game_object().path() + " has no Light to dim");
    light_ = rb::CompRef<rb::Light>(l);
}

void FlickeringLightsDimer::start() {
    originalColor = light_->color;
    originalIntensity = light_->intensity;
}

float FlickeringLightsDimer::EvalWave() const {
    // Kept in double until the whole cycles are removed, so a long running time does not cost the
    // fraction its precision.
    double x = (rb::Time::time() + static_cast<double>(phase)) * static_cast<double>(frequency);
    x -= std::floor(x);
    // Just below 1 the fraction rounds up to 1.0f, which is 0 again on the wave's circle.
    auto xf = static_cast<float>(x);
    if (xf >= 1.0f) xf = 0.0f;
    float y = 1;
    switch (waveFunction) {
        case enWaveFunctions::sinus: y = std::sin(2 * rb::k_pi * xf); break;
        // Climbs from -1 at 0 to 1 at 0.5 and falls back, crossing 0 at 0.25 and 0.75.
        case enWaveFunctions::triangle: y = xf < 0.5f ? 4 * xf - 1 : 3 - 4 * xf; break;
        case enWaveFunctions::square: y = xf < 0.5f ? 1.0f : -1.0f; break;
        // The two saws span 0 to 1, while the other shapes swing between -1 and 1 before amplitude
        // and offset apply.
        case enWaveFunctions::sawtooth: y = xf; break;
        case enWaveFunctions::inverted_saw: y = 1 - xf; break;
        case enWaveFunctions::noise: y = 1 - 2 * rb::Random::value(); break;
    }
    return y * amplitude + offset;
}

void FlickeringLightsDimer::drive(rb::Light& light) {
    // A separate evaluation from the colour's, so with noise the intensity and the colour get
    // different factors.
    if (affectsIntensity) light.intensity = originalIntensity * EvalWave();
    // The single-channel cases write back the other channels as the light has them now, not as
    // recorded at the start.
    const rb::Color c = light.color;
    switch (colorChannel) {
        case enColorchannels::all: {
            // One value for all four channels keeps their proportions, even with noise.
            const float w = EvalWave();
            light.color = {originalColor.r * w, originalColor.g * w, originalColor.b * w, originalColor.a * w};
            break;
        }
        case enColorchannels::red: light.color = {originalColor.r * EvalWave(), c.g, c.b, c.a}; break;
        case enColorchannels::green: light.color = {c.r, originalColor.g * EvalWave(), c.b, c.a}; break;
        // Blue shares the default, so an unlisted channel value also drives blue.
        case enColorchannels::blue:
        default: light.color = {c.r, c.g, originalColor.b * EvalWave(), c.a}; break;
    }
}

void FlickeringLightsDimer::describe(rb::ClassBuilder<FlickeringLightsDimer>& c) {
    using Ch = enColorchannels;
    using Wf = enWaveFunctions;
    c.enum_field("colorChannel", &FlickeringLightsDimer::colorChannel,
                 {{"all", Ch::all}, {"red", Ch::red}, {"blue", Ch::blue}, {"green", Ch::green}})
        .enum_field("waveFunction", &FlickeringLightsDimer::waveFunction,
                    {{"sinus", Wf::sinus},
                     {"triangle", Wf::triangle},
                     {"square", Wf::square},
                     {"sawtooth", Wf::sawtooth},
                     {"inverted_saw", Wf::inverted_saw},
                     {"noise", Wf::noise}})
        .field("offset", &FlickeringLightsDimer::offset)
        .field("amplitude", &FlickeringLightsDimer::amplitude)
        .field("phase", &FlickeringLightsDimer::phase)
        .field("frequency", &FlickeringLightsDimer::frequency)
        .field("affectsIntensity", &FlickeringLightsDimer::affectsIntensity)
        .field("originalColor", &FlickeringLightsDimer::originalColor)
        .field("originalIntensity", &FlickeringLightsDimer::originalIntensity);
}

}  // namespace game
