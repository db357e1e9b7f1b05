// Linked when the program is built without the desktop form.
#include <cstdio>

#include "app/Program.h"

namespace rb {

int run_desktop(Program&, const Options&) {
    std::fprintf(stderr, "ridgeback: this build has no window; run it with --headless\n");
    return 2;
}

void warm_up_desktop() {}

}  // namespace rb
