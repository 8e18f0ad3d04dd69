#pragma once

// The full type names of the compile plug-ins and of the records the compile
// entry adds to a model. Dependency records and messages print these texts,
// and plug-in and record types state theirs from here (`kTypeName`), so each
// name is written once.

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

namespace rararerud_hl::type_names {

// Compile plug-ins of the other subsystems, registered by the compile entry.
inline constexpr std::string_view kCompileGaussianSplats = "rararerud::plugins::gaussian_splat::builder::CompileGaussianSplats";
inline constexpr std::string_view kBroadphaseModelBuilder = "rararerud_broadphase::impls::builder::BroadphaseModelBuilder";
inline constexpr std::string_view kContactModelBuilder = "rararerud_collision::builder::ContactModelBuilder";
inline constexpr std::string_view kGravityCompensationPlugin = "rararerud::plugins::gravcomp::GravityCompensationPlugin";
inline constexpr std::string_view kPickDragPlugin = "rararerud::plugins::pickdrag::PickDragPlugin";
inline constexpr std::string_view kCompileCameras = "rararerud::plugins::camera::CompileCameras";
inline constexpr std::string_view kCompileLights = "rararerud::plugins::lights::CompileLights";
inline constexpr std::string_view kCompileSites = "rararerud_sites::builder::CompileSites";
inline constexpr std::string_view kActuatorModelBuilder = "rararerud_actuator::builder::ActuatorModelBuilder";
inline constexpr std::string_view kEqualityConstraintsBuilder = "rararerud_equality::builder::EqualityConstraintsBuilder";
inline constexpr std::string_view kTendonModelBuilder = "rararerud_tendon::builder::TendonModelBuilder";
inline constexpr std::string_view kSensorModelBuilder = "rararerud_sensors::builder::SensorModelBuilder";
inline constexpr std::string_view kConvyorModelBuilder = "rararerud_conveyor::ConvyorModelBuilder";

// The compiler's own compile plug-ins.
inline constexpr std::string_view kCompileSolverOptions = "rararerud_hl::compile::options::CompileSolverOptions";
inline constexpr std::string_view kCompileLinkTree = "rararerud_hl::compile::linktree::CompileLinkTree";
inline constexpr std::string_view kCompileRuntimeConvexHullIndex = "rararerud_hl::compile::convex::CompileRuntimeConvexHullIndex";
inline constexpr std::string_view kCompileRuntimeSdfOctreeBounds = "rararerud_hl::compile::sdf::CompileRuntimeSdfOctreeBounds";
inline constexpr std::string_view kCompileWorldBound = "rararerud_hl::compile::worldbound::CompileWorldBound";
inline constexpr std::string_view kCompileKeyFrames = "rararerud_hl::compile::linktree::CompileKeyFrames";

// Records the compile entry adds to the model.
inline constexpr std::string_view kMeshModelSet = "rararerud_hl::asset::MeshModelSet";
inline constexpr std::string_view kHFieldAssetSet = "vorrik_utils::asset::AssetSet<rararerud_core::model::hfield::HField>";
inline constexpr std::string_view kPipelines = "rararerud_hl::pipeline::Pipelines";
inline constexpr std::string_view kVisuals = "rararerud_hl::model::visual::Visuals";
inline constexpr std::string_view kFileInfo = "rararerud_hl::model::FileInfo";
inline constexpr std::string_view kLights = "rararerud_hl::model::visual::Lights";

// Records of the link tree.
inline constexpr std::string_view kApparentModel = "rararerud_hl::model::apparent::ApparentModel";
inline constexpr std::string_view kApparentLinkInertias = "rararerud_hl::model::link::ApparentLinkInertias";
inline constexpr std::string_view kInitialLinkWorldPoses = "rararerud_hl::model::link::InitialLinkWorldPoses";
inline constexpr std::string_view kWorldBound = "rararerud_hl::model::WorldBound";
inline constexpr std::string_view kKeyFrames = "rararerud_hl::model::keyframe::KeyFrames";
inline constexpr std::string_view kGeomSizes = "rararerud_hl::model::collider::GeomSizes";

/// The shipped plug-ins in the order a compile builds them. The registry
/// stores plug-ins in this order, so the full set builds in exactly this
/// order; every dependency of a plug-in comes before it here.
inline constexpr std::array<std::string_view, 19> kPluginBuildOrder{
    kPickDragPlugin,
    kCompileSolverOptions,
    kCompileLinkTree,
    kCompileLights,
    kCompileRuntimeConvexHullIndex,
    kCompileRuntimeSdfOctreeBounds,
    kBroadphaseModelBuilder,
    kContactModelBuilder,
    kCompileCameras,
    kCompileWorldBound,
    kCompileSites,
    kSensorModelBuilder,
    kCompileGaussianSplats,
    kEqualityConstraintsBuilder,
    kTendonModelBuilder,
    kActuatorModelBuilder,
    kCompileKeyFrames,
    kGravityCompensationPlugin,
    kConvyorModelBuilder,
};

/// The position of a shipped plug-in in `kPluginBuildOrder`; none for any
/// other type name.
constexpr std::optional<std::size_t> plugin_build_rank(std::string_view type_name) noexcept {
    for (std::size_t i = 0; i < kPluginBuildOrder.size(); ++i) {
        if (kPluginBuildOrder[i] == type_name) return i;
    }
    return std::nullopt;
}

}  // namespace rararerud_hl::type_names
