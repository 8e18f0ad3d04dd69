/*
 * Calls `extract_views` on bare worlds and checks which cameras become views, in what order, and
 * with what rectangle and matrices. No app or GPU device runs here, so each test supplies by hand
 * what extraction reads: the image store, global transforms and, for window cameras, the
 * `WindowImage` resource. The last test checks the layer rule `sees` on its own.
 */
#include <render_platform/render/views.hpp>

#include <render_platform/app/assets.hpp>
#include <render_platform/app/transform.hpp>

#include <gtest/gtest.h>

namespace render_platform::render {
namespace {

TEST(Views, ActiveImageCamerasInOrderWithViewportsCutToTheTarget) {
    app::World world;
    world.insert_resource(app::Assets<Image>{});
    auto& images = world.resource_mut<app::Assets<Image>>().bypass_change_detection();
    const app::Handle<Image> image = images.add(Image::target(100, 50));
    const auto camera = [&](std::int32_t order, RenderTarget target, std::optional<Viewport> viewport = std::nullopt, bool active = true) {
        Camera c;
        c.order = order;
        c.target = std::move(target);
        c.viewport = viewport;
        c.is_active = active;
        // No transform propagation runs in this world, so the global transform is computed here
        // directly.
        return world.spawn(std::move(c), app::GlobalTransform(app::Transform::from_xyz(1, 2, 3).compute_affine()));
    };
    const app::Entity late = camera(2, ImageTarget{image});
    // Reaches to (130, 90) on a 100 × 50 target, so it is cut to 100 - 80 = 20 by 50 - 40 = 10.
    const app::Entity tied_first = camera(0, ImageTarget{image}, Viewport{{80, 40}, {50, 50}});
    const app::Entity tied_second = camera(0, ImageTarget{image});
    // From here to order -6 each camera has a different reason to be left out. Their orders are
    // the lowest, so one let through by mistake would come first and shift the checks below.
    camera(-1, ImageTarget{image}, std::nullopt, false);
    camera(-2, WindowTarget{});
    camera(-3, NoTarget{});
    camera(-4, ImageTarget{image}, Viewport{{100, 0}, {10, 10}});  // starts past the target: nothing to draw
    camera(-5, ImageTarget{app::Handle<Image>()});                  // not in the store
    world.insert(camera(-6, ImageTarget{image}), CameraRenderGraph{"Batch3d"});  // drawn by another step
    const app::Entity core = camera(3, ImageTarget{image});
    // A default render graph counts as the one drawn here, unlike the named one above.
    world.insert(core, CameraRenderGraph{});

    std::vector<ExtractedView> views;
    extract_views(world, views);
    ASSERT_EQ(views.size(), 4u);
    // Sorted by order 0, 0, 2, 3; the tie keeps spawn order.
    EXPECT_EQ(views[0].entity, tied_first);
    EXPECT_EQ(views[1].entity, tied_second);
    EXPECT_EQ(views[2].entity, late);
    EXPECT_EQ(views[3].entity, core);
    EXPECT_EQ(views[0].position, (Eigen::Matrix<std::uint32_t, 2, 1>(80, 40)));
    EXPECT_EQ(views[0].size, (Eigen::Matrix<std::uint32_t, 2, 1>(20, 10)));
    EXPECT_EQ(views[1].size, (Eigen::Matrix<std::uint32_t, 2, 1>(100, 50)));
    EXPECT_TRUE(views[1].world_position.isApprox(Eigen::Vector3f(1, 2, 3)));
    // Each projection was fitted to what its camera draws.
    EXPECT_FLOAT_EQ(std::get<PerspectiveProjection>(world.get<Projection>(tied_first)->kind).aspect_ratio, 2.0f);
    // 20 / 10 and 100 / 50 both give 2, the first from the cut viewport, not the requested 50 ×
    // 50.
    EXPECT_FLOAT_EQ(std::get<PerspectiveProjection>(world.get<Projection>(tied_second)->kind).aspect_ratio, 2.0f);
    EXPECT_TRUE(views[1].view_from_world.isApprox(world.get<app::GlobalTransform>(tied_second)->to_matrix().inverse()));
}

TEST(Views, WindowCamerasDrawIntoTheWindowImageWhileItExists) {
    app::World world;
    world.insert_resource(app::Assets<Image>{});
    auto& images = world.resource_mut<app::Assets<Image>>().bypass_change_detection();
    const app::Handle<Image> window = images.add(Image::target(64, 48));
    Camera c;
    c.target = WindowTarget{};
    const app::Entity camera = world.spawn(std::move(c), app::GlobalTransform());
    std::vector<ExtractedView> views;
    extract_views(world, views);
    // A missing window image is no error: the camera just yields no view.
    EXPECT_TRUE(views.empty());

    world.insert_resource(WindowImage{window});
    extract_views(world, views);
    ASSERT_EQ(views.size(), 1u);
    EXPECT_EQ(views[0].entity, camera);
    EXPECT_EQ(views[0].target, window);
    EXPECT_EQ(views[0].size, (Eigen::Matrix<std::uint32_t, 2, 1>(64, 48)));
    EXPECT_FLOAT_EQ(std::get<PerspectiveProjection>(world.get<Projection>(camera)->kind).aspect_ratio, 64.0f / 48.0f);
}

TEST(Views, RenderLayersAreSharedOrNot) {
    struct Case {
        app::RenderLayers camera, entity;
        bool seen;
    };
    // One common layer is enough. Layer 300 lies beyond a 64-bit mask, and 300 against 301 shows
    // that high layers stay distinct. An empty set shares nothing, even with the default.
    const Case cases[] = {
        {app::RenderLayers(), app::RenderLayers(), true},
        {app::RenderLayers::layer(1), app::RenderLayers(), false},
        {app::RenderLayers::layer(1).with(300), app::RenderLayers::layer(300), true},
        {app::RenderLayers::layer(300), app::RenderLayers::layer(301), false},
        {app::RenderLayers::none(), app::RenderLayers(), false},
    };
    for (const Case& c : cases) EXPECT_EQ(sees(c.camera, c.entity), c.seen);
}

}  // namespace
}  // namespace render_platform::render
