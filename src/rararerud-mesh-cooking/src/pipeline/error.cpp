/*
 * Renders a failure case to its message text. The constructor passes the case to display, which
 * picks one formatter by the type held in the variant, and hands the result to the base class. The
 * text is thus computed once, at construction, and the case is stored beside it for callers that
 * need the data.
 */
#include "rararerud_mesh_cooking/pipeline/error.hpp"

#include <vorrik_utils/format.hpp>
#include <vorrik_utils/overloaded.hpp>

#include <fmt/format.h>

namespace rararerud_mesh_cooking::pipeline::error {

namespace {

namespace vf = vorrik_utils::format;
using Error = MeshCookingError;

using vorrik_utils::Overloaded;

// There is no catch-all formatter, so a case added to the variant without one here does not
// compile.
std::string display(const Error::Case& value) {
    return std::visit(
        Overloaded{
            [](const Error::UnregisteredSource& e) {
                return fmt::format("mesh source {} was not registered in MeshCookingBuilder", vf::quoted(e.source));
            },
            [](const Error::ConflictingSourceConfig& e) {
                return fmt::format("mesh source {} was registered with conflicting cooking config", vf::quoted(e.source));
            },
            [](const Error::CanonicalizeFailed& e) {
                return fmt::format("failed to canonicalize mesh source {} submesh {}: {}", vf::quoted(e.source),
                                   vf::quoted(e.submesh), e.message);
            },
            [](const Error::InvalidCookedHulls& e) {
                return fmt::format("invalid cooked convex hulls for mesh id {}: {}", e.mesh_id, e.message);
            },
            [](const Error::NonFiniteMeshScale& e) {
                // Square brackets are plain characters to fmt, so both pairs appear in the message
                // around the three components.
                return fmt::format("mesh source {} uses non-finite mesh scale [[{}, {}, {}]]", vf::quoted(e.source),
                                   vf::debug_f32(e.scale.x()), vf::debug_f32(e.scale.y()), vf::debug_f32(e.scale.z()));
            },
            [](const Error::IncompatibleGeomPolicy& e) {
                // Shape and policy are printed by using their numeric value as an index into the
                // variant names of their enum form. The names must therefore be listed in the
                // order of the enum values, starting at zero.
                return fmt::format(
                    "mesh geom {} references mesh source {} whose default collision cooking policy {} does not "
                    "provide a compatible convex path",
                    tarquen_scene_descriptor::enum_form<tarquen_scene_descriptor::multibody::geom::ShapeType>()
                        .variants[static_cast<std::size_t>(e.shape)],
                    vf::quoted(e.source),
                    tarquen_scene_descriptor::enum_form<assets::MeshCollisionCookPolicy>()
                        .variants[static_cast<std::size_t>(e.policy)]);
            },
            [](const Error::SingleConvexFallbackFailed& e) {
                return fmt::format("failed to build single convex fallback for cooked mesh {}: {}", vf::quoted(e.mesh),
                                   e.message);
            },
            [](const Error::SdfOctreeFailed& e) {
                return fmt::format("failed to cook SDF octree for mesh {}: {}", vf::quoted(e.source), e.message);
            },
        },
        value);
}

}  // namespace

// The base class is initialized before the member, so display still reads the full case before it
// is moved into value_. Moving the case earlier would leave the message with emptied strings.
MeshCookingError::MeshCookingError(Case value) : vorrik_utils::Error(display(value)), value_(std::move(value)) {}

MeshCookingError invalid_mesh_scale_error(std::string source, float x, float y, float z) {
    return MeshCookingError(MeshCookingError::NonFiniteMeshScale{std::move(source), Eigen::Vector3f(x, y, z)});
}

}  // namespace rararerud_mesh_cooking::pipeline::error
