#include <vorrik_render/transform/geom_scales.hpp>

#include <zirivirid/visual/scene_visualization.hpp>

#include <rararerud/rararerud.hpp>
#include <render_platform/app/app.hpp>
#include <render_platform/app/transform.hpp>
#include <test_support/world_scene.hpp>

#include <gtest/gtest.h>

namespace vorrik_render::transform {
namespace {

namespace rp = render_platform::app;
namespace ht = rararerud_hl::testing;
using ShapeType = tarquen_scene_descriptor::multibody::geom::ShapeType;

/// A sphere of radius 0.5, a capsule (0.1, 0.5) and a mesh-free box, in
/// `scenes` scenes whose geometry visuals start at scale 3.
struct ScaledScenes : ::testing::Test {
    rp::App app;
    std::vector<std::vector<rp::Entity>> geometries;

    void build(int scenes, bool with_model = true) {
        auto base = ht::with_geom(ht::with_geom(ht::with_geom(ht::link("base"), ht::geom(ShapeType::Sphere, {0.5F, 0, 0})),
                                                ht::geom(ShapeType::Capsule, {0.1F, 0.5F, 0})),
                                  ht::geom(ShapeType::Plane, {1, 1, 0.1F}));
        rararerud::rararerud::RarareRud sim;
        if (with_model) (void)sim.set_model(ht::compile_world(ht::world_of({ht::body(std::move(base))})));
        app.world().insert_resource(std::move(sim));
        for (int s = 0; s < scenes; ++s) {
            zirivirid::scene::SceneVisualization visualization;
            for (int g = 0; g < 3; ++g) {
                rp::Transform start;
                start.scale = Eigen::Vector3f::Constant(3.0F);
                visualization.geometries.push_back(app.world().spawn(start));
            }
            geometries.push_back(visualization.geometries);
            app.world().spawn(std::move(visualization));
        }
    }
    Eigen::Vector3f scale(int scene, int geometry) { return app.world().get<rp::Transform>(geometries[scene][geometry])->scale; }
};

TEST_F(ScaledScenes, SizesScaleByShapeAndAWorldWithoutOverridesResets) {
    build(3);
    const std::vector<std::array<float, 3>> grown{{1.0F, 0, 0}, {0.2F, 0.5F, 0}, {5, 5, 5}};
    UpdateGeomVisualScales(GeomSizeList{grown, std::nullopt}).apply(app.world());
    EXPECT_EQ(scale(0, 0), Eigen::Vector3f(2, 2, 2));
    EXPECT_TRUE(scale(0, 1).isApprox(Eigen::Vector3f(2, 1, 2)));
    EXPECT_EQ(scale(0, 2), Eigen::Vector3f::Ones());
    for (int g = 0; g < 3; ++g) EXPECT_EQ(scale(1, g), Eigen::Vector3f::Ones());
    // The list covers two scenes: the third keeps its scale.
    EXPECT_EQ(scale(2, 0), Eigen::Vector3f::Constant(3.0F));
}

TEST_F(ScaledScenes, WithoutAModelTheCommandIsRefused) {
    build(1, false);
    try {
        UpdateGeomVisualScales(GeomSizeList{std::nullopt}).apply(app.world());
        ADD_FAILURE() << "no error";
    } catch (const vorrik_utils::Error& error) {
        EXPECT_STREQ(error.what(), "Model not set");
    }
    EXPECT_EQ(scale(0, 0), Eigen::Vector3f::Constant(3.0F));
}

}  // namespace
}  // namespace vorrik_render::transform
