#pragma once

#include <vorrik_log/facade/level.hpp>

namespace zirivirid::app {

/// Starts process logging at `level`. When logging is owned by the host or
/// could not start, writes the notice on standard error, once per process.
/// Never fails.
void start_logging(vorrik_log::facade::Level level);

}  // namespace zirivirid::app
