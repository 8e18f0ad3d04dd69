#include "vorrik_utils/interrupt.hpp"

namespace vorrik_utils {

namespace {

thread_local const std::atomic<bool>* stop_request = nullptr;

}  // namespace

InterruptScope::InterruptScope(const std::atomic<bool>& flag) noexcept { stop_request = &flag; }

InterruptScope::~InterruptScope() { stop_request = nullptr; }

void check_interrupt() {
    if (stop_request != nullptr && stop_request->load(std::memory_order_relaxed)) throw Interrupted();
}

}  // namespace vorrik_utils
