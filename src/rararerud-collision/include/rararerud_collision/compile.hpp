#pragma once

// Contact handling as a compile plug-in of the model compiler.

#include "rararerud_collision/low/model.hpp"

#include <rararerud_core/model/scene.hpp>

#include <rararerud_hl/tsd2model.hpp>
#include <rararerud_hl/type_names.hpp>
#include <rararerud_mesh_cooking/pipeline/artifact.hpp>

#include <optional>
#include <string>
#include <vector>

namespace rararerud_collision::builder {

/// The runtime shapes of the cooked hulls and SDF octrees and of every
/// height field a collider names (rows reversed, each asset built once).
/// A hull, octree or height field that cannot be built fails with
/// `CompileError` naming it.
low::model::ComplexLowCollisionShapes build_complex_shapes(
    const rararerud_core::model::Model& model,
    const rararerud_mesh_cooking::pipeline::artifact::PreparedCollisionArtifacts& artifacts);

/// The collider pairs of two links of one articulation whose narrow-phase
/// contacts, with every hinge and slide at its reference position and every
/// other joint at zero, touch or overlap. Reads the model's `LowPhyScene`,
/// `ComplexLowCollisionShapes` and `CollisionOptions`.
low::model::ReferenceOverlaps find_reference_overlaps(const rararerud_core::model::Model& model);

/// The warning for SDF colliders beside colliders of kinds the SDF pair test
/// does not support; none when there are no such pairs.
std::optional<std::string> unsupported_sdf_pairs_warning(const rararerud_core::model::scene::LowPhyScene& scene);

/// Installs the contact model with the scene's friction model, margin
/// override and SDF counts, the complex shapes, the pairs that overlap at
/// the reference pose and the contact stages.
class ContactModelBuilder final : public rararerud_hl::tsd2model::Plugin<ContactModelBuilder> {
public:
    static constexpr std::string_view kTypeName = rararerud_hl::type_names::kContactModelBuilder;

    std::vector<rararerud_hl::tsd2model::PluginDep> deps() const override;
    void build(rararerud_hl::tsd2model::BuildContext& context) const override;
};

}  // namespace rararerud_collision::builder
