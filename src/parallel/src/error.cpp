/*
 * Builds the errors that pool set-up reports. Each factory fixes a kind and the text that `what()`
 * gives back, and fills the core id or the build error text where that kind carries one, leaving 0
 * or an empty string elsewhere. `debug()` later turns the stored kind and parts into a short form
 * for panics and tests.
 */
#include <vorrik_utils/thread_pool/error.hpp>

#include <vorrik_utils/format.hpp>

#include <fmt/format.h>

#include <utility>

namespace vorrik_utils::thread_pool {

ThreadPoolInitError::ThreadPoolInitError(Kind kind, std::string message, std::uint64_t core_id,
                                         std::string build_error)
    : vorrik_utils::Error(std::move(message)),
      kind_(kind),
      core_id_(core_id),
      build_error_(std::move(build_error)) {}

ThreadPoolInitError ThreadPoolInitError::unsupported_platform() {
    return {Kind::UnsupportedPlatform, "CPU affinity is not supported on this target", 0, {}};
}

ThreadPoolInitError ThreadPoolInitError::empty_core_ids() {
    return {Kind::EmptyCoreIds, "CPU affinity core list is empty", 0, {}};
}

ThreadPoolInitError ThreadPoolInitError::no_available_core_ids() {
    return {Kind::NoAvailableCoreIds, "no CPU cores are available for affinity binding", 0, {}};
}

// The id is stored as a number besides being formatted into the message, so a caller can read it
// without parsing text.
ThreadPoolInitError ThreadPoolInitError::unknown_core_id(std::uint64_t core_id) {
    return {Kind::UnknownCoreId, fmt::format("CPU core id {} is not available", core_id), core_id, {}};
}

ThreadPoolInitError ThreadPoolInitError::already_initialized() {
    return {Kind::AlreadyInitialized, "the shared worker pool is already initialized", 0, {}};
}

// The cause's text is kept twice: behind a prefix in the message, and alone for `debug()`, which
// quotes it: "no threads" becomes `BuildPool("no threads")`.
ThreadPoolInitError ThreadPoolInitError::build_pool(const native::BuildPoolError& error) {
    return {Kind::BuildPool, fmt::format("failed to initialize the shared worker pool: {}", error.what()), 0,
            error.what()};
}

std::string ThreadPoolInitError::debug() const {
    switch (kind_) {
        case Kind::UnsupportedPlatform: return "UnsupportedPlatform";
        case Kind::EmptyCoreIds: return "EmptyCoreIds";
        case Kind::NoAvailableCoreIds: return "NoAvailableCoreIds";
        case Kind::UnknownCoreId: return fmt::format("UnknownCoreId({})", core_id_);
        case Kind::AlreadyInitialized: return "AlreadyInitialized";
        case Kind::BuildPool: return fmt::format("BuildPool({})", vorrik_utils::format::quoted(build_error_));
    }
    // Reached only when `kind_` holds none of the values above.
    return {};
}

}  // namespace vorrik_utils::thread_pool
