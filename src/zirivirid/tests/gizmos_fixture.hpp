#pragma once

// The simulator's application with a gizmo buffer that nothing draws or
// clears, so that a frame's lines can be read back.

#include "test_support/simulator/app_fixture.hpp"

#include <zirivirid/gizmos/settings.hpp>
#include <zirivirid/scene/scene_plugin.hpp>

#include <render_platform/render/gizmos.hpp>
#include <render_toolkit/io/material.hpp>

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

namespace zirivirid::testing {

namespace rr = render_platform::render;

/// The linear colour the gizmo buffer receives for an sRGB colour.
inline Eigen::Vector4f linear(const std::array<float, 4>& srgba) {
    return render_toolkit::io::material::linear_rgba_from_srgb(tarquen_scene_descriptor::visual::Color{srgba});
}

inline void expect_near(const Eigen::Vector3f& got, const Eigen::Vector3f& want, float tolerance = 1e-5f) {
    EXPECT_LE((got - want).norm(), tolerance) << got.transpose() << " vs " << want.transpose();
}

class GizmoTest : public ::testing::Test {
protected:
    void SetUp() override { test.app.world().init_resource<rr::Gizmos>(); }

    gizmos::GizmosSettings& settings() {
        return test.app.world().resource_mut<gizmos::GizmosSettings>().bypass_change_detection();
    }
    rr::Gizmos& buffer() { return test.app.world().resource_mut<rr::Gizmos>().bypass_change_detection(); }

    /// The lines of one frame that steps nothing.
    const std::vector<rr::GizmoPrimitive>& frame() {
        buffer().clear();
        test.frame(std::chrono::nanoseconds(0));
        return buffer().lines();
    }

    template <class Tag>
    rp::Entity spawn_tag(Tag tag, const rp::Transform& transform = rp::Transform()) {
        return test.app.world().spawn(transform, rp::GlobalTransform::from(transform), std::move(tag));
    }

    /// A scene drawn for world `world` by the body gizmos.
    rp::Entity spawn_scene(std::size_t world = 0) {
        return test.app.world().spawn(scene::SyncSceneVisualFromPhysics{world}, gizmos::MultibodyGizmos{});
    }

    TestApp test;
};

}  // namespace zirivirid::testing
