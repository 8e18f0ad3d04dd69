/*
 * Logs a system's parameter error the first time only: the exchange sets reported_invalid, so
 * later calls return before the log.
 */
#include <render_platform/app/system.hpp>

#include <vorrik_log/log.hpp>

namespace render_platform::app {

void System::report_invalid(const ParamError& error) {
    if (std::exchange(meta_.reported_invalid, true)) return;
    vorrik_log::error(kLogTarget, "{}: {}", meta_.name, error.describe());
}

}  // namespace render_platform::app
