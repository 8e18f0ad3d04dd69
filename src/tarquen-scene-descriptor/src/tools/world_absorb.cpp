#include "world_merge.hpp"

#include "vorrik_utils/fields.hpp"
#include "vorrik_utils/merge.hpp"

#include <algorithm>
#include <array>
#include <string_view>
#include <type_traits>
#include <utility>

namespace tarquen_scene_descriptor::tools {
namespace {

namespace merge = vorrik_utils::merge;

/// Fields of the receiver that the other world leaves as they are; its
/// keyframes are lost.
constexpr std::array<std::string_view, 8> kReceiverKeeps{"name",      "visual",    "free_camera",     "statistic",
                                                         "keyframes", "extension", "compile_options", "source_path"};

}  // namespace

void absorb(World& receiver, World&& other) {
    vorrik_utils::fields::for_each_field<World>([&](const auto& field) {
        using M = typename std::remove_cvref_t<decltype(field)>::member_type;
        if (std::ranges::find(kReceiverKeeps, field.name) != kReceiverKeeps.end()) return;
        // Under keep a plain field keeps the receiver's value.
        if constexpr (merge::Mergeable<M>) merge::merge_keep(field.of(receiver), std::move(field.of(other)));
    });
}

}  // namespace tarquen_scene_descriptor::tools
