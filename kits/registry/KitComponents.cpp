#include "kits/registry/KitComponents.h"

namespace rb {

void register_kit_components() {
    // One line per kit, in layer order.
}

}  // namespace rb
