#pragma once

#include <vorrik_utils/error.hpp>

#include <cstdint>
#include <string>

namespace vorrik_utils::thread_pool {

namespace native {

/// A worker pool could not be built (thread count out of range, or the
/// threading runtime refused to create the arena).
class BuildPoolError : public vorrik_utils::Error {
public:
    using vorrik_utils::Error::Error;
};

}  // namespace native

/// Why `init` did not build and publish the shared worker pool. None of the
/// cases changes the shared state.
class ThreadPoolInitError : public vorrik_utils::Error {
public:
    enum class Kind : std::uint8_t {
        UnsupportedPlatform,
        EmptyCoreIds,
        NoAvailableCoreIds,
        UnknownCoreId,
        AlreadyInitialized,
        BuildPool,
    };

    static ThreadPoolInitError unsupported_platform();
    static ThreadPoolInitError empty_core_ids();
    static ThreadPoolInitError no_available_core_ids();
    static ThreadPoolInitError unknown_core_id(std::uint64_t core_id);
    static ThreadPoolInitError already_initialized();
    static ThreadPoolInitError build_pool(const native::BuildPoolError& error);

    Kind kind() const noexcept { return kind_; }
    /// The CPU number of `UnknownCoreId`; 0 for the other cases.
    std::uint64_t core_id() const noexcept { return core_id_; }
    /// The case name, with its payload in parentheses for `UnknownCoreId`
    /// and `BuildPool`: `UnknownCoreId(9999)`.
    std::string debug() const;

private:
    ThreadPoolInitError(Kind kind, std::string message, std::uint64_t core_id, std::string build_error);

    Kind kind_;
    std::uint64_t core_id_;
    std::string build_error_;
};

}  // namespace vorrik_utils::thread_pool
