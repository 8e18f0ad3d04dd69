/*
 * Checks the decomposition entry points at their edges: which settings and meshes are accepted,
 * the exact text of each refusal, and the state left behind by a failure. Two tables drive
 * parameterised tests that start from a default configuration and compare the caught error with
 * the expected text. The remaining tests call the lower layers directly, namely the mesh view
 * constructor, the raw decompose call, the global lock and the C shims. Where several inputs are
 * bad at once, the expected text also pins the order of the checks.
 */
#include "test_support/solid_meshes.hpp"

#include <rararerud_coacd/inner.hpp>
#include <rararerud_coacd/native.hpp>

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <optional>
#include <string>

namespace {

using namespace rararerud_coacd;
using rararerud_coacd::testing::box;

// One row of the settings table. `name` becomes the test's suffix, so it must be unique and hold
// only letters, digits and underscores.
struct SettingCase {
    const char* name;
    std::function<void(CoACDConfig&)> change;
    /// Absent: accepted.
    std::optional<std::string> error;
};

class Settings : public ::testing::TestWithParam<SettingCase> {};

// Applies one change to a default configuration and decomposes a unit box. Both outcomes are
// checked: a normal return requires that the row has no error text, and a `CoACDError` requires
// that it has one.
TEST_P(Settings, AreCheckedWithTheirTexts) {
    CoACDConfig config;
    GetParam().change(config);
    try {
        const DecomposeResult result = decompose_convex(box(1, 1, 1), config);
        EXPECT_FALSE(GetParam().error) << "accepted";
        EXPECT_GE(result.part_count, 1u);
    } catch (const CoACDError& error) {
        // Must be an ASSERT: it leaves the test before the next line dereferences an absent text.
        ASSERT_TRUE(GetParam().error) << error.what();
        EXPECT_EQ(error.what(), *GetParam().error);
    }
}

// The shared start of the threshold messages; each row appends the number as the message prints
// it, such as "1.5", "0" or "NaN".
const std::string kThreshold = "threshold must be finite and positive, and <= 1.0 unless real_metric is enabled, got ";

// Rows sit on both sides of each limit: 5 and 1000 pass for prep_resolution while 4 and 1001 fail.
// The margin -0.0 passes because it compares equal to zero, while -1e-300 is refused. That value
// is expected in plain decimal notation, not with an exponent: 299 zeros after the point and then
// the 1.
INSTANTIATE_TEST_SUITE_P(
    Table, Settings,
    ::testing::Values(
        SettingCase{"threshold_one", [](CoACDConfig& c) { c.threshold = 1.0; }, std::nullopt},
        SettingCase{"threshold_above_one", [](CoACDConfig& c) { c.threshold = 1.5; }, kThreshold + "1.5"},
        SettingCase{"threshold_above_one_real_metric",
                    [](CoACDConfig& c) {
                        // The same 1.5 that the row above refuses; only real_metric lifts the
                        // upper limit of 1.0.
                        c.threshold = 1.5;
                        c.real_metric = true;
                    },
                    std::nullopt},
        SettingCase{"threshold_zero", [](CoACDConfig& c) { c.threshold = 0.0; }, kThreshold + "0"},
        SettingCase{"threshold_negative", [](CoACDConfig& c) { c.threshold = -0.5; }, kThreshold + "-0.5"},
        SettingCase{"threshold_inf", [](CoACDConfig& c) { c.threshold = std::numeric_limits<double>::infinity(); },
                    kThreshold + "inf"},
        SettingCase{"threshold_nan", [](CoACDConfig& c) { c.threshold = std::numeric_limits<double>::quiet_NaN(); },
                    kThreshold + "NaN"},
        SettingCase{"threshold_subnormal",
                    [](CoACDConfig& c) {
                        // The smallest positive double: it must pass the "positive" check and not
                        // be treated as zero.
                        c.threshold = std::numeric_limits<double>::denorm_min();
                        c.max_convex_hull = 2;
                    },
                    std::nullopt},
        SettingCase{"hulls_unlimited", [](CoACDConfig& c) { c.max_convex_hull = -1; }, std::nullopt},
        SettingCase{"hulls_one", [](CoACDConfig& c) { c.max_convex_hull = 1; }, std::nullopt},
        SettingCase{"hulls_zero", [](CoACDConfig& c) { c.max_convex_hull = 0; },
                    "invalid input: max_convex_hull must be -1 or positive, got 0"},
        SettingCase{"hulls_minus_two", [](CoACDConfig& c) { c.max_convex_hull = -2; },
                    "invalid input: max_convex_hull must be -1 or positive, got -2"},
        SettingCase{"prep_5", [](CoACDConfig& c) { c.prep_resolution = 5; }, std::nullopt},
        SettingCase{"prep_1000", [](CoACDConfig& c) { c.prep_resolution = 1000; }, std::nullopt},
        SettingCase{"prep_4", [](CoACDConfig& c) { c.prep_resolution = 4; },
                    "prep_resolution must be in [5, 1000], got 4"},
        SettingCase{"prep_1001", [](CoACDConfig& c) { c.prep_resolution = 1001; },
                    "prep_resolution must be in [5, 1000], got 1001"},
        SettingCase{"samples", [](CoACDConfig& c) { c.sample_resolution = 0; },
                    "invalid input: sample_resolution must be positive, got 0"},
        SettingCase{"nodes", [](CoACDConfig& c) { c.mcts_nodes = -3; }, "invalid input: mcts_nodes must be positive, got -3"},
        SettingCase{"iterations", [](CoACDConfig& c) { c.mcts_iteration = 0; },
                    "invalid input: mcts_iteration must be positive, got 0"},
        SettingCase{"depth", [](CoACDConfig& c) { c.mcts_max_depth = 0; },
                    "invalid input: mcts_max_depth must be positive, got 0"},
        SettingCase{"vertices", [](CoACDConfig& c) { c.max_ch_vertex = 0; },
                    "invalid input: max_ch_vertex must be positive, got 0"},
        SettingCase{"first_failing_setting_wins",
                    [](CoACDConfig& c) {
                        // Both values are invalid. The nodes are set first, yet the samples are
                        // reported, so the order of the checks decides and not the order of
                        // assignment.
                        c.mcts_nodes = 0;
                        c.sample_resolution = 0;
                    },
                    "invalid input: sample_resolution must be positive, got 0"},
        SettingCase{"margin_negative_zero", [](CoACDConfig& c) { c.extrude_margin = -0.0; }, std::nullopt},
        SettingCase{"margin_negative", [](CoACDConfig& c) { c.extrude_margin = -1e-300; },
                    "invalid input: extrude_margin must be finite and non-negative, got -0." + std::string(299, '0') + "1"},
        SettingCase{"margin_inf", [](CoACDConfig& c) { c.extrude_margin = std::numeric_limits<double>::infinity(); },
                    "invalid input: extrude_margin must be finite and non-negative, got inf"}),
    [](const auto& info) { return std::string(info.param.name); });

// Builds a mesh straight from its parts. `std::nullopt` means a non-indexed mesh whose vertices
// are read in threes, whereas an empty list means an indexed mesh without triangles; the table
// below uses both.
tarquen_scene_descriptor::assets::MeshData triangle_mesh(std::vector<Eigen::Vector3f> vertices,
                                        std::optional<std::vector<tarquen_scene_descriptor::assets::Triangle>> triangles) {
    tarquen_scene_descriptor::assets::MeshData mesh;
    mesh.vertices = std::move(vertices);
    mesh.triangles = std::move(triangles);
    return mesh;
}

// One refused mesh. The text is not optional here, since no row of this table may be accepted.
struct MeshCase {
    const char* name;
    tarquen_scene_descriptor::assets::MeshData mesh;
    std::string error;
};

class Meshes : public ::testing::TestWithParam<MeshCase> {};

// Decomposes with default settings, so that the mesh alone can cause the refusal, and checks the
// error's kind as well as its text.
TEST_P(Meshes, AreRefusedWithTheirTexts) {
    try {
        decompose_convex(GetParam().mesh, CoACDConfig{});
        // Without this an accepted mesh would pass the test silently, as the checks sit in the
        // handler.
        FAIL() << "accepted";
    } catch (const CoACDError& error) {
        EXPECT_EQ(error.kind(), CoACDError::Kind::InvalidInput);
        EXPECT_EQ(error.what(), GetParam().error);
    }
}

const std::string kNoTriangles = "invalid input: mesh has no valid triangles after filtering degenerate triangles";
// Three corners make 0 to 2 the valid indices, so 3 is the first one out of bounds.
const std::vector<Eigen::Vector3f> kThree{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};

// The tiny triangle has distinct corners, but its cross product is only about 1e-7 * 1e-6 = 1e-13
// long, so it counts as degenerate. Zero vertices are a multiple of 3 and therefore end in the "no
// valid triangles" text, while two vertices fail the multiple-of-3 check. In `index_beyond_i32`, 5
// is out of bounds too, but 2147483648 (2^31, one past the largest i32) is reported, so the width
// check covers the indices before the bounds check does.
INSTANTIATE_TEST_SUITE_P(
    Table, Meshes,
    ::testing::Values(
        MeshCase{"all_degenerate", triangle_mesh(kThree, std::vector<tarquen_scene_descriptor::assets::Triangle>{{0, 1, 1}, {0, 0, 0}}),
                 kNoTriangles},
        MeshCase{"tiny_triangle",
                 triangle_mesh({{0, 0, 0}, {1e-7f, 0, 0}, {0, 1e-6f, 0}}, std::vector<tarquen_scene_descriptor::assets::Triangle>{{0, 1, 2}}),
                 kNoTriangles},
        MeshCase{"empty_index_list", triangle_mesh(kThree, std::vector<tarquen_scene_descriptor::assets::Triangle>{}), kNoTriangles},
        MeshCase{"no_vertices", triangle_mesh({}, std::nullopt), kNoTriangles},
        MeshCase{"unindexed_not_triples", triangle_mesh({{0, 0, 0}, {1, 0, 0}}, std::nullopt),
                 "invalid input: non-indexed mesh vertex count (2) is not a multiple of 3"},
        MeshCase{"index_beyond_i32",
                 triangle_mesh(kThree, std::vector<tarquen_scene_descriptor::assets::Triangle>{{0, 5, 2147483648u}}),
                 "invalid input: triangle index 2147483648 does not fit into i32"},
        MeshCase{"index_equal_to_count", triangle_mesh(kThree, std::vector<tarquen_scene_descriptor::assets::Triangle>{{0, 3, 1}}),
                 "invalid input: triangle index 3 is out of bounds for 3 vertices"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MeshRefNew, ChecksLengthsAndIndicesInOrder) {
    const std::vector<double> coordinates{0, 0, 0, 1, 0, 0, 0, 1, 0};
    // Turns a call's outcome into a string, so that acceptance and refusal can be compared alike.
    // Only `CoACDError` is caught; another exception type would fail the test.
    const auto text = [](auto&& call) {
        try {
            call();
        } catch (const CoACDError& error) {
            return std::string(error.what());
        }
        return std::string("accepted");
    };
    const std::vector<std::int32_t> good{0, 1, 2};
    // Both lengths are wrong, 4 and 2; the vertices must be reported first.
    EXPECT_EQ(text([&] { new_mesh_ref(std::span(coordinates).first(4), std::vector<std::int32_t>{0, 1}); }),
              "invalid input: vertices length (4) is not a multiple of 3");
    EXPECT_EQ(text([&] { new_mesh_ref(coordinates, std::vector<std::int32_t>{0, 1}); }),
              "invalid input: triangles length (2) is not a multiple of 3");
    // An empty list passes the multiple-of-3 check, so emptiness needs its own message.
    EXPECT_EQ(text([&] { new_mesh_ref({}, good); }), "invalid input: mesh must contain at least one vertex");
    EXPECT_EQ(text([&] { new_mesh_ref(coordinates, {}); }), "invalid input: mesh must contain at least one triangle");
    // This call and the next pin a single pass over the indices. Here -1 comes before 7 and is
    // reported; below, 3 comes before -1 and is reported, which a separate earlier pass for
    // negatives would get wrong.
    EXPECT_EQ(text([&] { new_mesh_ref(coordinates, std::vector<std::int32_t>{0, -1, 7}); }),
              "invalid input: triangle index -1 is negative");
    EXPECT_EQ(text([&] { new_mesh_ref(coordinates, std::vector<std::int32_t>{0, 3, -1}); }),
              "invalid input: triangle index 3 is out of bounds for 3 vertices");
    const MeshRef view = new_mesh_ref(coordinates, good);
    // Counts are in triples, not in numbers: 9 coordinates give 3 vertices and 3 indices give 1
    // triangle.
    EXPECT_EQ(view.vertices_count, 3u);
    EXPECT_EQ(view.triangles_count, 1u);
}

TEST(CoacdDecompose, RefusesNullArraysWithCounts) {
    // Built by hand, because this pairing of null pointers with non-zero counts has to reach
    // `coacd_decompose` itself. Both arrays are null, and the vertices are the ones reported.
    const MeshRef view{nullptr, 3, nullptr, 1};
    try {
        coacd_decompose(view, CoACDConfig{});
        FAIL();
    } catch (const CoACDError& error) {
        EXPECT_STREQ(error.what(), "invalid input: vertices_count > 0 but vertices_ptr is null");
    }
}

TEST(DecomposeConvex, CountsDroppedTrianglesAndKeepsNanTriangles) {
    tarquen_scene_descriptor::assets::MeshData mesh = box(1, 1, 1);
    // Repeats a corner, so its area is zero. It is dropped before the run but still counted as
    // input: the box's 12 triangles plus this one give 13.
    mesh.triangles->push_back({0, 0, 1});
    const DecomposeResult result = decompose_convex(mesh, CoACDConfig{});
    EXPECT_EQ(result.input_triangle_count, 13u);
    EXPECT_EQ(result.input_vertex_count, mesh.vertices.size());
    // Stops the test here if there is no part, since the next lines index the first one.
    ASSERT_EQ(result.part_count, 1u);
    EXPECT_EQ(result.part_sizes[0].first, result.parts[0].vertices.size());
    EXPECT_EQ(result.part_sizes[0].second, result.parts[0].triangles.size());

    // A NaN cross product is not below the limit: the triangle reaches the
    // library, which refuses it with an exception.
    mesh.vertices.push_back({std::numeric_limits<float>::quiet_NaN(), 0, 0});
    // The index of the vertex just added. It is in range, so only the coordinate can cause the
    // refusal.
    const auto nan = static_cast<std::uint32_t>(mesh.vertices.size() - 1);
    mesh.triangles->push_back({0, 1, nan});
    try {
        decompose_convex(mesh, CoACDConfig{});
        FAIL();
    } catch (const CoACDError& error) {
        // The kind tells the two layers apart: `InvalidInput` would mean the triangle was stopped
        // by the checks ahead of the library.
        EXPECT_EQ(error.kind(), CoACDError::Kind::LibraryException);
        EXPECT_STREQ(error.what(), "C++ exception: input mesh has a non-finite coordinate");
    }
}

TEST(CoacdLock, AFailedRunLeavesTheLockFreeForTheNext) {
    tarquen_scene_descriptor::assets::MeshData bad = box(1, 1, 1);
    // One infinite coordinate is enough to make the run fail.
    bad.vertices[0].x() = std::numeric_limits<float>::infinity();
    EXPECT_THROW(decompose_convex(bad, CoACDConfig{}), CoACDError);
    // Succeeds only if the failed run has released the mutex.
    ASSERT_TRUE(COACD_MUTEX.try_lock());
    // Gives back what the probe took, so that the run below does not start with the mutex held.
    COACD_MUTEX.unlock();
    EXPECT_EQ(decompose_convex(box(1, 1, 1), CoACDConfig{}).part_count, 1u);
}

TEST(Shims, TurnExceptionsIntoMessages) {
    // The shim reports failure by returning a message, which the caller must release with
    // `CoACD_free_error_message`, and success by returning null.
    char* message = CoACD_setLogLevel_safe("loud");
    ASSERT_NE(message, nullptr);
    EXPECT_STREQ(message, "unknown log level: loud");
    CoACD_free_error_message(message);
    EXPECT_EQ(CoACD_setLogLevel_safe("off"), nullptr);
    // Releasing null must be harmless, so callers can pass on the result of a successful call
    // unchecked.
    CoACD_free_error_message(nullptr);
    EXPECT_EQ(COACD_LOG_LEVEL.load(), 0);
}

}  // namespace
