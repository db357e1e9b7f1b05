// The program's start, phase by phase: RIDGEBACK_START_TRACE=FILE writes, once the first frame
// is on screen, one line per phase (milliseconds since the process began, and since the phase
// before). How a slow start is taken apart without a profiler.
#pragma once

namespace rb {

// Marks the end of a phase named by a string literal (kept, not copied). Cheap and
// allocation-free; marks past the table's room are dropped. Frame thread only.
void start_mark(const char* phase);
// Writes the marks to RIDGEBACK_START_TRACE's file, if set; later calls do nothing.
void write_start_trace();

}  // namespace rb
