/*
 * Compiles the cameras of a scene into model tables and seeds their poses in the simulation state.
 * Each camera is converted, given a track that ties it to an entry of the global transforms, and
 * given a start pose in the world. The three lists share one order, and the tracking stage pairs
 * them by index. That stage is scheduled after forward kinematics, and only when the scene has a
 * camera.
 */
#include "rararerud/plugins/camera.hpp"

#include "rararerud/plugins/by_link.hpp"

#include <rararerud_core/model/scene.hpp>
#include <rararerud_core/pipeline/forward.hpp>
#include <rararerud_hl/compile/linktree/linktree.hpp>
#include <rararerud_hl/error.hpp>
#include <rararerud_hl/model/link.hpp>
#include <rararerud_hl/model/viewer.hpp>
#include <vorrik_utils/check.hpp>

#include <fmt/format.h>

namespace rararerud::plugins::camera {

namespace {

using rararerud_hl::model::link::LowLinkMap;
using rararerud_hl::model::link::Pose;
using rararerud_hl::model::viewer::quaternion_of;

/// The transform entry that carries an apparent link.
std::uint64_t transform_index(const LowLinkMap& map, const rararerud_core::model::scene::LowPhyScene& scene) {
    // Mocap entries follow all link entries in the transform array: with 10 links, mocap index 2
    // sits at 12.
    if (const auto* mocap = std::get_if<LowLinkMap::Mocap>(&map.target)) return scene.links.size() + mocap->index;
    const auto& run = std::get<LowLinkMap::Link>(map.target);
    // An apparent link may stand for a run of low links, and its own frame is that of the last
    // one: first 4 and count 3 give 6.
    return run.first + run.count - 1;
}

/// A rotation's quaternion by way of its matrix, as the tracking stage
/// reads rotations.
Eigen::Quaternionf through_matrix(const Eigen::Quaternionf& q) {
    // quaternion_of expects the stored kind of matrix, which takes world vectors into the local
    // frame, hence the transpose.
    return quaternion_of(q.toRotationMatrix().transpose());
}

LowTrack low_track(const Camera& camera, const rararerud_hl::model::apparent::ApparentModel& apparent,
                   const rararerud_core::model::scene::LowPhyScene& scene) {
    // A camera without a link tracks entry 0 with its own pose left as it is.
    if (!camera.link) return {0, camera.orientation, camera.position};
    const LowLinkMap& map = vorrik_utils::check::at(apparent.link_low_maps, *camera.link);
    Pose relative{camera.orientation, camera.position};
    // The offset leads from the low link to the apparent link, so it is applied outside the
    // camera's local pose. The result is relative to the low link, which is the frame the stage
    // reads each step.
    if (map.offset) relative = rararerud_hl::model::viewer::pose_of(*map.offset).compose(relative);
    return {transform_index(map, scene), through_matrix(relative.rotation), relative.translation};
}

}  // namespace

Camera convert_tsd_camera(const tarquen_scene_descriptor::visual::Camera& camera, std::optional<std::uint64_t> link,
                          const rararerud_hl::model::apparent::ApparentModel& apparent) {
    Camera out;
    if (camera.track_target && !apparent.link_names.empty()) {
        const auto found = apparent.link_names.find(*camera.track_target);
        // A target name that matches no link is not an error: track_target stays empty, and a
        // look-at camera then keeps its rotation.
        if (found != apparent.link_names.end()) out.track_target = found->second;
    }
    out.link = link;
    out.name = camera.name;
    out.orientation = camera.orientation;
    out.position = camera.position;
    out.fovy = camera.fovy;
    out.znear = camera.znear;
    out.zfar = camera.zfar;
    out.track_position_speed = camera.track_position_speed;
    out.track_rotation_speed = camera.track_rotation_speed;
    out.orthographic = camera.orthographic;
    out.depth_only = camera.depth_only;
    out.position_track = camera.position_track;
    out.rotation_track = camera.rotation_track;
    out.resolution_x = camera.resolution_x;
    out.resolution_y = camera.resolution_y;
    // A resolution counts as given only if both sides differ from 1: 640 by 480 does, 640 by 1
    // does not.
    out.has_resolution = camera.resolution_x != 1 && camera.resolution_y != 1;
    return out;
}

// Builds the name lookup and throws on a repeated name. Unnamed cameras are left out of the lookup
// and so cannot clash. The initial poses are not set here; build fills them before the table joins
// the model.
CameraModel::CameraModel(Camera system_camera, std::vector<Camera> cameras, float azimuth, float elevation)
    : system_camera(std::move(system_camera)), cameras(std::move(cameras)), azimuth(azimuth), elevation(elevation) {
    // The parameter cameras was moved from, so the member must be read through this->.
    for (std::size_t i = 0; i < this->cameras.size(); ++i) {
        const auto& name = this->cameras[i].name;
        if (name && !name_to_index.emplace(*name, i).second) {
            throw rararerud_hl::error::CompileError(rararerud_hl::error::CompileError::InvalidInput{
                fmt::format("Camera name '{}' is not unique", *name)});
        }
    }
}

rararerud_core::plugin::DataPlugins CameraModel::on_require_data_plugins() const {
    rararerud_core::plugin::DataPlugins out;
    // Each new state starts from a copy of the initial poses, one for each camera, which the stage
    // then updates in place.
    out.push_back(rararerud_core::anyset::make_boxed<rararerud_core::data::AnyData>(CameraData{initial_poses}));
    return out;
}

const CameraModel* cameras(const rararerud_core::model::Model& model) { return model.components().find<CameraModel>(); }

CameraModel* cameras_mut(rararerud_core::model::Model& model) { return model.components_mut().find_mut<CameraModel>(); }

std::vector<rararerud_hl::tsd2model::PluginDep> CompileCameras::deps() const {
    // The build reads the apparent links, low scene and initial link poses, so the link tree has
    // to be compiled first.
    return {rararerud_hl::tsd2model::dep_on<rararerud_hl::compile::linktree::CompileLinkTree>()};
}

void CompileCameras::build(rararerud_hl::tsd2model::BuildContext& context) const {
    using tarquen_scene_descriptor::multibody::Hierarchy;
    using tarquen_scene_descriptor::multibody::Link;
    const auto& components = context.model.components();
    const auto& apparent = components.get<rararerud_hl::model::apparent::ApparentModel>();
    const auto& scene = components.get<rararerud_core::model::scene::LowPhyScene>();
    const auto& initial = components.get<rararerud_hl::model::link::InitialLinkWorldPoses>();

    std::vector<Camera> list;
    for (const auto& [link, camera] : items_by_link(context.world.hierarchy, &Hierarchy::cameras, &Link::cameras)) {
        list.push_back(convert_tsd_camera(camera, link, apparent));
    }
    const auto& free = context.world.free_camera;
    // The system camera takes just its field of view and projection from the scene; it is not in
    // the list and gets no track.
    Camera system{};
    system.fovy = free.fovy;
    system.orthographic = free.orthographic;
    CameraModel table(std::move(system), std::move(list), free.azimuth, free.elevation);

    LowTrackModel tracks;
    for (const Camera& camera : table.cameras) {
        tracks.tracks.push_back(low_track(camera, apparent, scene));
        Pose pose{camera.orientation, camera.position};
        // Camera poses are stored in the link's frame; composing with the link's initial world
        // pose gives the world pose to start from.
        if (camera.link) pose = vorrik_utils::check::at(initial.poses, *camera.link).compose(pose);
        table.initial_poses.push_back({pose.rotation, pose.translation});
    }
    // This must be read before the table is moved into the model.
    const bool any = !table.cameras.empty();
    // Both modules are added even when empty, so lookups by later code find them.
    context.model.add_module(std::move(table));
    context.model.add_module(std::move(tracks));
    if (!any) return;
    using rararerud_core::pipeline::forward::ForwardKinematic;
    // The stage runs in full steps and in plain kinematics updates, each time after the transforms
    // it reads have been refreshed.
    context.pipelines.step.add<UpdateCamerasStage, ForwardKinematic>({});
    context.pipelines.forward_kinematic.add<UpdateCamerasStage, ForwardKinematic>({});
}

}  // namespace rararerud::plugins::camera
