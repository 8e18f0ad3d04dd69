/*
 * Finds which links of a simulation have runaway DOF velocities. `analyze` takes the velocities of
 * the first instance, builds a table from DOF to owning link with `dof_range`, and sorts the
 * suspicious values into links and DOFs without an owner. `link_dof_velocities` later cuts one
 * link's values out of the result with the same range, so the rows shown for a link match the
 * ownership used to flag it.
 */
#include <zirivirid/analyzer/analyzer.hpp>

#include <rararerud_core/data/kinematics.hpp>
#include <rararerud_core/model/scene.hpp>
#include <rararerud_hl/model/viewer.hpp>

#include <cmath>
#include <variant>

namespace zirivirid::analyzer {

namespace {

using rararerud_hl::model::viewer::SceneTreeViewer;

constexpr float kVelocityLimit = 1000000.0f;

struct DofRange {
    std::uint64_t begin = 0;
    std::uint64_t end = 0;
};

/// The DOF velocities a link's run of low-level links drives; none for a
/// mocap link or a run that ends without a joint.
std::optional<DofRange> dof_range(const SceneTreeViewer& viewer, std::size_t link) {
    const auto* run = std::get_if<rararerud_hl::model::link::LowLinkMap::Link>(&viewer.apparent().link_low_maps.at(link).target);
    if (run == nullptr || run->count == 0) return std::nullopt;
    const auto& scene = viewer.scene();
    const auto joint_of = [&](std::uint64_t low) -> const rararerud_core::model::joint::LowJoint* {
        const std::uint64_t joint = scene.link_at(low).joint;
        return joint == rararerud_core::kNoIndex ? nullptr : &scene.joint_at(joint);
    };
    // The run includes its last low link: first 4 and count 3 look at low links 4 and 6. The end
    // is exclusive, so a last joint starting at DOF 10 with 3 DOFs gives 13.
    const auto* first = joint_of(run->first);
    const auto* last = joint_of(run->first + run->count - 1);
    if (last == nullptr) return std::nullopt;
    return DofRange{first ? first->dof_vel_index : 0, last->dof_vel_index + last->num_dof()};
}

const std::vector<float>& world_velocities(const rararerud::rararerud::RarareRud& sim) {
    return sim.instances.items.front().state.components.get<rararerud_core::data::kinematics::DofKinematics>().vel;
}

}  // namespace

// NaN needs its own test because every ordered comparison with it is false. Infinities fail the
// limit check; exactly 1000000 in either direction still passes.
bool is_suspicious_velocity(float velocity) noexcept { return std::isnan(velocity) || std::abs(velocity) > kVelocityLimit; }

std::optional<Analysis> analyze(const rararerud::rararerud::RarareRud& sim) {
    // `world_velocities` calls `front()` on the instances, so the empty case has to leave first.
    if (!sim.model() || sim.instances.items.empty()) return std::nullopt;
    const std::vector<float>& velocities = world_velocities(sim);
    const SceneTreeViewer viewer(*sim.model());
    std::vector<std::optional<std::size_t>> owners(viewer.scene().num_dof_vel);
    for (std::size_t link = 0; link < viewer.apparent().links.size(); ++link) {
        const auto range = dof_range(viewer, link);
        if (!range) continue;
        // Bounded by the table as well as the range, so a range reaching past `num_dof_vel` cannot
        // write outside it. Where two ranges overlap, the later link wins.
        for (std::uint64_t dof = range->begin; dof < range->end && dof < owners.size(); ++dof) owners[dof] = link;
    }
    Analysis out;
    out.velocities = velocities;
    for (std::size_t dof = 0; dof < velocities.size(); ++dof) {
        if (!is_suspicious_velocity(velocities[dof])) continue;
        if (dof < owners.size() && owners[dof]) {
            // Several bad DOFs of one link fold into a single entry.
            out.links[*owners[dof]] = true;
        } else {
            out.unowned_dofs.push_back(dof);
        }
    }
    return out;
}

std::span<const float> link_dof_velocities(const Analysis& analysis, const SceneTreeViewer& viewer, std::size_t link) {
    const std::span<const float> velocities = analysis.velocities;
    const auto range = dof_range(viewer, link);
    // A range starting past the data gives an empty span, and one that runs over is cut: 8 to 12
    // over 10 velocities yields 2 values. The span is a view, so it must not outlive the storage
    // behind `analysis.velocities`.
    if (!range || range->begin >= velocities.size()) return {};
    return velocities.subspan(range->begin, std::min<std::size_t>(range->end, velocities.size()) - range->begin);
}

}  // namespace zirivirid::analyzer
