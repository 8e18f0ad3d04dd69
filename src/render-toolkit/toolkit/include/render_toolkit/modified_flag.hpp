#pragma once

// A request raised on the application side and taken by the render systems:
// set and cleared through shared references, so readers need no exclusive
// access.

#include <render_platform/app/world.hpp>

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

/// Hands a raised `Flag` resource over to `modified` of the render side's
/// `Extracted` resource, clearing the flag. Never clears the render side's
/// request: only recorded GPU work does.
template <class Flag, class Extracted>
void extract_modified(render_platform::app::World& world) {
    const Flag* flag = world.get_resource<Flag>();
    auto extracted = world.get_resource_mut<Extracted>();
    if (flag == nullptr || !extracted) return;
    if (flag->take()) extracted->modified = true;
}

}  // namespace render_toolkit
