#pragma once

// A request raised on the application side and taken by the render systems:
// set and cleared through shared references, so readers need no exclusive
// access.

#include <atomic>

namespace render_toolkit {

class ModifiedFlag {
public:
    explicit ModifiedFlag(bool set = false) noexcept : flag_(set) {}
    // Resources are moved into the world once; the value travels with them.
    ModifiedFlag(ModifiedFlag&& other) noexcept : flag_(other.flag_.load()) {}
    ModifiedFlag& operator=(ModifiedFlag&& other) noexcept {
        flag_.store(other.flag_.load());
        return *this;
    }

    void mark_modified() const noexcept { flag_.store(true); }
    bool is_set() const noexcept { return flag_.load(); }
    /// Clears the flag; true when it was set.
    bool take() const noexcept { return flag_.exchange(false); }
    void clear() const noexcept { flag_.store(false); }

private:
    mutable std::atomic<bool> flag_;
};

}  // namespace render_toolkit
