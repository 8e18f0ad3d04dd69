#pragma once

// Two small scenes on a ground plane, all of one material: a free sphere,
// and a column of ten free boxes.

#include "contact_fixture.hpp"

namespace contact_test {

struct BallOnPlane {
    SceneMaker scene;
    std::uint64_t ball = 0;

    BallOnPlane(const PhysMaterial& material, float radius, float mass = 1.0f) {
        const std::uint64_t m = scene.add_material(material);
        ball = scene.add_free_body(sphere_inertia(mass, radius));
        scene.add_collider(0, plane(), m);
        scene.add_collider(ball, sphere(radius), m);
    }
};

struct TenBoxStack {
    SceneMaker scene;
    std::vector<std::uint64_t> boxes;
    Eigen::Vector3f half{0.1f, 0.1f, 0.05f};

    explicit TenBoxStack(const PhysMaterial& material) {
        const std::uint64_t m = scene.add_material(material);
        scene.add_collider(0, plane(), m);
        for (int i = 0; i < 10; ++i) {
            boxes.push_back(scene.add_free_body(box_inertia(1.0f, half)));
            scene.add_collider(boxes.back(), cuboid(half.x(), half.y(), half.z()), m);
        }
    }

    /// Places the boxes in a column, `gap` between neighbours and above the plane.
    void place(ContactWorld& world, float gap) const {
        for (std::size_t i = 0; i < boxes.size(); ++i) {
            const float k = static_cast<float>(i);
            world.place(boxes[i], {0.0f, 0.0f, half.z() * (2.0f * k + 1.0f) + gap * (k + 1.0f)});
        }
    }
};

}  // namespace contact_test
