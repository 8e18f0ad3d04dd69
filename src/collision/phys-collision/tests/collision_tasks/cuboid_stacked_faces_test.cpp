// A box resting on an equal box: their faces coincide to within rounding, a
// nudge or a micro-radian turn. Every corner of the shared face is a contact
// at the overlap's depth; a corner lost to an edge that runs a hair outside
// the other face's side, too close to parallel to clip, let go of its load.

#include "support.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

namespace phys_collision::testing {
namespace {

TEST(CuboidStackedFaces, EveryCornerOfANearlyCoincidentFaceIsAContact) {
    const Eigen::Vector3f half(0.1f, 0.1f, 0.05f);
    const float overlap = 5e-4f;
    const std::array<float, 8> shifts{0.0f, 1e-7f, -1e-7f, 3e-6f, -3e-6f, 1e-4f, -1e-4f, 2e-4f};
    const std::array<float, 4> turns{0.0f, 1e-5f, -1e-5f, 1e-4f};
    int cases = 0;
    int short_cases = 0;
    std::string first_short;
    for (const float margin : {0.0f, 0.002f}) {
        for (const float dx : shifts) {
            for (const float dy : shifts) {
                for (const float yaw : turns) {
                    for (const float tilt : turns) {
                        const Eigen::Quaternionf turned(Eigen::AngleAxisf(yaw, Eigen::Vector3f::UnitZ()) *
                                                        Eigen::AngleAxisf(tilt, Eigen::Vector3f::UnitX()));
                        const ConvexContactManifold m =
                            run_one(pair(cuboid(half.x(), half.y(), half.z()), cuboid(half.x(), half.y(), half.z()),
                                         {dx, dy, 2.0f * half.z() - overlap}, identity, turned),
                                    margin);
                        ++cases;
                        // One contact per quadrant of the face, each as deep as the overlap
                        // there and at the corner of the two faces' common rectangle, as far
                        // off as the turns move the upper face's corners.
                        const float off_corner = 1e-6f + half.x() * std::abs(yaw) + half.z() * std::abs(tilt);
                        std::array<int, 4> quadrants{};
                        bool deep = true;
                        bool at_corners = true;
                        for (std::uint64_t k = 0; k < m.count; ++k) {
                            const ContactPoint& c = m.contacts[k];
                            const bool right = c.offset.x() > 0.0f;
                            const bool far = c.offset.y() > 0.0f;
                            ++quadrants[(right ? 1 : 0) + (far ? 2 : 0)];
                            deep = deep && std::abs(c.depth - overlap) < 2e-5f;
                            const float corner_x = right ? std::min(half.x(), half.x() + dx) : std::max(-half.x(), dx - half.x());
                            const float corner_y = far ? std::min(half.y(), half.y() + dy) : std::max(-half.y(), dy - half.y());
                            at_corners = at_corners && std::abs(c.offset.x() - corner_x) <= off_corner &&
                                         std::abs(c.offset.y() - corner_y) <= off_corner;
                        }
                        const bool whole =
                            m.count == 4 && quadrants == std::array<int, 4>{1, 1, 1, 1} && deep && at_corners;
                        if (!whole && short_cases++ == 0) {
                            first_short = "margin " + std::to_string(margin) + " shift (" + std::to_string(dx) + ", " +
                                          std::to_string(dy) + ") yaw " + std::to_string(yaw) + " tilt " +
                                          std::to_string(tilt) + ": " + std::to_string(m.count) + " contacts";
                        }
                    }
                }
            }
        }
    }
    EXPECT_EQ(short_cases, 0) << "of " << cases << ", first " << first_short;
}

}  // namespace
}  // namespace phys_collision::testing
