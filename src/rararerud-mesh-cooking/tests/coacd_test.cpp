/*
 * Runs cook_convex_decomposition on small solids and checks both the parts it returns and the
 * warnings it logs. An empty result stands for the fallback to a single hull, and the log gives
 * the reason. The fixture therefore registers a sink before each test that keeps only the messages
 * of the CoACD target. The last test calls the conversion of one part directly and needs no log.
 */
#include "test_support/solid_meshes.hpp"

#include <rararerud_mesh_cooking/toolkit/coacd.hpp>

#include <vorrik_log/log.hpp>
#include <vorrik_log/runtime.hpp>
#include <vorrik_log/sink/sink.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <mutex>
#include <variant>

namespace {

using namespace rararerud_mesh_cooking::toolkit;
using rararerud_coacd::ConvexMeshPart;
using tarquen_scene_descriptor::coacd::CoACDConfig;

class CapturingSink final : public vorrik_log::sink::LogSink {
public:
    void on_record(const vorrik_log::sink::LogRecord& record) override {
        const std::lock_guard lock(mutex_);
        // Records of other targets are dropped, so the tests can compare the exact number of
        // messages.
        if (record.target == kCoacdLogTarget) messages_.push_back(record.message);
    }
    // Returns a copy made under the lock, so the caller can read it while further records arrive.
    std::vector<std::string> messages() const {
        const std::lock_guard lock(mutex_);
        return messages_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> messages_;
};

// Copies the mesh as it stands, without welding or cleaning, and needs its triangle list to be
// present. The name set here is the submesh name expected in the warnings.
CanonicalMesh canonical(const tarquen_scene_descriptor::assets::MeshData& mesh) {
    CanonicalMesh out;
    out.vertices = mesh.vertices;
    out.triangles = *mesh.triangles;
    out.name = "body.obj#u";
    out.bounds = rararerud_mesh_cooking::toolkit::bounds_of(out.vertices);
    return out;
}

class Cooking : public ::testing::Test {
protected:
    void SetUp() override {
        const auto outcome = vorrik_log::runtime::initialize(vorrik_log::Level::info);
        const auto* installed = std::get_if<vorrik_log::runtime::Installed>(&outcome);
        // Only the Installed alternative carries the controller, so the test must stop here before
        // the pointer is used.
        ASSERT_NE(installed, nullptr);
        guard_.emplace(installed->controller->register_sink(sink_));
    }
    std::shared_ptr<CapturingSink> sink_ = std::make_shared<CapturingSink>();
    // Declared after the sink and so destroyed before it; optional because the registration exists
    // only once SetUp has run.
    std::optional<vorrik_log::sink::SinkGuard> guard_;
};

// With merging off, the U prism splits into three parts, the count on which the budget tests rest.
CoACDConfig three_part_config() {
    CoACDConfig config;
    config.threshold = 0.05;
    config.merge = false;
    return config;
}

TEST_F(Cooking, APartCountUpToTheBudgetGivesOneHullPerPart) {
    const CanonicalMesh mesh = canonical(rararerud_coacd::testing::u_prism());
    // The budget of 3 equals the number of parts, which shows that the limit is inclusive.
    const auto parts = cook_convex_decomposition(0, mesh, std::nullopt, "body", three_part_config(), 3);
    ASSERT_TRUE(parts);
    EXPECT_EQ(parts->hulls.size(), 3u);
    EXPECT_TRUE(parts->threshold_met);
    EXPECT_LE(parts->concavity, 1e-6);
    EXPECT_TRUE(sink_->messages().empty());
}

TEST_F(Cooking, PartsStoppedAtThePartCapAboveTheThresholdAreKeptWithAWarning) {
    const CanonicalMesh mesh = canonical(rararerud_coacd::testing::u_prism());
    CoACDConfig config = three_part_config();
    // The cap of 2 lies below the three parts the shape needs, while the budget of 4 leaves room,
    // so it is the cap alone that stops the split.
    config.max_convex_hull = 2;
    const auto parts = cook_convex_decomposition(0, mesh, std::nullopt, "body", config, 4);
    ASSERT_TRUE(parts);
    EXPECT_EQ(parts->hulls.size(), 2u);
    EXPECT_FALSE(parts->threshold_met);
    // The U's two prongs stay in one part: the middle of the unit gap between
    // them lies half a unit from both, over the mesh diagonal sqrt(14).
    EXPECT_NEAR(parts->concavity, 0.5 / std::sqrt(14.0), 0.005);
    const auto messages = sink_->messages();
    ASSERT_EQ(messages.size(), 1u);
    const std::string head = "CoACD decomposition for mesh asset \"body\" submesh \"body.obj#u\" stopped at 2 parts "
                             "with concavity ";
    // The measured concavity stands between head and tail and is known only to a tolerance, so the
    // text is compared in two pieces.
    EXPECT_EQ(messages[0].substr(0, head.size()), head);
    EXPECT_TRUE(messages[0].ends_with(" above threshold 0.05")) << messages[0];
}

TEST_F(Cooking, APartCountAboveTheBudgetFallsBackWithTheBudgetWarning) {
    const CanonicalMesh mesh = canonical(rararerud_coacd::testing::u_prism());
    EXPECT_FALSE(cook_convex_decomposition(0, mesh, std::nullopt, "body", three_part_config(), 2));
    // A budget of 0 is no special case: it refuses the same 3 parts and is named in the warning
    // like any other.
    EXPECT_FALSE(cook_convex_decomposition(0, mesh, std::nullopt, "body", three_part_config(), 0));
    const std::string budget = "CoACD decomposition for mesh asset \"body\" submesh \"body.obj#u\" produced 3 parts, "
                               "exceeding runtime budget ";
    const auto messages = sink_->messages();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0], budget + "2; using single-convex fallback");
    EXPECT_EQ(messages[1], budget + "0; using single-convex fallback");
}

TEST_F(Cooking, ARefusedSettingFallsBackWithTheBoundaryText) {
    CoACDConfig config;
    // Above 1.0 with real_metric left at its default, so the setting is refused; the mesh id 7
    // passed below must come back in the text.
    config.threshold = 1.5;
    const CanonicalMesh mesh = canonical(rararerud_coacd::testing::box(1, 1, 1));
    EXPECT_FALSE(cook_convex_decomposition(7, mesh, std::nullopt, "body", config, 4));
    const auto messages = sink_->messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0],
              "CoACD decomposition failed for mesh asset \"body\" submesh \"body.obj#u\" (mesh id 7): threshold must be "
              "finite and positive, and <= 1.0 unless real_metric is enabled, got 1.5");
}

TEST_F(Cooking, TheScaleStretchesTheParts) {
    const CanonicalMesh mesh = canonical(rararerud_coacd::testing::box(1, 1, 1));
    const auto parts = cook_convex_decomposition(0, mesh, Eigen::Vector3f(2, 1, 1), "body", CoACDConfig{}, 4);
    ASSERT_TRUE(parts);
    ASSERT_EQ(parts->hulls.size(), 1u);
    // The unit box reaches x = 1, and the scale of 2 along x moves that side to 2.
    EXPECT_FLOAT_EQ(parts->hulls[0].bound.max.x(), 2.0f);
}

TEST(PartToHull, RefusesCoordinatesBeyondSinglePrecision) {
    ConvexMeshPart part;
    // 1e39 is finite as a double but above the largest float, about 3.4e38, so it becomes infinite
    // when narrowed. The error must name that vertex by its index, 1.
    part.vertices = {{0, 0, 0}, {1e39, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    part.triangles = {{0, 1, 2}, {0, 2, 3}};
    const auto hull = coacd_part_to_hull_data(part);
    ASSERT_TRUE(std::holds_alternative<std::string>(hull));
    EXPECT_EQ(std::get<std::string>(hull), "convex hull vertex 1 contains non-finite coordinates");
}

}  // namespace
