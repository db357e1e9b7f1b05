// The canvas layout the desktop draws with lives in the engine (engine/ui/Layout.h), where
// menu navigation uses it too.
#pragma once

#include "engine/ui/Layout.h"

namespace rb::desktop {

using rb::CanvasFit;
using rb::CanvasRect;
using rb::layout_rect;

}  // namespace rb::desktop
