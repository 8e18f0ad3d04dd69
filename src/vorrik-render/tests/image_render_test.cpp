// A client image on a mesh of the service: changed on the client, the next
// sync re-uploads it and the next render shows the new pixels.

#include "client_fixture.hpp"
#include "rendered_fixture.hpp"

#include <vorrik_render/asset/asset_set.hpp>
#include <vorrik_render/asset/id_asset_map.hpp>

#include <render_platform/render/camera.hpp>
#include <render_platform/render/light.hpp>
#include <render_platform/render/material.hpp>
#include <render_platform/render/mesh.hpp>

namespace vorrik_render::testing {
namespace {

namespace rp = render_platform::app;
namespace rr = render_platform::render;

constexpr std::uint32_t kViewSize = 16;

/// Where the test's camera draws (a component).
struct TestView {
    rp::Handle<rr::Image> target;
};

/// A 2 x 2 RGB image of one colour.
std::vector<std::uint8_t> filled(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    std::vector<std::uint8_t> out;
    for (int i = 0; i < 4; ++i) out.insert(out.end(), {r, g, b});
    return out;
}

/// A lit box face textured with client image `id`, filling the view of a
/// camera in front of it.
bool show_image_on_a_box(rp::World& world, std::uint64_t id) {
    const auto& ids = world.resource<asset::ImageIdMap>().handles;
    const auto found = ids.find(id);
    if (found == ids.end()) return false;
    rr::StandardMaterial material;
    material.base_color_texture = found->second;
    auto box = world.resource_mut<rp::Assets<rr::Mesh>>()->add(rr::Mesh::cuboid(4, 4, 0.1F));
    auto textured = world.resource_mut<rp::Assets<rr::StandardMaterial>>()->add(std::move(material));
    world.spawn(rr::Mesh3d{std::move(box)}, rr::MeshMaterial3d<rr::StandardMaterial>{std::move(textured)}, rp::Transform{});
    rr::DirectionalLight light;
    light.illuminance = 3000;
    world.spawn(light, rp::Transform{});
    rp::Handle<rr::Image> target = world.resource_mut<rp::Assets<rr::Image>>()->add(rr::Image::target(kViewSize, kViewSize));
    rr::Camera camera;
    camera.target = rr::ImageTarget{target};
    world.spawn(std::move(camera), rr::Camera3d{}, rp::Transform::from_xyz(0, 0, 2), TestView{target});
    return true;
}

/// The centre pixel's red, green and blue as the last frame drew them.
std::array<int, 3> centre_colour(rp::World& world) {
    std::optional<rp::Handle<rr::Image>> target;
    for (const TestView& view : world.query<const TestView>()) target = view.target;
    if (!target) return {-1, -1, -1};
    const std::vector<std::byte> bytes = read_gpu_image(world, *target);
    const std::size_t at = (std::size_t{kViewSize / 2} * kViewSize + kViewSize / 2) * 4;
    if (bytes.size() < at + 3) return {-1, -1, -1};
    return {std::to_integer<int>(bytes[at]), std::to_integer<int>(bytes[at + 1]), std::to_integer<int>(bytes[at + 2])};
}

TEST(RenderedImages, AnImageChangedOnTheClientIsDrawnAnewAfterTheNextSync) {
    auto app = real_headless();
    auto& set = app.states().expect_mut<asset::ImageAssetSet>();
    const asset::Handle<asset::image::Image> handle =
        set.add(std::get<asset::image::Image>(asset::image::Image::from_pixels(filled(255, 0, 0), 2, 2, 3, true, false)));
    const std::uint64_t id = handle->id();
    ASSERT_TRUE(probe<bool>(app, [id](rp::World& world) { return show_image_on_a_box(world, id); }));
    // The light's white highlight lifts every channel alike at the centre.
    const std::array<int, 3> red = probe<std::array<int, 3>>(app, centre_colour);
    EXPECT_GT(red[0], red[1] + 100) << "red before";
    EXPECT_EQ(red[1], red[2]);

    set.get_mut(id)->pixels->bytes = filled(0, 255, 0);
    const std::array<int, 3> green = probe<std::array<int, 3>>(app, centre_colour);
    EXPECT_GT(green[1], green[0] + 100) << "green after";
    EXPECT_EQ(green[0], green[2]);
}

}  // namespace
}  // namespace vorrik_render::testing
