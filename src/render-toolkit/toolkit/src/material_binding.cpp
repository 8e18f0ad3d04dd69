/*
 * Holds the material handle of an object, either one shared by the worlds or a list indexed by
 * world id. Handles are uniquely owned boxes, so copying a binding and resolving it both clone
 * them, and the caller of resolve owns what it gets.
 */
#include <render_toolkit/scene/material_binding.hpp>

#include <vorrik_log/log.hpp>

#include <string_view>

namespace render_toolkit::scene {
namespace {

constexpr std::string_view kLogTarget = "render_toolkit::scene";

// A null handle stays null, so an empty slot survives copying.
std::unique_ptr<shader::BoxedMaterialHandle> clone_of(const std::unique_ptr<shader::BoxedMaterialHandle>& handle) {
    return handle ? handle->clone_box() : nullptr;
}

std::variant<MaterialBinding::Shared, MaterialBinding::PerWorld> clone_of(
    const std::variant<MaterialBinding::Shared, MaterialBinding::PerWorld>& value) {
    if (const auto* shared = std::get_if<MaterialBinding::Shared>(&value)) return MaterialBinding::Shared{clone_of(shared->handle)};
    MaterialBinding::PerWorld copy;
    // Null entries are pushed too, since a handle's position is its world id.
    for (const auto& handle : std::get<MaterialBinding::PerWorld>(value).handles) copy.handles.push_back(clone_of(handle));
    return copy;
}

}  // namespace

MaterialBinding MaterialBinding::shared(std::unique_ptr<shader::BoxedMaterialHandle> handle) {
    return MaterialBinding(Shared{std::move(handle)});
}

MaterialBinding MaterialBinding::per_world(std::vector<std::unique_ptr<shader::BoxedMaterialHandle>> handles) {
    return MaterialBinding(PerWorld{std::move(handles)});
}

MaterialBinding::MaterialBinding(const MaterialBinding& other) : value_(clone_of(other.value_)) {}

MaterialBinding& MaterialBinding::operator=(const MaterialBinding& other) {
    // The clone is finished before the old value is replaced; the self-check merely saves the
    // cloning.
    if (this != &other) value_ = clone_of(other.value_);
    return *this;
}

// With three handles, world 1 gets a clone of the second, while world 5 logs an error and gets the
// first. The result is null for an empty list or a null handle, so callers must check it.
std::unique_ptr<shader::BoxedMaterialHandle> MaterialBinding::resolve(std::uint64_t world_id) const {
    if (const auto* shared = std::get_if<Shared>(&value_)) return clone_of(shared->handle);
    const auto& handles = std::get<PerWorld>(value_).handles;
    if (handles.empty()) {
        vorrik_log::error(kLogTarget, "PerWorld material binding is empty: world_id={}, no material", world_id);
        return nullptr;
    }
    if (world_id < handles.size()) return clone_of(handles[world_id]);
    vorrik_log::error(kLogTarget, "PerWorld material binding out of range: world_id={}, count={}, falling back to first", world_id,
                      handles.size());
    return clone_of(handles.front());
}

}  // namespace render_toolkit::scene
