// Fuzz targets: each takes arbitrary bytes and must neither crash nor trip a sanitizer.
// libFuzzer drives them in the fuzz build (scripts/fuzz); ctest replays the corpus and every
// input that once crashed through FuzzReplay.cpp.
#pragma once

#include <cstddef>
#include <cstdint>

namespace rb::fuzz {
int scene_file(const uint8_t* data, size_t size);
int scenario(const uint8_t* data, size_t size);
int recording(const uint8_t* data, size_t size);  // a --replay file
// FuzzPlay.cpp: a scenario played by the program on a small fixture scene; the input rig.
int scenario_play(const uint8_t* data, size_t size);
int rig(const uint8_t* data, size_t size);
}  // namespace rb::fuzz
