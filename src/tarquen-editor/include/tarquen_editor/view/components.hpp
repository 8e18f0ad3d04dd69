#pragma once

// The components of a view instance's entity, and the components a
// declared instance asks its entity to carry.

#include <render_platform/app/dynamic_value.hpp>
#include <render_platform/app/reflect.hpp>
#include <render_platform/app/type_registry.hpp>

#include <vorrik_utils/type_key.hpp>

#include <array>
#include <optional>
#include <vector>

namespace tarquen_editor::view {

/// Per-instance visibility requested by the Editor lifecycle API.
struct ViewVisibility {
    bool visible = true;
    friend bool operator==(const ViewVisibility&, const ViewVisibility&) = default;
};

/// Marks a View entity that participates in the current presentation.
struct ViewActive {};

/// Marks a View entity whose visible body currently contains the pointer.
struct ViewHovered {};

/// Marks the globally unique View entity that owns captured and keyboard input.
struct ViewInputOwner {};

/// Registers the four with the component capability.
void register_view_components(render_platform::app::TypeRegistry& registry);

/// Components keyed by type, one value per type, held as reflected values
/// so that materialization can insert them by type.
class ViewComponents {
public:
    struct Entry {
        vorrik_utils::TypeKey key;
        render_platform::app::DynamicValue value;
    };

    /// Puts `value` under C's type, replacing an earlier value of C.
    template <render_platform::app::Reflectable C>
    void insert(const C& value) {
        Entry entry{vorrik_utils::type_key<C>(), render_platform::app::Reflect<C>::to_dynamic(value)};
        for (Entry& held : entries_) {
            if (held.key == entry.key) {
                held = std::move(entry);
                return;
            }
        }
        entries_.push_back(std::move(entry));
    }

    /// The C held, built back from its reflected value.
    template <render_platform::app::Reflectable C>
    std::optional<C> get() const {
        for (const Entry& held : entries_) {
            if (held.key == vorrik_utils::type_key<C>()) return render_platform::app::Reflect<C>::from_dynamic(held.value);
        }
        return std::nullopt;
    }

    const std::vector<Entry>& entries() const noexcept { return entries_; }
    std::size_t size() const noexcept { return entries_.size(); }
    bool empty() const noexcept { return entries_.empty(); }

private:
    std::vector<Entry> entries_;
};

}  // namespace tarquen_editor::view

namespace render_platform::app {

template <>
struct Reflect<tarquen_editor::view::ViewVisibility> : BoolRecordReflect<tarquen_editor::view::ViewVisibility> {
    static constexpr std::string_view kDoc = "Per-instance visibility requested by the Editor lifecycle API.";
    static constexpr std::array<BoolField<tarquen_editor::view::ViewVisibility>, 1> kFields{
        {{"visible", &tarquen_editor::view::ViewVisibility::visible}}};
};

template <>
struct Reflect<tarquen_editor::view::ViewActive> : BoolRecordReflect<tarquen_editor::view::ViewActive> {
    static constexpr std::string_view kDoc = "Marks a View entity that participates in the current presentation.";
    static constexpr std::array<BoolField<tarquen_editor::view::ViewActive>, 0> kFields{};
};

template <>
struct Reflect<tarquen_editor::view::ViewHovered> : BoolRecordReflect<tarquen_editor::view::ViewHovered> {
    static constexpr std::string_view kDoc = "Marks a View entity whose visible body currently contains the pointer.";
    static constexpr std::array<BoolField<tarquen_editor::view::ViewHovered>, 0> kFields{};
};

template <>
struct Reflect<tarquen_editor::view::ViewInputOwner> : BoolRecordReflect<tarquen_editor::view::ViewInputOwner> {
    static constexpr std::string_view kDoc =
        "Marks the globally unique View entity that owns captured and keyboard input.";
    static constexpr std::array<BoolField<tarquen_editor::view::ViewInputOwner>, 0> kFields{};
};

}  // namespace render_platform::app
