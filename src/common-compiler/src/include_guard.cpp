/*
 * Tracks the files being included during a load and stops cycles, excessive nesting and excessive
 * totals. Entering a file pushes its normalised path and yields a guard whose destructor pops it
 * again, so the stack mirrors the open includes. The stack and both totals are shared under one
 * mutex.
 */
#include "common_compiler/include_guard.hpp"

#include <vorrik_utils/interrupt.hpp>

#include <vorrik_utils/path.hpp>

#include <fmt/format.h>

#include <algorithm>

namespace common_compiler {

IncludeGuard::~IncludeGuard() {
    if (checker_ != nullptr) checker_->pop();
}

IncludeGuard CycleIncludeChecker::enter(const std::filesystem::path& path) {
    const std::filesystem::path normalized = vorrik_utils::path::normalize_path(path);
    const std::lock_guard lock(mutex_);
    // Path equality compares components, so repeated or trailing separators
    // do not matter.
    const auto first = std::find(stack_.begin(), stack_.end(), normalized);
    // The message runs from the first occurrence back to the repeated file: with a, b, c open,
    // entering b reports b -> c -> b.
    if (first != stack_.end()) {
        std::string message = "Cycle include detected:\n";
        for (auto it = first; it != stack_.end(); ++it) {
            message += vorrik_utils::path::display(*it);
            message += "\n -> ";
        }
        message += vorrik_utils::path::display(normalized);
        throw CycleIncludeErr(std::move(message));
    }
    // The top file is on the stack too.
    if (stack_.size() > kMaxNestedIncludes) {
        throw LoadError::parse(fmt::format("includes nested deeper than {} files at `{}`", kMaxNestedIncludes,
                                           vorrik_utils::path::display(normalized)));
    }
    // Unlike the stack size, this total does not go down when a guard ends, so it also bounds a
    // wide tree of shallow includes.
    if (entered_ >= kMaxEnteredFiles) {
        throw LoadError::parse(fmt::format("one load reads more than {} included files; stopped at `{}`",
                                           kMaxEnteredFiles, vorrik_utils::path::display(normalized)));
    }
    // Comes before both changes below, so an exception from here leaves the checker as it was,
    // with no entry lacking a guard.
    vorrik_utils::check_interrupt();
    ++entered_;
    stack_.push_back(normalized);
    return IncludeGuard(*this);
}

void CycleIncludeChecker::add_records(std::uint64_t records, const std::filesystem::path& file) {
    const std::lock_guard lock(mutex_);
    // Added before the test, so once the limit is passed every later call throws as well.
    records_ += records;
    if (records_ > kMaxLoadedRecords) {
        throw LoadError::parse(fmt::format("one load holds more than {} scene records; stopped at `{}`",
                                           kMaxLoadedRecords, vorrik_utils::path::display(file)));
    }
}

std::vector<std::filesystem::path> CycleIncludeChecker::stack() const {
    const std::lock_guard lock(mutex_);
    return stack_;
}

// Removes the newest entry whatever its path, so guards must end in the reverse order of their
// creation.
void CycleIncludeChecker::pop() {
    const std::lock_guard lock(mutex_);
    if (!stack_.empty()) stack_.pop_back();
}

}  // namespace common_compiler
