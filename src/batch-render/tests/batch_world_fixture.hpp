#pragma once

// An application with the render step, the batch world (by default one
// device, no shards) and the host read-back on a validated lavapipe device; a test
// fails on any validation message. Copies are spawned the way a host does:
// one entity per world and object, carrying its batch marker.

#include <batch_render/event.hpp>
#include <batch_render/host_readback.hpp>
#include <batch_render/linearization.hpp>
#include <batch_render/plugin.hpp>
#include <batch_render/types.hpp>

#include <render_platform/render/camera.hpp>
#include <render_platform/render/material.hpp>
#include <render_platform/render/mesh.hpp>
#include <render_platform/render/render_plugin.hpp>

#include <render_platform/app/app.hpp>
#include <render_platform/app/assets.hpp>
#include <render_platform/app/observer.hpp>
#include <render_platform/app/transform.hpp>
#include <render_platform/app/visibility.hpp>

#include <render_platform/gpu/context.hpp>

#include <Eigen/Geometry>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace batch_render::testing {
namespace app = render_platform::app;
namespace rr = render_platform::render;
namespace gpu = render_platform::gpu;
using types::BatchableCamera;
using types::BatchableMesh;
using types::BatchRenderMode;

inline gpu::ContextOptions validated(const char* label) {
    gpu::ContextOptions options;
    options.label = label;
    options.validation = true;
    return options;
}

/// A camera at `from` looking straight down (-Y), +Z towards the bottom of the image.
inline app::Transform looking_down(const Eigen::Vector3f& from) {
    app::Transform t = app::Transform::from_translation(from);
    t.rotation = Eigen::Quaternionf::FromTwoVectors(-Eigen::Vector3f::UnitZ(), -Eigen::Vector3f::UnitY());
    return t;
}

/// The application and its helpers; `BatchWorldTest` runs one per test,
/// tests comparing shard counts make several.
class BatchWorld {
public:
    void start(std::uint32_t shards) {
        context = std::shared_ptr<gpu::GpuContext>(gpu::GpuContext::create(validated("batch-world-test")));
        app.add_plugins(app::TransformPlugin(), app::VisibilityPlugin());
        rr::RenderPlugin render;
        render.context = context;
        app.add_plugins(std::move(render));
        BatchRenderPlugin batch;
        batch.core.shard_count = shards;
        batch.core.shard_options = validated("batch-world-shard");
        app.add_plugins(std::move(batch), readback::HostReadbackPlugin());
    }
    void expect_validation_clean() {
        context->poll(true);
        EXPECT_EQ(context->validation_messages(), std::vector<std::string>{});
    }

    app::World& world() { return app.world(); }
    template <class T>
    app::Assets<T>& assets() {
        return world().resource_mut<app::Assets<T>>().bypass_change_detection();
    }
    /// A material showing linear `color` whatever the lights: black base, emissive over the exposure.
    app::Handle<rr::StandardMaterial> material(const Eigen::Vector3f& color = Eigen::Vector3f(0.5f, 0.5f, 0.5f)) {
        rr::StandardMaterial m;
        m.base_color = Eigen::Vector4f(0, 0, 0, 1);
        m.emissive.head<3>() = color / rr::Exposure{}.exposure();
        return assets<rr::StandardMaterial>().add(std::move(m));
    }
    app::Handle<rr::Mesh> mesh(rr::Mesh m) { return assets<rr::Mesh>().add(std::move(m)); }

    app::Entity spawn_mesh_copy(std::size_t world_index, std::size_t object, const app::Handle<rr::Mesh>& m,
                                const app::Transform& transform, std::uint32_t group = 0,
                                std::optional<app::Handle<rr::StandardMaterial>> mat = std::nullopt) {
        if (!mat) mat = material();
        return world().spawn(rr::Mesh3d{m}, rr::MeshMaterial3d<rr::StandardMaterial>{*mat}, transform,
                             BatchableMesh{world_index, object, group});
    }
    app::Entity spawn_camera_copy(std::size_t world_index, std::size_t object, std::size_t width, std::size_t height, BatchRenderMode mode,
                                  const app::Transform& transform, rr::RenderTarget target = rr::NoTarget{}) {
        rr::Camera camera;
        camera.target = std::move(target);
        return world().spawn(std::move(camera), transform, BatchableCamera{world_index, object, width, height, mode});
    }

    void frames(int count) {
        for (int i = 0; i < count; ++i) app.update();
    }
    const types::BatchRenderOutputs& outputs() { return world().resource<types::BatchRenderOutputs>(); }
    const types::BatchWorldInfo& info() { return world().resource<types::BatchWorldInfo>(); }
    const readback::HostOutputs& host() { return world().resource<readback::HostOutputs>(); }

    std::shared_ptr<gpu::GpuContext> context;
    app::App app;
};

class BatchWorldTest : public ::testing::Test, public BatchWorld {
protected:
    void SetUp() override { start(1); }
    void TearDown() override { expect_validation_clean(); }
};

}  // namespace batch_render::testing
