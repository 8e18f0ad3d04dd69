#pragma once

// Parent links, child lists and names. `Parent` and `Children` are kept in
// step by the world: insert `Parent` (or call `World::set_parent`) and the
// parent's `Children` follow; `Children` is never inserted by hand.

#include <render_platform/app/entity.hpp>

#include <string>
#include <utility>
#include <vector>

namespace render_platform::app {

class Parent {
public:
    explicit Parent(Entity parent) : parent_(parent) {}
    Entity get() const noexcept { return parent_; }
    friend bool operator==(const Parent&, const Parent&) = default;

private:
    Entity parent_;
};

/// The children of an entity in the order they were attached.
class Children {
public:
    const std::vector<Entity>& get() const noexcept { return children_; }
    auto begin() const noexcept { return children_.begin(); }
    auto end() const noexcept { return children_.end(); }
    std::size_t size() const noexcept { return children_.size(); }

private:
    friend class World;
    std::vector<Entity> children_;
};

/// A display name of an entity.
struct Name {
    std::string value;
    friend bool operator==(const Name&, const Name&) = default;
};

}  // namespace render_platform::app
