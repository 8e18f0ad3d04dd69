/*
 * Integrates a solid from its surface: each triangle spans a signed tetrahedron with the origin,
 * and the regions outside the solid cancel between triangles facing opposite ways. Volume takes
 * the place of mass, so dividing by it gives values per unit mass.
 */
#include "phys_inertia/mesh.hpp"

#include "phys_inertia/tetrahedron.hpp"
#include "principal.hpp"

namespace phys_inertia {

Inertia mesh(std::span<const Triangle> triangles) {
    // Sum of the signed tetrahedra from the origin over every triangle.
    float volume = 0.0f;
    Eigen::Vector3f moment = Eigen::Vector3f::Zero();
    Eigen::Matrix3f tensor = Eigen::Matrix3f::Zero();
    for (const Triangle& t : triangles) {
        const float v = t[0].dot(t[1].cross(t[2])) / 6.0f;
        volume += v;
        moment += v * (t[0] + t[1] + t[2]) / 4.0f;
        tensor += v * tetrahedron({Eigen::Vector3f::Zero(), t[0], t[1], t[2]});
    }
    if (volume == 0.0f) return Inertia{std::nullopt, std::nullopt, Eigen::Vector3f::Zero()};

    // All three sums change sign with the winding, so dividing by the signed volume cancels it.
    const Eigen::Vector3f center = moment / volume;
    Eigen::Matrix3f about_center = tensor / volume;
    if (center != Eigen::Vector3f::Zero()) about_center -= detail::parallel_axis(center);
    const Diagonalization principal = diagonalize(about_center);
    return Inertia{detail::principal_rotation(principal.rotation), detail::significant_center(center, 1e-5f),
                   principal.diagonal};
}

}  // namespace phys_inertia
