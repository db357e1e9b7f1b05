#include "engine/core/Sequence.h"

#include "engine/core/Engine.h"

namespace rb {

void WaitSeconds::await_suspend(Sequence::Handle h) const noexcept {
    auto& p = h.promise();
    p.wake_frame = Time::frame_count() + 1;
    if (real_time) {
        p.wake_real_time = Time::unscaled_time() + seconds;
    } else {
        p.wake_real_time = -1;
        p.wake_time = Time::time() + seconds;
    }
}

}  // namespace rb
