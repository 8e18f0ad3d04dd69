#pragma once

// Generalised winding numbers: about 1 inside a surface wound
// counter-clockwise seen from outside and 0 outside it, and still close to
// that where the surface has holes or overlapping pieces.

#include "rararerud_sdf_cooking/bvh.hpp"

#include <Eigen/Dense>

#include <span>
#include <vector>

namespace rararerud_sdf_cooking::bvh {

/// The solid angle of `triangle` seen from `point`, positive when the point
/// lies behind the triangle's counter-clockwise face.
double triangle_solid_angle(const Eigen::Vector3f& point, const Triangle& triangle);

/// Whether every edge (vertices matched by position) joins exactly two
/// triangles that run along it in opposite directions: then the parity of
/// ray crossings tells inside from outside, and winding numbers are needed
/// only for open or non-manifold surfaces.
bool closed_surface(std::span<const Triangle> triangles);

/// The winding number over a tree: exact for triangles near the point, each
/// far node as one dipole of its area-weighted normals.
class WindingNumbers {
public:
    /// `tree` must outlive this.
    explicit WindingNumbers(const SdfBuildBvh& tree);

    double at(const Eigen::Vector3f& point) const;

private:
    struct Dipole {
        Eigen::Vector3d centre;
        /// Sum of the triangles' normals scaled by their areas.
        Eigen::Vector3d normal_area;
        double area;
        double radius;
    };

    const SdfBuildBvh* tree_;
    std::vector<Dipole> dipoles_;
};

}  // namespace rararerud_sdf_cooking::bvh
