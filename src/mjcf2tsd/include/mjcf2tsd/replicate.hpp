#pragma once

// `<replicate>`: copies of a compiled sub-tree, each placed and suffixed,
// and the record of which names were copied so that the items naming them
// (tendons, actuators, equalities, sensors, collision ignores) follow.

#include "mjcf2tsd/orientation.hpp"

#include <mjcf/model/meta.hpp>
#include <tarquen_scene_descriptor/world.hpp>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace mjcf2tsd {

/// The most items (links, joints, geometries, sites, lights, cameras,
/// splats; an empty copy counts one) one `<replicate>` may yield, nested
/// copies included: a few lines of MJCF could otherwise exhaust memory.
inline constexpr std::uint64_t kMaxReplicatedItems = 100'000;

/// The suffixes given to each copied name, in recording order.
class SuffixMap {
public:
    /// `copier` is the replicate that made the copy (0: none) and `within`
    /// the replicates enclosing it.
    void insert(const std::string& name, const std::string& suffix, std::uint32_t copier = 0,
                const std::vector<std::uint32_t>& within = {});
    /// Every complete suffix the copies of `name` carry, nested copies
    /// expanded column by column (outer copy first). A recorded name that
    /// merely reads as `name` plus a suffix is a nested copy only when a
    /// replicate enclosing the inner one copied it.
    std::vector<std::string> get(std::string_view name) const;
    bool empty() const { return map_.empty(); }

private:
    struct Record {
        std::string suffix;
        std::uint32_t copier;
        std::vector<std::uint32_t> within;
    };
    std::vector<std::string> expand(const std::string& name, const Record* inner) const;

    std::unordered_map<std::string, std::vector<Record>> map_;
};

struct ReplicateRecorder {
    SuffixMap link_suffixes;
    SuffixMap joint_suffixes;
    SuffixMap geom_suffixes;
    SuffixMap site_suffixes;
    SuffixMap tendon_suffixes;

    /// Opens the next replicate inside the open ones; its copies are
    /// recorded until `close`.
    void open();
    void close();

    /// Records one copied link sub-tree with the suffix of its copy.
    void record_link_recursive(const tarquen_scene_descriptor::multibody::Link& link, const std::string& suffix);
    /// Unnamed elements are not recorded.
    void record(SuffixMap& map, const std::optional<std::string>& name, const std::string& suffix);

    /// Multiplies every item of `world` that names a copied element.
    static void gen_replicate_out_tree(ReplicateRecorder recorder, tarquen_scene_descriptor::World& world);

private:
    std::uint32_t next_ = 0;
    std::vector<std::uint32_t> open_;
};

/// `other` merged into `into`; a failed merge throws
/// `common_compiler::LoadError` (`Compile`).
void merge_world(tarquen_scene_descriptor::World& into, tarquen_scene_descriptor::World other);

/// The parts merged in order, neighbours pairwise, so that each part is
/// checked a logarithmic number of times rather than once per later part:
/// many siblings merge in n log n, not n² (`merge_world`'s errors).
tarquen_scene_descriptor::World merge_in_order(std::vector<tarquen_scene_descriptor::World> parts);

/// `sep` + `index` zero-padded to the digit count of `count`.
std::string replicate_suffix(std::string_view sep, std::uint64_t index, std::uint64_t count);

/// The copies of the compiled children, placed, recorded for the innermost
/// open replicate and suffixed, merged in order. Throws
/// `common_compiler::LoadError` (`Compile`) when they would pass
/// `kMaxReplicatedItems` (before any copy) or a merge fails.
tarquen_scene_descriptor::World replicate_copies(const tarquen_scene_descriptor::World& children,
                                                 const mjcf::Replicate& replicate, const CompileOptions& options,
                                                 ReplicateRecorder& recorder);

void replicate_tendon(tarquen_scene_descriptor::World& world, ReplicateRecorder& recorder);
void replicate_actuator(tarquen_scene_descriptor::World& world, const ReplicateRecorder& recorder);
void replicate_equality(tarquen_scene_descriptor::World& world, const ReplicateRecorder& recorder);
void replicate_sensor(tarquen_scene_descriptor::World& world, const ReplicateRecorder& recorder);
void replicate_collision_ignore(tarquen_scene_descriptor::World& world, const ReplicateRecorder& recorder);

}  // namespace mjcf2tsd
