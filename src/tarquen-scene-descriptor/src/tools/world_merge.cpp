#include "world_merge.hpp"

#include "tarquen_scene_descriptor/tools/error.hpp"
#include "vorrik_utils/fields.hpp"
#include "vorrik_utils/merge.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

namespace tarquen_scene_descriptor {
namespace tools {
namespace {

namespace merge = vorrik_utils::merge;

/// Fields of the receiver that the other world leaves as they are; its
/// keyframes are lost.
constexpr std::array<std::string_view, 8> kReceiverKeeps{"name",      "visual",    "free_camera",     "statistic",
                                                         "keyframes", "extension", "compile_options", "source_path"};

/// The catalog's own check, where its record has one.
template <class Assets>
std::optional<std::string> validate_assets(const Assets& assets) {
    if constexpr (requires { assets.validate(); }) {
        return assets.validate();
    } else {
        return std::nullopt;
    }
}

/// The content steps of the merge; under keep they cannot fail.
void absorb(World& receiver, World&& other) {
    vorrik_utils::fields::for_each_field<World>([&](const auto& field) {
        using M = typename std::remove_cvref_t<decltype(field)>::member_type;
        if (std::ranges::find(kReceiverKeeps, field.name) != kReceiverKeeps.end()) return;
        // Under keep a plain field keeps the receiver's value.
        if constexpr (merge::Mergeable<M>) merge::merge_keep(field.of(receiver), std::move(field.of(other)));
    });
}

std::optional<std::string> merged_checks(const World& world) {
    if (auto failure = world.check_names()) return failure;
    if (auto failure = validate_assets(world.assets)) return failure;
    return world.hierarchy.validate();
}

}  // namespace

void merge_checked(World& receiver, World&& other) {
    absorb(receiver, std::move(other));
    if (auto failure = merged_checks(receiver)) throw WorldToolError(*failure);
}

}  // namespace tools

void World::merge(World other) {
    // Built aside so that a merge failing its checks changes nothing.
    World merged = *this;
    tools::merge_checked(merged, std::move(other));
    *this = std::move(merged);
}

}  // namespace tarquen_scene_descriptor
