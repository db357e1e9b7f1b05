// libFuzzer entry point; the target is chosen at build time (RB_FUZZ_TARGET).
#include <cstddef>
#include <cstdint>

#include "app/Program.h"
#include "tests/fuzz/FuzzTargets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool once = (rb::register_all_components(), true);
    (void)once;
    return rb::fuzz::RB_FUZZ_TARGET(data, size);
}
