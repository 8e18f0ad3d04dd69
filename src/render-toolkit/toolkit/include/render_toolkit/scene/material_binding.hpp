#pragma once

// How a spawned geometry finds the material handle of the world it belongs
// to: one handle for every world, or one per world in world order.

#include <render_toolkit/shader/boxed_material.hpp>

#include <cstdint>
#include <memory>
#include <variant>
#include <vector>

namespace render_toolkit::scene {

class MaterialBinding {
public:
    struct Shared {
        std::unique_ptr<shader::BoxedMaterialHandle> handle;
    };
    /// World i uses entry i.
    struct PerWorld {
        std::vector<std::unique_ptr<shader::BoxedMaterialHandle>> handles;
    };

    static MaterialBinding shared(std::unique_ptr<shader::BoxedMaterialHandle> handle);
    static MaterialBinding per_world(std::vector<std::unique_ptr<shader::BoxedMaterialHandle>> handles);

    MaterialBinding(const MaterialBinding& other);
    MaterialBinding& operator=(const MaterialBinding& other);
    MaterialBinding(MaterialBinding&&) noexcept = default;
    MaterialBinding& operator=(MaterialBinding&&) noexcept = default;

    /// A new box of the handle world `world_id` uses. A world beyond a
    /// per-world list is logged and gets the first entry; an empty list is
    /// logged and gives null.
    std::unique_ptr<shader::BoxedMaterialHandle> resolve(std::uint64_t world_id) const;

    const std::variant<Shared, PerWorld>& value() const noexcept { return value_; }

private:
    explicit MaterialBinding(std::variant<Shared, PerWorld> value) : value_(std::move(value)) {}

    std::variant<Shared, PerWorld> value_;
};

}  // namespace render_toolkit::scene
