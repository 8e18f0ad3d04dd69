#pragma once

// Guards nested includes of one load against cycles: a stack of the files
// being read, outermost first.

#include "common_compiler/error.hpp"

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <vector>

namespace common_compiler {

class CycleIncludeChecker;

/// The scope of one entered file; pops the top of its checker's stack when
/// destroyed.
class [[nodiscard]] IncludeGuard {
public:
    explicit IncludeGuard(CycleIncludeChecker& checker) : checker_(&checker) {}
    IncludeGuard(IncludeGuard&& other) noexcept : checker_(std::exchange(other.checker_, nullptr)) {}
    IncludeGuard(const IncludeGuard&) = delete;
    IncludeGuard& operator=(const IncludeGuard&) = delete;
    IncludeGuard& operator=(IncludeGuard&&) = delete;
    ~IncludeGuard();

private:
    CycleIncludeChecker* checker_;
};

/// Files nested below the top file of one load.
inline constexpr std::size_t kMaxNestedIncludes = 64;
/// Entries of one load's checker, nested or not: includes that fan out
/// would otherwise read exponentially many files.
inline constexpr std::size_t kMaxEnteredFiles = 4096;
/// Scene records one load may gather across all its files: a file included
/// many times, each copy within the file budget, would otherwise fill memory.
inline constexpr std::uint64_t kMaxLoadedRecords = std::uint64_t{1} << 21;

class CycleIncludeChecker {
public:
    /// Pushes the normalised path, or throws `CycleIncludeErr` naming the
    /// chain from the earliest occurrence of the path, `LoadError` (`Parse`)
    /// naming the path past `kMaxNestedIncludes` or `kMaxEnteredFiles`, or
    /// `Interrupted` when the thread's load was asked to stop (stack
    /// unchanged).
    IncludeGuard enter(const std::filesystem::path& path);

    /// Adds the records read from `file` to the load's count, or throws
    /// `LoadError` (`Parse`) naming `file` once the count passes
    /// `kMaxLoadedRecords`.
    void add_records(std::uint64_t records, const std::filesystem::path& file);

    /// The normalised paths on the stack, outermost first.
    std::vector<std::filesystem::path> stack() const;

private:
    friend class IncludeGuard;
    void pop();

    mutable std::mutex mutex_;
    std::vector<std::filesystem::path> stack_;
    std::size_t entered_ = 0;
    std::uint64_t records_ = 0;
};

}  // namespace common_compiler
