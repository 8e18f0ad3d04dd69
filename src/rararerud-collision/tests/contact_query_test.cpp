// Contact queries on a box on a floor plane: who touches whom after a step,
// and the net contact wrench of each requested link when the box rests on
// its four corners with the forces statics gives them.

#include "rararerud_collision/builder.hpp"
#include "rararerud_collision/ext.hpp"
#include "rararerud_collision/low/model.hpp"
#include "rararerud_collision/low/report.hpp"

#include "rararerud_broadphase/impls/builder.hpp"

#include "rararerud_core/data/kinematics.hpp"
#include "rararerud_core/model/hfield.hpp"
#include "rararerud_core/model/scene_builder.hpp"
#include "rararerud_core/pipeline/forward.hpp"
#include "rararerud_core/sim/build_model.hpp"
#include "rararerud_core/sim/world.hpp"
#include "vorrik_utils/asset.hpp"

#include <gtest/gtest.h>

#include <unordered_set>
#include <vector>

namespace {

namespace rc = rararerud_core;
namespace bp = rararerud_broadphase;
using rararerud_collision::ext::ContactQuery;
using rararerud_collision::ext::fill_link_net_contact_wrenches;
using rc::model::collider::Shape;

constexpr float kMass = 2.0f;
constexpr float kHalf = 0.2f;
/// The box's centre of mass in its own frame, off its centre.
const Eigen::Vector3f kCentreOfMass(0.05f, -0.03f, 0.0f);

/// Link 0 the world with a floor plane (geometry 0); links 1 (translation,
/// massless, no collider) and 2 (ball) carry the box (geometry 1); a sphere
/// on a mocap body far away (geometry 2) touches nothing. The box starts
/// sunk 5 mm into the floor.
struct RestingBox {
    bp::impls::model::ApparentLinks links;
    rc::model::Model model;
    rc::sim::World world;

    static rc::model::Model make(bp::impls::model::ApparentLinks& links, bool report) {
        rc::model::scene_builder::LowPhySceneBuilder builder(2);
        rc::model::collider::PhysMaterial material;
        material.contact_model.value = tarquen_scene_descriptor::force::ConstraintForceModel::Hard{0.0f, 0.2f};
        material.friction = {0.5f, 0.0f, 0.0f};
        material.condim = 3;
        builder.add_phys_material(material);
        links.links = {{"world", std::nullopt, false, {}}, {"base", 0, false, {}}, {"box", 1, false, {}}};
        const auto link = [&](std::uint64_t parent, std::uint8_t kind, float mass) {
            const Eigen::Vector3f first_moment = mass * kCentreOfMass;
            rc::model::scene_builder::LowLinkDesc desc;
            desc.parent = parent;
            desc.kind = kind;
            desc.inertia = tarquen_math::spatial::spatial_inertia::RigidBodyInertia{
                tarquen_math::spatial::symmetric::SymmetricMatrix3::from_matrix(
                    Eigen::Matrix3f::Identity() * (mass * 2.0f * kHalf * kHalf / 3.0f)),
                mass, first_moment};
            return builder.add_link(desc);
        };
        const std::uint64_t body = link(link(0, rc::model::joint::kTranslation, 0.0f), rc::model::joint::kBall, kMass);
        const auto collider = [&](rc::model::collider::ColliderParent parent, const Shape& shape) {
            rc::model::collider::Collider c;
            c.parent = parent;
            c.shape = shape;
            c.mask = {1, 1};
            c.margin = 0.005f;
            builder.add_collider(c);
            const std::uint64_t index = links.collider_geometries.size();
            const bool on_link = parent.kind == rc::model::collider::ColliderParent::Kind::Link;
            links.geometries.push_back({on_link ? std::optional(parent.index) : std::nullopt, index, 1});
            if (on_link) links.links[parent.index].geometries.push_back(index);
            links.collider_geometries.push_back(index);
        };
        collider(rc::model::collider::ColliderParent::link(0), {Shape::InfinitePlane{}});
        collider(rc::model::collider::ColliderParent::link(body), {Shape::Cuboid{Eigen::Vector3f::Constant(kHalf)}});
        const std::uint64_t mocap = builder.add_mocap(tarquen_math::spatial::transform::PluckerTransform::from_pose(
            Eigen::Quaternionf::Identity(), Eigen::Vector3f(5, 5, 3)));
        collider(rc::model::collider::ColliderParent::mocap(mocap), {Shape::Sphere{0.3f}});
        rc::model::options::Options options;
        options.timestep = 0.002f;
        rc::model::Model model = rc::sim::build_model(std::move(builder), options);
        model.add_module(vorrik_utils::asset::AssetSet<rc::model::hfield::HField>{});
        bp::impls::builder::install_broad_phase(model, {std::nullopt, {}, links});
        rararerud_collision::builder::install_contact_handling(model, {});
        auto& contact = model.components_mut().get_mut<rararerud_collision::low::model::ContactModel>();
        contact.report_contact_forces = report;
        contact.report_contacting_geoms = report;
        return model;
    }

    explicit RestingBox(bool report = true)
        : model(make(links, report)), world(model, rararerud_collision::builder::contact_step_graph()) {
        world.state.components.get_mut<rc::data::kinematics::DofKinematics>().pos[2] = kHalf - 0.005f;
    }

    /// The box resting level on the floor: one contact per bottom corner
    /// (floor a, box b, normal up), each carrying the share of the weight
    /// that balances the moments about the centre of mass; the first corner
    /// also twists the box by `twist` about the normal.
    void rest_on_corners(float twist) {
        world.state.components.get_mut<rc::data::kinematics::DofKinematics>().pos[2] = kHalf;
        rc::data::PipelineData scratch;
        rc::pipeline::forward::ForwardKinematic{}.run({model, world.state, scratch});
        auto& set = world.state.components.get_mut<rararerud_collision::low::data::ContactData>().set;
        auto& report = world.state.components.get_mut<rararerud_collision::low::report::ContactReport>();
        set = {};
        report.forces.emplace();
        const float weight = kMass * 9.81f;
        for (const float sx : {-1.0f, 1.0f}) {
            for (const float sy : {-1.0f, 1.0f}) {
                const float share = 0.25f * (1.0f + sx * kCentreOfMass.x() / kHalf) *
                                    (1.0f + sy * kCentreOfMass.y() / kHalf);
                set.contacts.push_back({0, 2, 0, 1, Eigen::Vector3f::UnitZ(), Eigen::Vector3f(sx * kHalf, sy * kHalf, 0.002f),
                                        -0.002f, 0});
                set.active_contacts.push_back({});
                set.active_contacts.back().contact = set.contacts.size() - 1;
                report.forces->forces.emplace_back(0.0f, 0.0f, share * weight);
                report.forces->torques.push_back(Eigen::Vector3f::Zero());
            }
        }
        report.forces->torques[0].z() = twist;
    }

    std::vector<float> wrenches(const std::vector<std::uint64_t>& requested) const {
        std::vector<float> out(6 * requested.size(), -1.0f);
        fill_link_net_contact_wrenches({model, links}, world.state, requested, out);
        return out;
    }
};

TEST(ContactQuery, TheBoxTouchesTheFloorOnly) {
    RestingBox scene;
    scene.world.step();
    const ContactQuery query({scene.model, scene.links}, scene.world.state);
    EXPECT_GE(query.num_contacts(), 4u);
    EXPECT_TRUE(query.is_colliding(0, 1));
    EXPECT_TRUE(query.is_colliding(1, 0));
    EXPECT_FALSE(query.is_colliding(1, 2));
    std::unordered_set<std::uint64_t> touching{7};
    query.collect_contacting_geoms(1, touching);
    EXPECT_EQ(touching, (std::unordered_set<std::uint64_t>{0}));
    query.collect_contacting_geoms(2, touching);
    EXPECT_TRUE(touching.empty());
}

TEST(ContactQuery, WithTheReportsOffNoContactingGeomsAndZeroWrenches) {
    RestingBox scene(false);
    scene.world.step();
    const ContactQuery query({scene.model, scene.links}, scene.world.state);
    EXPECT_GT(query.num_contacts(), 0u);
    std::unordered_set<std::uint64_t> touching{7};
    query.collect_contacting_geoms(1, touching);
    EXPECT_TRUE(touching.empty());
    EXPECT_EQ(scene.wrenches({2, 0}), std::vector<float>(12, 0.0f));
}

TEST(ContactQuery, WrenchRowsOfTheRestingBoxCarryItsWeightAboutItsCentreOfMass) {
    RestingBox scene;
    const float twist = 0.3f;
    scene.rest_on_corners(twist);
    const float weight = kMass * 9.81f;
    // The box twice, the massless base between, the world link (the floor's owner, centre of mass at the origin).
    const std::vector<float> w = scene.wrenches({2, 1, 2, 0});
    const auto row = [&](int r) { return std::vector<float>(w.begin() + 6 * r, w.begin() + 6 * r + 6); };
    const auto expect_row = [&](int r, const std::vector<float>& want) {
        for (int k = 0; k < 6; ++k) EXPECT_NEAR(row(r)[k], want[k], 1e-5f * weight) << "row " << r << " entry " << k;
    };
    expect_row(0, {0, 0, weight, 0, 0, twist});
    EXPECT_EQ(row(2), row(0));
    expect_row(1, {0, 0, 0, 0, 0, 0});
    // The floor: the opposite force through the box's centre of mass, about the origin.
    const Eigen::Vector3f c(kCentreOfMass.x(), kCentreOfMass.y(), kHalf);
    const Eigen::Vector3f torque = c.cross(Eigen::Vector3f(0, 0, -weight));
    expect_row(3, {0, 0, -weight, torque.x(), torque.y(), -twist});

    scene.world.state.components.get_mut<rararerud_collision::low::report::ContactReport>().forces.reset();
    EXPECT_EQ(scene.wrenches({2, 0}), std::vector<float>(12, 0.0f));
}

}  // namespace
