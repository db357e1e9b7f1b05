#pragma once

namespace rb {
// Registers every kit's components with the class registry. Safe to call again.
void register_kit_components();
}  // namespace rb
