// A fault in the content (a name that finds nothing, a child index out of range, an empty
// reference). Thrown by checked look-ups and caught at the boundary of the callback that was
// running: one error line in the log, and the rest of the game goes on.
#pragma once

#include <stdexcept>
#include <string>

namespace rb {

class ContentError : public std::runtime_error {
public:
    explicit ContentError(const std::string& what) : std::runtime_error(what) {}
};

}  // namespace rb
