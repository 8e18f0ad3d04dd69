#pragma once

// The process-wide profiler switch, read once from TARQUEN_PROFILER and fixed
// for the rest of the process.

#include <optional>
#include <string>
#include <vector>

namespace tarquen_profiler::runtime_state {

/// The process-wide profiler settings.
struct ProfilerState {
    bool enabled = false;
};

/// What a value of TARQUEN_PROFILER decides, and the lines (without line
/// feed) to print on standard error about it.
struct SwitchDecision {
    bool enabled = false;
    std::vector<std::string> stderr_lines;
};

/// Decides the switch from the variable's value (nothing when unset): the
/// case-insensitive words 1/true/yes/on enable it, 0/false/no/off disable
/// it; anything else (also the empty string and values with spaces) disables
/// it with a warning; a value that is not valid UTF-8 disables it without
/// one. The last line always reports the result.
SwitchDecision decide_switch(const std::optional<std::string>& value);

namespace detail {
ProfilerState read_profiler_state();
}  // namespace detail

/// PROFILER: the single `ProfilerState` of the process. The first call, on
/// whichever thread, reads the environment on that thread and prints the
/// decision; later calls only load the flag.
inline const ProfilerState& profiler() {
    static const ProfilerState state = detail::read_profiler_state();
    return state;
}

/// Initialises the switch now; the module entry calls it at import so the
/// decision is printed at load time, not at the first measurement.
inline void init() { static_cast<void>(profiler()); }

/// Whether instrumented code records metrics.
inline bool enabled() { return profiler().enabled; }

}  // namespace tarquen_profiler::runtime_state
