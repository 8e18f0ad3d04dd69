#include "rararerud_core/algorithm/inertia_matrix_method.hpp"

#include "rararerud_core/algorithm/forward_kinematics.hpp"
#include "rararerud_core/algorithm/rne.hpp"
#include "rararerud_core/index_error.hpp"

#include "tarquen_math/spatial/articulated_inertia.hpp"

#include "vorrik_utils/check.hpp"

#include <array>

namespace rararerud_core::algorithm::inertia_matrix_method::composite_rigidbody_algrithm {

namespace {

using model::scene::LowPhyScene;
using tarquen_math::spatial::spatial_inertia::ArticulatedBodyInertia;
using tarquen_math::spatial::spatial_vec::ForceVector;
using tarquen_math::spatial::spatial_vec::MotionVector;

/// One articulation's n × n block, row-major, with checked element access.
class Block {
public:
    Block(std::span<float> storage, std::uint64_t offset, std::uint64_t n) : n_(n) {
        if (offset > storage.size() || n * n > storage.size() - offset) {
            throw IndexError(fmt::format("mass-matrix block {}..{} out of range ({})", offset, offset + n * n,
                                         storage.size()));
        }
        data_ = storage.subspan(offset, n * n);
    }

    float& at(std::uint64_t row, std::uint64_t col) {
        vorrik_utils::check::matrix_index(row < n_ && col < n_);
        return data_[row * n_ + col];
    }

private:
    std::span<float> data_;
    std::uint64_t n_;
};

struct JointDofs {
    std::uint64_t first;  // global
    std::uint64_t count;
};

JointDofs joint_dofs(const LowPhyScene& scene, std::uint64_t link) {
    const model::joint::LowJoint& joint = forward_kinematics::link_joint(scene, link);
    return {joint.dof_vel_index, joint.num_dof()};
}

std::uint64_t local_index(std::uint64_t dof, std::uint64_t dof_start) {
    vorrik_utils::check::matrix_index(dof >= dof_start);
    return dof - dof_start;
}

}  // namespace

void compute_generalized_inertia_matrix(const LowPhyScene& scene, const model::link::LinkInertias& inertias,
                                        const GeneralizedInertiaInput& input, vorrik_utils::mem::ObjectPools& mems) {
    const std::size_t num_links = scene.links.size();
    if (inertias.inertias.size() < num_links || input.local_transforms.size() < num_links) {
        throw IndexError(fmt::format("{} link inertias and {} link transforms for {} links",
                                     inertias.inertias.size(), input.local_transforms.size(), num_links));
    }
    auto composite_guard = mems.take<std::vector<ArticulatedBodyInertia>>();
    std::vector<ArticulatedBodyInertia>& composite = *composite_guard;
    composite.reserve(num_links);
    for (std::size_t i = 0; i < num_links; ++i) {
        composite.push_back(ArticulatedBodyInertia::from_rigid_body(inertias.inertias[i]));
    }

    for (const model::articulation::Articulation& art : scene.articulations.articulations) {
        if (art.num_link == 0) continue;
        if (art.link_start + art.num_link > num_links || art.link_start == 0) {
            throw IndexError(fmt::format("articulation links {}..{} out of range ({})", art.link_start,
                                         art.link_start + art.num_link, num_links));
        }
        Block block(input.mass_matrix, art.mass_matrix_offset, art.num_dof);
        for (std::uint64_t link = art.link_start + art.num_link; link-- > art.link_start;) {
            const std::uint64_t parent = forward_kinematics::link_parent(scene, link);
            const auto& x_link = input.local_transforms[link];
            if (parent != 0) composite[parent] += composite[link].transform_to_source(x_link);

            const JointDofs dofs = joint_dofs(scene, link);
            const std::uint64_t t = local_index(dofs.first, art.dof_start);
            std::array<ForceVector, 3> f;
            for (std::uint64_t a = 0; a < dofs.count; ++a) {
                f[a] = composite[link] * rne::dof_motion_axis(scene, dofs.first + a);
            }
            for (std::uint64_t a = 0; a < dofs.count; ++a) {
                const MotionVector s = rne::dof_motion_axis(scene, dofs.first + a);
                for (std::uint64_t b = 0; b < dofs.count; ++b) {
                    block.at(t + a, t + b) = tarquen_math::spatial::spatial_vec::dot(s, f[b]);
                }
            }

            std::uint64_t child = link;
            std::uint64_t ancestor = parent;
            while (ancestor != 0) {
                const auto& x_child = input.local_transforms[child];
                for (std::uint64_t a = 0; a < dofs.count; ++a) f[a] = x_child.transpose_apply_force(f[a]);
                const JointDofs up = joint_dofs(scene, ancestor);
                const std::uint64_t c = local_index(up.first, art.dof_start);
                for (std::uint64_t b = 0; b < up.count; ++b) {
                    const MotionVector s = rne::dof_motion_axis(scene, up.first + b);
                    for (std::uint64_t a = 0; a < dofs.count; ++a) {
                        const float value = tarquen_math::spatial::spatial_vec::dot(s, f[a]);
                        block.at(t + a, c + b) = value;
                        block.at(c + b, t + a) = value;
                    }
                }
                child = ancestor;
                ancestor = forward_kinematics::link_parent(scene, ancestor);
            }
        }
    }
}

}  // namespace rararerud_core::algorithm::inertia_matrix_method::composite_rigidbody_algrithm
