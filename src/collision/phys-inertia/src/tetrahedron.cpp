/*
 * Computes the second moments of a uniform tetrahedron in closed form from products of corner
 * coordinates. The mean of x^2 is a tenth of square_sum and the mean of xy a twentieth of
 * product_sum. The tensor adds two such squares on each diagonal entry and negates the products
 * off it.
 */
#include "phys_inertia/tetrahedron.hpp"

namespace phys_inertia {

namespace {

// Sum over i <= j of a_i a_j: every square and every pair product once.
float square_sum(const std::array<Eigen::Vector3f, 4>& p, int axis) {
    float sum = 0.0f;
    for (int i = 0; i < 4; ++i) {
        // Starting j at i counts each pair once: x values 0, a, 0, 0 give a^2, hence a mean of a^2
        // / 10.
        for (int j = i; j < 4; ++j) sum += p[i][axis] * p[j][axis];
    }
    return sum;
}

// Sum_i a_i b_i + (Sum_i a_i)(Sum_i b_i).
float product_sum(const std::array<Eigen::Vector3f, 4>& p, int a, int b) {
    float diagonal = 0.0f;
    float sum_a = 0.0f;
    float sum_b = 0.0f;
    for (int i = 0; i < 4; ++i) {
        diagonal += p[i][a] * p[i][b];
        sum_a += p[i][a];
        sum_b += p[i][b];
    }
    return diagonal + sum_a * sum_b;
}

}  // namespace

Eigen::Matrix3f tetrahedron(const std::array<Eigen::Vector3f, 4>& points) {
    const float sxx = square_sum(points, 0);
    const float syy = square_sum(points, 1);
    const float szz = square_sum(points, 2);
    const float ixy = -0.05f * product_sum(points, 0, 1);
    const float ixz = -0.05f * product_sum(points, 0, 2);
    const float iyz = -0.05f * product_sum(points, 1, 2);
    Eigen::Matrix3f tensor;
    tensor << 0.1f * (syy + szz), ixy, ixz,
              ixy, 0.1f * (sxx + szz), iyz,
              ixz, iyz, 0.1f * (sxx + syy);
    return tensor;
}

}  // namespace phys_inertia
