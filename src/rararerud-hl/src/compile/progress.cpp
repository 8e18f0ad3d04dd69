/*
 * Passes compile progress events to a callback, if one is set.
 */
#include "rararerud_hl/compile/progress.hpp"

#include <vorrik_log/log.hpp>

namespace rararerud_hl::compile::progress {

void ProgressReporter::send_progress(const ProgressEvent& event) const noexcept {
    if (!callback_) return;
    // An exception leaving this noexcept method would terminate the process, so whatever the
    // callback throws stops here.
    try {
        callback_(event);
    } catch (...) {
        vorrik_log::warn(kLogTarget, "compile progress sink panicked while reporting progress; ignoring the event");
    }
}

}  // namespace rararerud_hl::compile::progress
