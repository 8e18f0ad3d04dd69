#pragma once

namespace rararerud_py {

/// Starts process logging at level info. Raises RuntimeError when logging
/// cannot start; warns once per process when a host already owns logging.
void start_process_logging();

}  // namespace rararerud_py
