// A light lights a mesh only when their render layers intersect.

#include "standard_shading.hpp"
#include "test_support/render_fixture.hpp"

#include <render_platform/render/pbr_records.hpp>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace render_platform::render {
namespace {

using testing::looking;
using testing::pixel;
using testing::RenderTest;
using testing::shade;
using testing::srgb_byte;

TEST(SkippedLightsTest, ABitIsSetForEachLightWhoseLayersTheMeshDoesNotShare) {
    const app::RenderLayers one = app::RenderLayers::layer(1), zero_and_five = app::RenderLayers().with(5), five = app::RenderLayers::layer(5),
                             high = app::RenderLayers::layer(200);
    ViewLightLayers lights;
    lights.directional_count = 2;
    lights.directional[0] = nullptr;
    lights.directional[1] = &one;
    lights.point_count = 40;
    for (std::uint32_t i = 0; i < lights.point_count; ++i) lights.points[i] = &zero_and_five;
    lights.points[3] = &one;
    lights.points[35] = &high;
    lights.all_on_layer_zero = false;

    struct Case {
        const app::RenderLayers* mesh;
        std::uint32_t expected[3];
    };
    const Case cases[] = {
        {nullptr, {0b10u, 1u << 3, 1u << 3}},
        {&one, {0b01u, ~(1u << 3), 0xffu}},
        {&five, {0b11u, 1u << 3, 1u << 3}},
        {&high, {0b11u, ~0u, 0xffu & ~(1u << 3)}},
    };
    for (const Case& c : cases) {
        std::uint32_t got[4];
        skipped_lights(lights, c.mesh, got);
        for (int k = 0; k < 3; ++k) EXPECT_EQ(got[k], c.expected[k]) << "word " << k;
        EXPECT_EQ(got[3], 0u);
    }
    // Every light on layer 0 and a mesh on layer 0: every light lights it.
    for (std::uint32_t i = 0; i < lights.point_count; ++i) lights.points[i] = &zero_and_five;
    lights.directional[1] = nullptr;
    lights.all_on_layer_zero = true;
    std::uint32_t got[4];
    skipped_lights(lights, &zero_and_five, got);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(got[k], 0u);
    // A mesh off layer 0 is still left dark by a light it does not share.
    skipped_lights(lights, &one, got);
    EXPECT_EQ(got[0], 0b11u);
    EXPECT_EQ(got[1], ~0u);
    EXPECT_EQ(got[2], 0xffu);
}

TEST_F(RenderTest, ALightLightsOnlyTheMeshesWhoseRenderLayersItShares) {
    // Two planes facing +Y, the left one on layer 0 and the right one on
    // layer 1, under one light above their middle, seen from straight above
    // by a camera on both layers. A plane the light does not light shows the
    // ambient light alone.
    constexpr float ambient = 50.0f;
    world().resource_mut<AmbientLight>()->brightness = ambient;
    const testing::Surface surface{Eigen::Vector3f::Constant(0.8f), 0.5f, 0.5f};
    spawn_mesh(Mesh::plane(3.0f), material({0.8f, 0.8f, 0.8f, 1.0f}), app::Transform::from_xyz(-2.0f, 0, 0), app::RenderLayers());
    spawn_mesh(Mesh::plane(3.0f), material({0.8f, 0.8f, 0.8f, 1.0f}), app::Transform::from_xyz(2.0f, 0, 0), app::RenderLayers::layer(1));
    const app::Handle<Image> image = target(64, 64);
    OrthographicProjection ortho;
    ortho.scaling_mode = ScalingFixedVertical{8.0f};
    const app::Entity eye = spawn_camera(image, looking({0, 5, 0}, {0, -1, 0}), app::RenderLayers().with(1));
    world().insert(eye, Projection{ortho});

    const std::uint8_t dark = srgb_byte((shade(surface, Eigen::Vector3f::UnitY(), Eigen::Vector3f::UnitY(), Eigen::Vector3f::UnitY(), 0.0f,
                                               ambient) *
                                         Exposure{}.exposure())
                                            .x());
    enum class Kind { point, directional };
    struct Case {
        Kind kind;
        /// None: no `RenderLayers`, layer 0.
        std::optional<app::RenderLayers> layers;
        /// Point lights nearer to the camera than the tested one, on layer 0
        /// and dark, so that it takes a slot past 32.
        int nearer_lights;
        bool left_lit, right_lit;
    };
    const Case cases[] = {
        {Kind::point, app::RenderLayers::layer(1), 0, false, true},
        {Kind::point, std::nullopt, 0, true, false},
        {Kind::point, app::RenderLayers().with(1), 0, true, true},
        {Kind::point, app::RenderLayers::layer(1), 40, false, true},
        {Kind::directional, app::RenderLayers::layer(1), 0, false, true},
        {Kind::directional, std::nullopt, 0, true, false},
        {Kind::directional, app::RenderLayers().with(1), 0, true, true},
    };
    for (const Case& c : cases) {
        const std::string name = std::string(c.kind == Kind::point ? "point" : "directional") + " light on " +
                                 (c.layers ? std::to_string(c.layers->layers().size()) + " layers" : "no layers") + " with " +
                                 std::to_string(c.nearer_lights) + " nearer lights";
        std::vector<app::Entity> spawned;
        for (int i = 0; i < c.nearer_lights; ++i) {
            spawned.push_back(world().spawn(PointLight{Eigen::Vector3f::Ones(), 0.0f, 10.0f}, app::Transform::from_xyz(0, 4.5f, 0)));
        }
        const app::Entity light = c.kind == Kind::point
                                      ? world().spawn(PointLight{Eigen::Vector3f::Ones(), 200000.0f, 10.0f}, app::Transform::from_xyz(0, 2.0f, 0))
                                      : world().spawn(DirectionalLight{Eigen::Vector3f::Ones(), 2000.0f}, looking({0, 0, 0}, {0, -1, 0}));
        if (c.layers) world().insert(light, *c.layers);
        spawned.push_back(light);
        const Image shot = capture(image);
        // Columns 16 and 48 see the planes' centres, x = -2 and 2.
        for (const auto& [x, lit] : {std::pair{16u, c.left_lit}, std::pair{48u, c.right_lit}}) {
            const int got = pixel(shot, x, 32)[0];
            if (lit) {
                EXPECT_GT(got, dark + 60) << name << ", column " << x;
            } else {
                EXPECT_NEAR(got, dark, 2) << name << ", column " << x;
            }
        }
        for (const app::Entity e : spawned) world().despawn(e);
    }
}

}  // namespace
}  // namespace render_platform::render
