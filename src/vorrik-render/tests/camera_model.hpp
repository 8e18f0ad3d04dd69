#pragma once

// A small compiled model for launches on the real service: a red box on a
// fixed link at the origin, seen from above by one model camera.

#include <rararerud/asset/loader.hpp>
#include <rararerud/compiler.hpp>
#include <rararerud/plugins/camera.hpp>
#include <test_support/world_scene.hpp>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace vorrik_render::testing {

/// The box is 0.5 × 0.5 × 0.2; the camera looks straight down from z = 2
/// with a 45° field of view, and draws into a `size`-pixel image when given.
/// Further cameras, side by side along x, are alike.
inline rararerud_core::model::Model box_under_camera(std::optional<std::uint32_t> size, std::size_t cameras = 1) {
    namespace ht = rararerud_hl::testing;
    namespace tsd = tarquen_scene_descriptor;
    auto box = ht::geom(ht::ShapeType::Box, {0.25f, 0.25f, 0.1f}, Eigen::Vector3f::Zero(), "box");
    box.visual.color = {1.0f, 0.0f, 0.0f, 1.0f};
    tsd::World world = ht::world_of({ht::body(ht::with_geom(ht::link("base"), box), true)});
    for (std::size_t i = 0; i < cameras; ++i) {
        tsd::visual::Camera camera;
        camera.name = i == 0 ? "top" : "top" + std::to_string(i);
        camera.position = Eigen::Vector3f(0.1f * static_cast<float>(i), 0, 2);
        camera.fovy = 45.0f;
        camera.znear = 0.05f;
        world.hierarchy.cameras.push_back(camera);
    }
    rararerud_core::model::Model model = rararerud::compiler::compile_tsd(std::move(world), rararerud::asset::Loader{{}});
    if (size) {
        for (auto& camera : rararerud::plugins::camera::cameras_mut(model)->cameras) {
            camera.render_target = rararerud::plugins::camera::ImageTarget{*size, *size};
        }
    }
    return model;
}

}  // namespace vorrik_render::testing
