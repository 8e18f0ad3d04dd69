/*
 * Compiles the fixed tendons and the contact exclusions of an MJCF model into scene descriptor
 * types. compile_tendons walks the sections and hands each fixed tendon to compile_fixed, which
 * draws on spring_length and the force helpers. get_tendon_ranges then works on that compiled
 * output, so it has to run after compile_tendons; compile_contact is independent of both.
 */
#include "mjcf2tsd/tendon.hpp"

#include "mjcf2tsd/body.hpp"
#include "mjcf2tsd/force.hpp"
#include "mjcf2tsd/located.hpp"

#include <common_compiler/error.hpp>
#include <vorrik_utils/format.hpp>

#include <fmt/format.h>

namespace mjcf2tsd {
namespace {

namespace td = tarquen_scene_descriptor::tendon;

// The count of numbers picks the form: none gives Automatic, {0.3} gives Fixed 0.3, and {0.1, 0.3}
// gives the range 0.1 to 0.3.
td::SpringLengthType spring_length(const std::vector<float>& values) {
    if (values.empty()) return {td::SpringLengthType::Automatic{}};
    if (values.size() == 1) return {td::SpringLengthType::Fixed{values[0]}};
    // Written as a negated >= so that a NaN in either bound is refused too; equal bounds pass.
    if (!(values[1] >= values[0])) {
        throw common_compiler::LoadError::compile(fmt::format(
            "Range lower bound must be less than or equal to upper bound: {}",
            vorrik_utils::format::list(std::array{values[0], values[1]},
                                       [](float v) { return vorrik_utils::format::debug_f32(v); })));
    }
    return {td::SpringLengthType::Range{{values[0], values[1]}}};
}

td::JointTendon compile_fixed(const mjcf::Fixed& fixed, const CompileOptions& options) {
    td::JointTendon out;
    out.limit_force = force::impedance_model(force::to_list(fixed.solreflimit), force::to_list(fixed.solimplimit));
    // A null result leaves out.spring unset. A non-null one must hold the StiffnessDamping
    // alternative, or std::get throws.
    if (auto coeff = force::spring(std::nullopt, fixed.stiffness, fixed.damping)) {
        out.spring = std::get<tarquen_scene_descriptor::force::SpringDampCoeff::StiffnessDamping>(coeff->value).value;
    }
    out.spring_length = spring_length(fixed.springlength);
    out.frictionloss = fixed.frictionloss.value_or(0.0F);
    out.friction_damping = force::friction_damping(force::to_list(fixed.solreffriction), force::to_list(fixed.solimpfriction));
    std::optional<std::array<float, 2>> range;
    if (fixed.range) range = std::array{(*fixed.range)[0], (*fixed.range)[1]};
    // The limit depends on the limited attribute, the range and the auto_limits option together,
    // so a tendon can end up without one even if a range is written.
    out.limit = obtain_range(fixed.limited, range, options.auto_limits, "tendon limited");
    for (const mjcf::tendon::Joint& joint : fixed.joint) out.joints.push_back({joint.joint, joint.coef});
    out.name = fixed.name;
    return out;
}

}  // namespace

std::vector<td::JointTendon> compile_tendons(const std::vector<mjcf::Tendon>& sections, const CompileOptions& options) {
    std::vector<td::JointTendon> out;
    for (const mjcf::Tendon& section : sections) {
        for (const mjcf::Fixed& fixed : section.fixed) {
            // The call runs inside at_element with the element's info, which ties the compile of
            // this tendon to its place in the source.
            out.push_back(at_element(fixed.info, [&] { return compile_fixed(fixed, options); }));
        }
    }
    return out;
}

// Tendons lacking a name or a limit get no entry, so a failed lookup can mean either. Where two
// limited tendons share a name, the later one's range replaces the earlier.
std::map<std::string, tarquen_scene_descriptor::physics::Range> get_tendon_ranges(const std::vector<td::JointTendon>& tendons) {
    std::map<std::string, tarquen_scene_descriptor::physics::Range> out;
    for (const td::JointTendon& tendon : tendons) {
        if (tendon.name && tendon.limit) out[*tendon.name] = *tendon.limit;
    }
    return out;
}

tarquen_scene_descriptor::collision::CollisionIgnores compile_contact(const std::vector<mjcf::Contact>& sections) {
    tarquen_scene_descriptor::collision::CollisionIgnores out;
    for (const mjcf::Contact& section : sections) {
        for (const mjcf::Exclude& exclude : section.exclude) out.link_pairs.push_back({exclude.body1, exclude.body2});
    }
    return out;
}

}  // namespace mjcf2tsd
