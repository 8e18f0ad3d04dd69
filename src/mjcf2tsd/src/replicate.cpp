/*
 * Expands a replicate element into transformed, renamed copies of its children and merges them
 * into one world. While copying, it records which suffix each named link, joint, geom and site
 * received, keyed by the name before renaming. Those records can later be expanded through nested
 * replicates to find the full suffixes of all copies of an original name. Identifiers of the
 * currently open replicates tie each record to the nesting it came from, so opening and closing
 * must pair up like a stack.
 */
#include "mjcf2tsd/replicate.hpp"

#include <common_compiler/error.hpp>
#include <tarquen_scene_descriptor/tools/error.hpp>
#include <tarquen_scene_descriptor/tools/name.hpp>

#include <fmt/format.h>

#include <algorithm>

namespace mjcf2tsd {
namespace {

namespace tsd = tarquen_scene_descriptor;
namespace mb = tsd::multibody;
using common_compiler::LoadError;
using tsd::tools::name::NameKind;

// Counts the link itself plus what it carries, then recurses, for the size limit in
// replicate_copies.
std::uint64_t link_items(const mb::Link& link) {
    std::uint64_t items = 1 + link.joints.size() + link.geoms.size() + link.sites.size() + link.lights.size() +
                          link.cameras.size() + link.gaussian_splats.size();
    for (const mb::Link& child : link.children) items += link_items(child);
    return items;
}

std::uint64_t hierarchy_items(const mb::Hierarchy& hierarchy) {
    std::uint64_t items = hierarchy.geoms.size() + hierarchy.lights.size() + hierarchy.cameras.size() +
                          hierarchy.sites.size() + hierarchy.gaussian_splats.size();
    for (const mb::Body& body : hierarchy.bodies) items += link_items(body.link);
    return items;
}

}  // namespace

void merge_world(tsd::World& into, tsd::World other) {
    try {
        into.merge(std::move(other));
    } catch (const tsd::tools::WorldToolError& failure) {
        // Rethrows merge failures as the load error type that the rest of the compiler uses.
        throw LoadError::compile(failure.what());
    }
}

// Merges neighbours in rounds, which keeps the original order: five parts become 01, 23, 4, then
// 0123, 4, then 01234. A part passes through about log2(n) merges instead of up to n - 1. An empty
// list gives an empty world.
tsd::World merge_in_order(std::vector<tsd::World> parts) {
    if (parts.empty()) return {};
    while (parts.size() > 1) {
        std::vector<tsd::World> next;
        next.reserve((parts.size() + 1) / 2);
        for (std::size_t i = 0; i < parts.size(); i += 2) {
            if (i + 1 < parts.size()) merge_world(parts[i], std::move(parts[i + 1]));
            next.push_back(std::move(parts[i]));
        }
        parts = std::move(next);
    }
    return std::move(parts.front());
}

void SuffixMap::insert(const std::string& name, const std::string& suffix, std::uint32_t copier,
                       const std::vector<std::uint32_t>& within) {
    map_[name].push_back({suffix, copier, within});
}

// Returns the complete suffixes of the final copies of a name. If an inner replicate turns "box"
// into "box0" and "box1", and an outer one appends "0" or "1" again, the call for "box" looks up
// "box0" and "box1" in turn. Recursion ends because each step may only move to a replicate further
// out.
std::vector<std::string> SuffixMap::expand(const std::string& name, const Record* inner) const {
    const auto found = map_.find(name);
    if (found == map_.end()) return {};
    std::vector<std::vector<std::string>> groups;
    for (const Record& record : found->second) {
        // Only a replicate enclosing the inner one copied the inner copies.
        if (inner != nullptr && std::ranges::find(inner->within, record.copier) == inner->within.end()) continue;
        std::vector<std::string> nested = expand(name + record.suffix, &record);
        if (nested.empty()) {
            // Nothing copied this copy again, so its own suffix is already complete.
            groups.push_back({record.suffix});
        } else {
            for (std::string& tail : nested) tail.insert(0, record.suffix);
            groups.push_back(std::move(nested));
        }
    }
    std::size_t longest = 0;
    for (const auto& group : groups) longest = std::max(longest, group.size());
    std::vector<std::string> out;
    // Takes one entry from each group in turn. The groups {00, 01} and {10, 11} come out as 00,
    // 10, 01, 11, so all copies inside the first outer copy precede those of the second.
    for (std::size_t position = 0; position < longest; ++position) {
        for (auto& group : groups) {
            if (position < group.size()) out.push_back(std::move(group[position]));
        }
    }
    return out;
}

std::vector<std::string> SuffixMap::get(std::string_view name) const {
    if (map_.empty()) return {};
    return expand(std::string(name), nullptr);
}

// Identifiers are never reused, so two sibling replicates stay distinguishable.
void ReplicateRecorder::open() { open_.push_back(++next_); }

void ReplicateRecorder::close() { open_.pop_back(); }

void ReplicateRecorder::record(SuffixMap& map, const std::optional<std::string>& name, const std::string& suffix) {
    if (!name) return;
    if (open_.empty()) {
        map.insert(*name, suffix);
        return;
    }
    // The innermost open replicate is the copier, and the ones before it on the stack are those
    // enclosing it.
    map.insert(*name, suffix, open_.back(), std::vector<std::uint32_t>(open_.begin(), open_.end() - 1));
}

void ReplicateRecorder::record_link_recursive(const mb::Link& link, const std::string& suffix) {
    record(link_suffixes, link.name, suffix);
    for (const mb::Joint& joint : link.joints) record(joint_suffixes, joint.name, suffix);
    for (const auto& geom : link.geoms) record(geom_suffixes, geom.name, suffix);
    for (const auto& site : link.sites) record(site_suffixes, site.name, suffix);
    for (const mb::Link& child : link.children) record_link_recursive(child, suffix);
}

std::string replicate_suffix(std::string_view sep, std::uint64_t index, std::uint64_t count) {
    // The width comes from the count, not the last index: with 10 copies, index 3 gives "03"; with
    // 9 it gives "3".
    const std::size_t width = fmt::formatted_size("{}", count);
    return fmt::format("{}{:0>{}}", sep, index, width);
}

tsd::World replicate_copies(const tsd::World& children, const mjcf::Replicate& replicate,
                            const CompileOptions& options, ReplicateRecorder& recorder) {
    const std::uint64_t count = replicate.count.value;
    // At least one, so that empty children cannot cause a division by zero below.
    const std::uint64_t per_copy = std::max<std::uint64_t>(1, hierarchy_items(children.hierarchy));
    // Dividing the limit avoids the overflow that count * per_copy could hit. It also bounds the
    // reservation further down.
    if (count > kMaxReplicatedItems / per_copy) {
        throw LoadError::compile(fmt::format("<replicate> of count {} would make more than {} items ({} per copy) {}",
                                             count, kMaxReplicatedItems, per_copy, replicate.info));
    }
    const std::optional<std::array<float, 4>> no_quat;
    const std::optional<std::array<float, 4>> no_axisangle;
    const std::optional<std::array<float, 6>> no_xyaxes;
    const std::optional<std::array<float, 3>> no_zaxis;
    const Eigen::Quaternionf step_rotation = OrientationCompiler::compile(
        {no_quat, replicate.euler, no_axisangle, no_xyaxes, no_zaxis}, options, "replicate");
    const Eigen::Vector3f step = position_of(replicate.offset);
    const std::string sep = replicate.sep.value_or("");

    Eigen::Quaternionf rotation = Eigen::Quaternionf::Identity();
    Eigen::Vector3f translation = Eigen::Vector3f::Zero();
    std::vector<tsd::World> copies;
    copies.reserve(count);
    for (std::uint64_t i = 0; i < count; ++i) {
        const std::string suffix = replicate_suffix(sep, i, count);
        tsd::World copy = children;
        copy.hierarchy.apply_transform(rotation, translation);
        // Recording must come before the renaming below, because lookups use the old names.
        for (const mb::Body& body : copy.hierarchy.bodies) recorder.record_link_recursive(body.link, suffix);
        for (const auto& geom : copy.hierarchy.geoms) recorder.record(recorder.geom_suffixes, geom.name, suffix);
        for (const auto& site : copy.hierarchy.sites) recorder.record(recorder.site_suffixes, site.name, suffix);
        tsd::tools::name::modify_name_with_kind(copy, NameKind::Suffix, suffix, true);
        copies.push_back(std::move(copy));
        // The offset is applied in the frame of the current copy, so the translation is updated
        // before the rotation. With offset (1, 0, 0) and 90 degrees about Z, the copies sit at (0,
        // 0, 0), (1, 0, 0) and (1, 1, 0).
        translation += rotation * step;
        rotation = step_rotation * rotation;
    }
    return merge_in_order(std::move(copies));
}

}  // namespace mjcf2tsd
