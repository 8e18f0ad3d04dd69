#pragma once

// Renderer threads that outlived their stop, and a process end that never
// pulls the statics from under them.

#include <vorrik_render/platform/desktop.hpp>

#include <memory>

namespace vorrik_render::platform {

/// Keeps the outcome of a thread left running. Should the process end
/// (`exit`) while such a thread still runs, it ends there with its exit
/// status after flushing the C streams, without the static destructors that
/// the thread may still be using.
void leave_at_exit(std::shared_ptr<ThreadOutcome> outcome);

}  // namespace vorrik_render::platform
