/*
 * Merges weighted, posed parts into one mass-normalised inertia. Each part's moments are scaled to
 * its mass, turned into its own frame, shifted to that frame's origin, posed and summed. The sum
 * is then moved to the common centre of mass, diagonalised and divided by the total mass.
 */
#include "phys_inertia/compound.hpp"

#include "phys_inertia/transformer.hpp"
#include "principal.hpp"

namespace phys_inertia {

CompoundInertia compound(std::vector<CompoundPart> parts, bool zero_if_massless) {
    if (parts.empty()) return {Inertia{std::nullopt, std::nullopt, Eigen::Vector3f::Constant(0.1f)}, 1.0f};

    InertiaTensorTransformer total;
    for (const CompoundPart& part : parts) {
        if (part.mass == 0.0f) {
            if (zero_if_massless) return {Inertia{std::nullopt, std::nullopt, Eigen::Vector3f::Zero()}, 0.0f};
            // Skipping keeps a zero mass out of add, which would divide 0 by 0 on a total that is
            // still empty.
            continue;
        }
        InertiaTensorTransformer body;
        body.mass = part.mass;
        const Eigen::Vector3f moments = part.principal_moments / part.reference_mass * part.mass;
        body.tensor = moments.asDiagonal();
        if (part.rotation) {
            const Eigen::Matrix3f r = part.rotation->toRotationMatrix();
            body.tensor = r * body.tensor * r.transpose();
        }
        if (part.center_of_mass != Eigen::Vector3f::Zero()) {
            // This shift has to come before transform, which takes the tensor to be about the
            // frame origin.
            body.tensor += part.mass * detail::parallel_axis(part.center_of_mass);
            body.center = part.center_of_mass;
        }
        body.transform(part.pose.rotation, part.pose.translation);
        total.add(body);
    }

    Eigen::Matrix3f about_center = total.tensor;
    if (total.center != Eigen::Vector3f::Zero()) about_center -= total.mass * detail::parallel_axis(total.center);
    const Diagonalization principal = diagonalize(about_center);
    return {Inertia{detail::principal_rotation(principal.rotation), detail::significant_center(total.center, 1e-6f),
                    principal.diagonal / total.mass},
            total.mass};
}

}  // namespace phys_inertia
