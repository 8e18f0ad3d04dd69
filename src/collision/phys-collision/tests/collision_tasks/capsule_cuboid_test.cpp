#include "support.hpp"

#include <gtest/gtest.h>

#include <random>

namespace phys_collision::testing {
namespace {

// A capsule centre on a cuboid mid plane can leave no face aligned with the
// winning normal; the contacts must still have depths bounded by the shapes.
TEST(CapsuleCuboidTester, CentreOnAMidPlaneGivesBoundedDepths) {
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> place(-1.0f, 1.0f);
    std::normal_distribution<float> normal;
    std::vector<PairInput> inputs;
    for (int i = 0; i < 400; ++i) {
        Eigen::Vector3f centre(place(rng), place(rng), place(rng));
        centre[i % 3] = 0.0f;
        const Eigen::Quaternionf qa = Eigen::Quaternionf(normal(rng), normal(rng), normal(rng), normal(rng)).normalized();
        // The cuboid unrotated: the capsule centre is -offset in its frame.
        inputs.push_back(pair(capsule(0.6f, 0.2f), cuboid(0.5f, 0.4f, 0.3f), -centre, qa));
    }
    const auto reports = run_pairs(inputs, std::vector<float>(inputs.size(), 0.01f));
    std::size_t touching = 0;
    for (const Reported& r : reports) {
        touching += r.manifold.count > 0;
        for (std::size_t k = 0; k < r.manifold.count; ++k) {
            EXPECT_LT(std::abs(r.manifold.contacts[k].depth), 2.0f) << "pair " << r.user_value;
        }
    }
    EXPECT_GT(touching, 200u);
}

}  // namespace
}  // namespace phys_collision::testing
