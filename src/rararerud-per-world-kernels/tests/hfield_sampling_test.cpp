/*
 * Tests of height field sampling, from single local points up to whole scan patterns. The grid
 * tests fix the layout: heights run row by row, x follows the column, y follows the row, and the
 * field is centred on its origin. Later tests build on that, comparing posed fields with the local
 * sampler, and scans with an analytic plane and with the per-point query.
 */
#include "rararerud_per_world_kernels/hfield_sampling.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <numbers>
#include <random>
#include <span>
#include <vector>

namespace {

namespace k = rararerud_py::kernels;
using k::HFieldSampleGrid;
using k::Pose;

constexpr float kPi = std::numbers::pi_v<float>;

// Builds the sample grid from sizes and spacing alone; the heights are passed to the sampler
// separately, so the field here has none.
HFieldSampleGrid grid(std::uint64_t rows, std::uint64_t cols, float dx, float dy) {
    rararerud_core::model::hfield::HField field;
    field.nrow = rows;
    field.ncol = cols;
    field.cell_size = {dx, dy};
    return HFieldSampleGrid::of(field);
}

// The axis must have unit length, as AngleAxis does not normalise it; the callers pass coordinate
// axes.
Eigen::Quaternionf about(const Eigen::Vector3f& axis, float angle) {
    return Eigen::Quaternionf(Eigen::AngleAxisf(angle, axis));
}

TEST(HFieldSampling, GridIsCentredOnTheOrigin) {
    const HFieldSampleGrid g = grid(3, 5, 0.5f, 2.0f);
    EXPECT_EQ(g.rows, 3u);
    EXPECT_EQ(g.cols, 5u);
    // The origin offset is half the extent between the outer samples: (5 − 1) · 0.5 / 2 = 1 along
    // x and (3 − 1) · 2 / 2 = 2 along y.
    EXPECT_FLOAT_EQ(g.ox, 1.0f);
    EXPECT_FLOAT_EQ(g.oy, 2.0f);
}

TEST(HFieldSampling, BilinearHeightsClampedToTheEdges) {
    const std::vector<float> square{0, 1, 2, 3};
    const std::vector<float> nine{0, 1, 2, 3, 4, 5, 6, 7, 8};
    const std::vector<float> column{1, 5, 9};
    const std::vector<float> single{7};
    const float inf = std::numeric_limits<float>::infinity();
    // Each case points to its heights, so the vectors above must outlive the table.
    struct Case {
        const std::vector<float>* heights;
        HFieldSampleGrid grid;
        float x, y, expected;
    };
    // For the nine heights, x = 0.5 gives column 0.5 + 1 = 1.5 and y = 0 gives row 1, halfway
    // between 4 and 5. Points outside take the nearest edge, so x = inf at y = 0 reads the last
    // column of the middle row, 5.
    const Case cases[] = {
        {&square, grid(2, 2, 1, 1), 0.0f, 0.0f, 1.5f},
        {&square, grid(2, 2, 1, 1), -0.5f, -0.5f, 0.0f},
        {&square, grid(2, 2, 1, 1), 0.5f, -0.5f, 1.0f},
        {&square, grid(2, 2, 1, 1), -0.5f, 0.5f, 2.0f},
        {&square, grid(2, 2, 1, 1), 10.0f, 10.0f, 3.0f},
        {&nine, grid(3, 3, 1, 1), 0.0f, 0.0f, 4.0f},
        {&nine, grid(3, 3, 1, 1), 0.5f, 0.0f, 4.5f},
        {&nine, grid(3, 3, 1, 1), -1.0f, -1.0f, 0.0f},
        {&nine, grid(3, 3, 1, 1), 1.0f, 1.0f, 8.0f},
        {&nine, grid(3, 3, 1, 1), 5.0f, 5.0f, 8.0f},
        {&nine, grid(3, 3, 1, 1), inf, 0.0f, 5.0f},
        {&nine, grid(3, 3, 1, 1), -inf, -inf, 0.0f},
        // One column of three rows, 2 apart: only y interpolates.
        {&column, grid(3, 1, 1, 2), 4.0f, 1.0f, 7.0f},
        {&single, grid(1, 1, 1, 1), -3.0f, 2.0f, 7.0f},
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(k::sample_hfield_local_z(*c.heights, c.grid, c.x, c.y), c.expected)
            << "at (" << c.x << ", " << c.y << ")";
    }
    // A NaN coordinate has to come out as NaN and not be clamped to some edge height.
    EXPECT_TRUE(std::isnan(k::sample_hfield_local_z(nine, grid(3, 3, 1, 1), std::nanf(""), 0.0f)));
}

// The heights of one field often sit inside a larger buffer (every field of a
// model in one table): a read one past the last height meets the next
// field's data, not a guard page. A NaN just past the field shows any such
// read, even one weighted by zero.
TEST(HFieldSampling, TheFarCornerOfATwoByTwoFieldReadsNoHeightPastTheField) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<float> guarded{0, 1, 2, 3, nan, nan, nan};
    // The span covers the four real heights only, with the NaNs directly behind it in the same
    // allocation. An index one too far therefore stays inside the vector and shows up in the
    // result.
    const std::span<const float> square(guarded.data(), 4);
    const HFieldSampleGrid g = grid(2, 2, 1, 1);
    const Pose origin{Eigen::Quaternionf::Identity(), Eigen::Vector3f::Zero()};
    // Points on the last row, the last column or both, where a neighbour at index + 1 would lie
    // outside. At (0.5, 0.25) the row is 0.75 in the last column, so the height is 1 + 0.75 · (3 −
    // 1) = 2.5.
    for (const auto [x, y, expected] : {std::array{0.5f, 0.5f, 3.0f}, {0.5f, -0.5f, 1.0f}, {-0.5f, 0.5f, 2.0f},
                                        {10.0f, 10.0f, 3.0f}, {0.5f, 0.25f, 2.5f}, {0.25f, 0.5f, 2.75f}}) {
        EXPECT_FLOAT_EQ(k::sample_hfield_local_z(square, g, x, y), expected) << "at (" << x << ", " << y << ")";
        // With the field at the identity pose, world and local heights agree, so one expected
        // value serves both paths.
        EXPECT_FLOAT_EQ(k::hfield_world_height(square, g, origin, x, y), expected) << "at (" << x << ", " << y << ")";
    }
    // Two x, y pairs: the corner itself and a point far outside that is clamped to it.
    const std::array<float, 4> xy{0.5f, 0.5f, 9.0f, 9.0f};
    std::array<float, 2> row{};
    k::sample_heights(square, g, origin, xy, row);
    EXPECT_EQ(row, (std::array<float, 2>{3.0f, 3.0f}));
    const std::array<std::array<float, 2>, 1> corner{{{0.5f, 0.5f}}};
    std::array<float, 1> scanned{};
    // With both poses at the origin the heading is zero, so the offset is itself the sampled
    // point.
    k::scan_terrain(square, g, origin, origin, corner, false, scanned);
    EXPECT_FLOAT_EQ(scanned[0], 3.0f);
}

TEST(HFieldSampling, WorldHeightsFollowTheFieldPose) {
    const std::vector<float> nine{0, 1, 2, 3, 4, 5, 6, 7, 8};
    const HFieldSampleGrid g = grid(3, 3, 1, 1);
    const Pose moved{Eigen::Quaternionf::Identity(), {1, 2, 3}};
    // The point lies over the field's centre: local height 4 plus the field's own z of 3. Half a
    // cell further along x gives 4.5 + 3.
    EXPECT_FLOAT_EQ(k::hfield_world_height(nine, g, moved, 1.0f, 2.0f), 7.0f);
    EXPECT_FLOAT_EQ(k::hfield_world_height(nine, g, moved, 1.5f, 2.0f), 7.5f);
    // Turned a quarter about z, the field answers at (x, y) what the
    // unturned one answers at (y, −x).
    const Pose turned{about(Eigen::Vector3f::UnitZ(), kPi / 2), Eigen::Vector3f::Zero()};
    // The points stay within the field's half extent of 1, so no clamping takes part. At (0.5, 0)
    // the local point is (0, −0.5), halfway between heights 1 and 4, which gives 2.5.
    for (const auto [x, y] : {std::array{0.5f, 0.0f}, {0.0f, 0.5f}, {-0.3f, 0.8f}, {0.9f, -0.2f}}) {
        EXPECT_NEAR(k::hfield_world_height(nine, g, turned, x, y), k::sample_hfield_local_z(nine, g, y, -x), 1e-5f);
    }
}

TEST(HFieldSampling, HeadingYawAtTheQuarterTurnsIgnoresRollAndPitch) {
    for (const float yaw : {0.0f, kPi / 2, -kPi / 2, kPi / 4, 3 * kPi / 4}) {
        EXPECT_NEAR(k::heading_yaw(about(Eigen::Vector3f::UnitZ(), yaw)), yaw, 1e-6f);
        // Yaw is applied last. Roll leaves the x axis where it is, and a pitch of 0.4 moves that
        // axis only within its vertical plane, so its horizontal direction still points along yaw.
        const Eigen::Quaternionf tilted =
            about(Eigen::Vector3f::UnitZ(), yaw) * about(Eigen::Vector3f::UnitY(), 0.4f) * about(Eigen::Vector3f::UnitX(), -0.7f);
        EXPECT_NEAR(k::heading_yaw(tilted), yaw, 1e-5f);
    }
    // A half turn may come back as π or −π, which are the same heading, so only the size is
    // compared.
    EXPECT_NEAR(std::abs(k::heading_yaw(about(Eigen::Vector3f::UnitZ(), kPi))), kPi, 1e-6f);
}

// A sloped field z = a·x + b·y + c is reproduced exactly by bilinear
// interpolation, so a scan under a yawed, tilted frame must match the plane.
TEST(HFieldSampling, ScansOfASlopedFieldMatchTheAnalyticPlaneUnderAYawedFrame) {
    const float a = 0.3f, b = -0.2f, c = 0.1f;
    const std::uint64_t rows = 11, cols = 21;
    // Spans ±5 in x and ±2.5 in y about the field's centre. The scanned points all stay inside,
    // which matters because a clamped point would leave the plane.
    const HFieldSampleGrid g = grid(rows, cols, 0.5f, 0.5f);
    std::vector<float> heights;
    for (std::uint64_t r = 0; r < rows; ++r) {
        for (std::uint64_t col = 0; col < cols; ++col) {
            // Pushed row by row, with x taken from the column and y from the row, to match the
            // layout the sampler reads.
            heights.push_back(a * (col * g.dx - g.ox) + b * (r * g.dy - g.oy) + c);
        }
    }
    const Pose field{Eigen::Quaternionf::Identity(), {0.5f, -0.25f, 0.75f}};
    const float yaw = 0.6f;
    // The roll of 0.3 is applied before the yaw, so it tilts the frame without changing its
    // heading; the offsets must turn by 0.6 alone.
    const Pose frame{about(Eigen::Vector3f::UnitZ(), yaw) * about(Eigen::Vector3f::UnitX(), 0.3f), {1.0f, 0.5f, 2.0f}};
    const std::vector<std::array<float, 2>> offsets{{0, 0}, {1, 0}, {0, 1}, {-1.5f, 0.5f}, {0.25f, -2.0f}};
    std::vector<float> heights_out(offsets.size()), clearance_out(offsets.size());
    k::scan_terrain(heights, g, field, frame, offsets, false, heights_out);
    // The flag switches the output from the world height to the frame's z minus that height.
    k::scan_terrain(heights, g, field, frame, offsets, true, clearance_out);
    for (std::size_t i = 0; i < offsets.size(); ++i) {
        const auto [ox, oy] = offsets[i];
        const float x = frame.translation.x() + std::cos(yaw) * ox - std::sin(yaw) * oy;
        const float y = frame.translation.y() + std::sin(yaw) * ox + std::cos(yaw) * oy;
        // The plane is defined in field coordinates, so the point is shifted back by the field's
        // translation and the field's z is added to the result.
        const float plane = a * (x - field.translation.x()) + b * (y - field.translation.y()) + c + field.translation.z();
        EXPECT_NEAR(heights_out[i], plane, 1e-5f) << "offset " << i;
        EXPECT_NEAR(clearance_out[i], frame.translation.z() - plane, 1e-5f) << "offset " << i;
    }
}

// The scan folds the heading and the field's pose into one map per world; it
// must answer what the plain per-point query answers at the turned point, for
// tilted fields and points beyond the edges too.
TEST(HFieldSampling, ScansAgreeWithThePerPointWorldHeight) {
    // The half extents are 1.2 and 1.35, while offsets reach 3 and frames 2 along each axis, so
    // many of the points fall beyond the edges.
    const HFieldSampleGrid g = grid(7, 9, 0.3f, 0.45f);
    // A fixed seed makes a failing trial repeatable.
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    std::vector<float> heights(g.rows * g.cols);
    for (float& h : heights) h = unit(rng);
    const auto turn = [&] {
        return Eigen::Quaternionf(Eigen::Vector4f(unit(rng), unit(rng), unit(rng), unit(rng))).normalized();
    };
    std::vector<std::array<float, 2>> offsets(40);
    std::vector<float> row(offsets.size()), clearance(offsets.size());
    for (int trial = 0; trial < 500; ++trial) {
        for (auto& [ox, oy] : offsets) ox = 3.0f * unit(rng), oy = 3.0f * unit(rng);
        // Even trials tilt the field freely; odd ones only turn it about z, so both kinds of pose
        // are covered.
        const Pose field{trial % 2 == 0 ? turn() : about(Eigen::Vector3f::UnitZ(), kPi * unit(rng)),
                         {unit(rng), unit(rng), unit(rng)}};
        const Pose frame{turn(), {2.0f * unit(rng), 2.0f * unit(rng), 1.0f + unit(rng)}};
        k::scan_terrain(heights, g, field, frame, offsets, false, row);
        k::scan_terrain(heights, g, field, frame, offsets, true, clearance);
        const float yaw = k::heading_yaw(frame.rotation);
        for (std::size_t i = 0; i < offsets.size(); ++i) {
            const auto [ox, oy] = offsets[i];
            const float x = frame.translation.x() + std::cos(yaw) * ox - std::sin(yaw) * oy;
            const float y = frame.translation.y() + std::sin(yaw) * ox + std::cos(yaw) * oy;
            // The per-point query is the reference here. It gets the offset turned by the heading
            // alone and moved to the frame's position, not the frame's full rotation.
            const float want = k::hfield_world_height(heights, g, field, x, y);
            ASSERT_NEAR(row[i], want, 2e-5f) << "trial " << trial << " offset " << i;
            ASSERT_NEAR(clearance[i], frame.translation.z() - want, 2e-5f) << "trial " << trial << " offset " << i;
        }
    }
}

TEST(HFieldSampling, AQuarterTurnedFrameTurnsThePattern) {
    // Heights equal to x along a row: the sample reads back the world x.
    const HFieldSampleGrid g = grid(2, 41, 0.25f, 10.0f);
    std::vector<float> heights;
    for (int r = 0; r < 2; ++r) {
        for (int col = 0; col < 41; ++col) heights.push_back(col * g.dx - g.ox);
    }
    // The expected values need an unmoved field, so this relies on a default Pose being the
    // identity.
    const Pose field;
    const Pose frame{about(Eigen::Vector3f::UnitZ(), kPi / 2), {1.0f, 2.0f, 0.0f}};
    // The quarter turn sends (1, 0) to (0, 1) and (0, 1) to (−1, 0). Around the frame at (1, 2)
    // this gives the world points (1, 3) and (0, 2).
    const std::array<std::array<float, 2>, 2> offsets{{{1, 0}, {0, 1}}};
    std::array<float, 2> row{};
    k::scan_terrain(heights, g, field, frame, offsets, false, row);
    EXPECT_NEAR(row[0], 1.0f, 1e-5f);  // (px, py + 1)
    EXPECT_NEAR(row[1], 0.0f, 1e-5f);  // (px − 1, py)
}

TEST(HFieldSampling, SharedPointsGiveOneHeightPerPointAndNoPointsNothing) {
    const std::vector<float> nine{0, 1, 2, 3, 4, 5, 6, 7, 8};
    // Three points as flat x, y pairs: the centre, half a cell along x, and one outside that is
    // clamped to the last corner.
    const std::vector<float> xy{0.0f, 0.0f, 0.5f, 0.0f, 5.0f, 5.0f};
    std::array<float, 3> row{};
    k::sample_heights(nine, grid(3, 3, 1, 1), Pose{}, xy, row);
    EXPECT_EQ(row, (std::array<float, 3>{4.0f, 4.5f, 8.0f}));
    // An empty point list with an empty row must simply return.
    k::sample_heights(nine, grid(3, 3, 1, 1), Pose{}, {}, std::span<float>{});
}

}  // namespace
