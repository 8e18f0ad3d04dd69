#include "world_merge.hpp"

#include "tarquen_scene_descriptor/tools/error.hpp"
#include "vorrik_utils/fields.hpp"
#include "vorrik_utils/merge.hpp"

#include <algorithm>
#include <array>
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

/// The content steps of the merge; under keep they cannot fail.
void absorb(World& receiver, World&& other) {
    vorrik_utils::fields::for_each_field<World>([&](const auto& field) {
        using M = typename std::remove_cvref_t<decltype(field)>::member_type;
        if (std::ranges::find(kReceiverKeeps, field.name) != kReceiverKeeps.end()) return;
        // Under keep a plain field keeps the receiver's value.
        if constexpr (merge::Mergeable<M>) merge::merge_keep(field.of(receiver), std::move(field.of(other)));
    });
}

}  // namespace

void merge_checked(World& receiver, World&& other) {
    absorb(receiver, std::move(other));
    if (auto failure = receiver.validate_structure()) throw WorldToolError(*failure);
}

}  // namespace tools

void World::merge(World other) {
    // Built aside so that a merge failing its checks changes nothing.
    World merged = *this;
    tools::merge_checked(merged, std::move(other));
    *this = std::move(merged);
}

}  // namespace tarquen_scene_descriptor
