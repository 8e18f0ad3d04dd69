#include "meshes.hpp"

#include <rararerud_mesh_cooking/toolkit/coacd.hpp>

#include <vorrik_log/log.hpp>
#include <vorrik_log/runtime.hpp>
#include <vorrik_log/sink/sink.hpp>

#include <gtest/gtest.h>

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
        if (record.target == kCoacdLogTarget) messages_.push_back(record.message);
    }
    std::vector<std::string> messages() const {
        const std::lock_guard lock(mutex_);
        return messages_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> messages_;
};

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
        ASSERT_NE(installed, nullptr);
        guard_.emplace(installed->controller->register_sink(sink_));
    }
    std::shared_ptr<CapturingSink> sink_ = std::make_shared<CapturingSink>();
    std::optional<vorrik_log::sink::SinkGuard> guard_;
};

CoACDConfig three_part_config() {
    CoACDConfig config;
    config.threshold = 0.05;
    config.merge = false;
    return config;
}

TEST_F(Cooking, APartCountUpToTheBudgetGivesOneHullPerPart) {
    const CanonicalMesh mesh = canonical(rararerud_coacd::testing::u_prism());
    const auto hulls = cook_convex_decomposition(0, mesh, std::nullopt, "body", three_part_config(), 3);
    ASSERT_TRUE(hulls);
    EXPECT_EQ(hulls->size(), 3u);
    EXPECT_TRUE(sink_->messages().empty());
}

TEST_F(Cooking, APartCountAboveTheBudgetFallsBackWithTheBudgetWarning) {
    const CanonicalMesh mesh = canonical(rararerud_coacd::testing::u_prism());
    EXPECT_FALSE(cook_convex_decomposition(0, mesh, std::nullopt, "body", three_part_config(), 2));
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
    const auto hulls = cook_convex_decomposition(0, mesh, Eigen::Vector3f(2, 1, 1), "body", CoACDConfig{}, 4);
    ASSERT_TRUE(hulls);
    ASSERT_EQ(hulls->size(), 1u);
    EXPECT_FLOAT_EQ((*hulls)[0].bound.max.x(), 2.0f);
}

TEST(PartToHull, RefusesCoordinatesBeyondSinglePrecision) {
    ConvexMeshPart part;
    part.vertices = {{0, 0, 0}, {1e39, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    part.triangles = {{0, 1, 2}, {0, 2, 3}};
    const auto hull = coacd_part_to_hull_data(part);
    ASSERT_TRUE(std::holds_alternative<std::string>(hull));
    EXPECT_EQ(std::get<std::string>(hull), "convex hull vertex 1 contains non-finite coordinates");
}

}  // namespace
