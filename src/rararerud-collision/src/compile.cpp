/*
 * Compiles the contact part of a model: it converts prepared convex hulls, SDF octrees and the
 * scene's height fields into backend shapes, installs the contact modules and adds the contact
 * stages to the pipelines. Backend failures are rethrown as compile errors that name the failing
 * kind of shape. SDF pairings without support only produce a warning, and compilation goes on. The
 * shapes are built first into a local value and moved into the model once the installer has
 * created their slot.
 */
#include "rararerud_collision/compile.hpp"

#include "rararerud_collision/builder.hpp"

#include <phys_collision/height_field/shape.hpp>
#include <phys_collision/shapes/container.hpp>
#include <phys_collision/shapes/convex_hull/convex_hull.hpp>
#include <phys_collision/shapes/sdf/shape.hpp>
#include <rararerud_broadphase/impls/compile.hpp>
#include <rararerud_core/model/hfield.hpp>
#include <rararerud_core/model/scene.hpp>
#include <vorrik_log/log.hpp>
#include <vorrik_utils/asset.hpp>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <map>

namespace rararerud_collision::builder {

namespace {

namespace shapes = phys_collision::shapes;
using rararerud_core::model::collider::Shape;
using rararerud_hl::tsd2model::CompileError;
using HFieldSet = vorrik_utils::asset::AssetSet<rararerud_core::model::hfield::HField>;

// Marked noreturn so that a lambda or catch block ending in it needs no value to return.
[[noreturn]] void fail(std::string message) { throw CompileError(CompileError::InvalidInput{std::move(message)}); }

// Ids are appended in artifact order, so entry k of `runtime_convex_hull_ids` belongs to prepared
// hull k.
void add_hulls(low::model::ComplexLowCollisionShapes& out,
               const rararerud_mesh_cooking::pipeline::artifact::PreparedCollisionArtifacts& artifacts) {
    for (const auto& prepared : artifacts.convex_hulls) {
        phys_geom::convex_hull::ConvexMesh mesh;
        mesh.vertices = prepared.vertices;
        // Triangles are flattened into one index list: (0,1,2) and (0,2,3) become 0,1,2,0,2,3.
        for (const auto& triangle : prepared.triangles) mesh.indices.insert(mesh.indices.end(), triangle.begin(), triangle.end());
        shapes::convex_hull::BuiltHull built = [&] {
            try {
                return shapes::convex_hull::build_hull_from_convex_mesh(mesh);
            } catch (const vorrik_utils::Error& failure) {
                fail(fmt::format("failed to create backend convex hull: {}", failure.what()));
            }
        }();
        // Only an exception stops the compile. Any other state is logged and the hull is still
        // inserted, which keeps the id list aligned with the artifacts.
        if (built.state != phys_geom::convex_hull::ConvexHullConstructState::Success) {
            vorrik_log::warn("rararerud_collision::low::model", "backend convex hull construction returned non-success state: {}",
                             qchull::algo::quick_hull::to_string(built.state));
        }
        out.runtime_convex_hull_ids.push_back(out.shapes.insert(shapes::CONVEX_HULL_KIND, std::move(built.hull)));
    }
}

void add_sdfs(low::model::ComplexLowCollisionShapes& out,
              const rararerud_mesh_cooking::pipeline::artifact::PreparedCollisionArtifacts& artifacts) {
    for (const auto& prepared : artifacts.sdf_octrees) {
        const auto& octree = prepared.octree;
        // The artifacts are const, so the leaves are copied here and the copy is then moved into
        // the field.
        std::vector<shapes::sdf::octree::SdfLeaf> leaves(octree.leaves().begin(), octree.leaves().end());
        try {
            auto field = shapes::sdf::octree::SdfOctreeField::from_leaves(octree.root_bound(), octree.max_depth(),
                                                                          std::move(leaves));
            out.runtime_sdf_ids.push_back(
                out.shapes.insert(shapes::SDF_KIND, shapes::sdf::shape::SdfShape(std::move(field), prepared.mesh_bound)));
        } catch (const vorrik_utils::Error& failure) {
            fail(fmt::format("failed to create backend SDF octree field: {}", failure.what()));
        }
    }
}

void add_height_fields(low::model::ComplexLowCollisionShapes& out, const rararerud_core::model::Model& model) {
    const auto& scene = model.components().get<rararerud_core::model::scene::LowPhyScene>();
    for (const auto& collider : scene.colliders) {
        const auto* shape = std::get_if<Shape::HField>(&collider.shape.value);
        // Colliders that share a height field id share one backend shape; only the first of them
        // builds it.
        if (!shape || out.hfields.contains(shape->id)) continue;
        // The asset set is fetched only once a height field collider turns up, so a scene without
        // one does not need the set. An unknown id gives null and fails the compile.
        const auto* field = model.components().get<HFieldSet>().at(shape->id);
        if (!field) fail("invalid height field id");
        std::vector<float> heights;
        heights.reserve(field->heights.size());
        // Rows are copied from last to first, while the order within a row stays. With 3 rows of
        // 2, the heights a b c d e f become e f c d a b. Testing before the decrement lets the
        // unsigned counter stop after row 0 instead of wrapping.
        for (std::uint64_t row = field->nrow; row-- > 0;) {
            const std::uint64_t start = row * field->ncol;
            // A row that would reach past the end of the stored heights is skipped rather than
            // read.
            if (start + field->ncol > field->heights.size()) continue;
            heights.insert(heights.end(), field->heights.begin() + static_cast<std::ptrdiff_t>(start),
                           field->heights.begin() + static_cast<std::ptrdiff_t>(start + field->ncol));
        }
        try {
            out.hfields[shape->id] = out.shapes.insert(
                shapes::HEIGHT_FIELD_KIND,
                phys_collision::height_field::shape::HeightField::new_basic(field->nrow, field->ncol, heights,
                                                                           field->cell_size[0], field->cell_size[1]));
        } catch (const vorrik_utils::Error& failure) {
            // A height field left out would let bodies fall through it unnoticed.
            fail(fmt::format("Failed to create height field for Hfield {}, error = {}",
                             field->name ? fmt::format("\"{}\"", *field->name) : std::string("<unnamed>"), failure.what()));
        }
    }
}

}  // namespace

low::model::ComplexLowCollisionShapes build_complex_shapes(
    const rararerud_core::model::Model& model,
    const rararerud_mesh_cooking::pipeline::artifact::PreparedCollisionArtifacts& artifacts) {
    low::model::ComplexLowCollisionShapes out;
    add_hulls(out, artifacts);
    add_sdfs(out, artifacts);
    add_height_fields(out, model);
    return out;
}

// Returns nothing unless the scene holds both an SDF collider and a collider of a kind that SDFs
// cannot meet.
std::optional<std::string> unsupported_sdf_pairs_warning(const rararerud_core::model::scene::LowPhyScene& scene) {
    std::uint64_t sdf = 0;
    // An ordered map, so the kinds are listed alphabetically in the message whatever the order of
    // the colliders.
    std::map<std::string, std::uint64_t> others;
    for (const auto& collider : scene.colliders) {
        std::visit(
            [&](const auto& s) {
                using T = std::decay_t<decltype(s)>;
                // A shape that matches none of these branches, such as a sphere, is not counted,
                // because its pairs with SDFs are supported.
                if constexpr (std::is_same_v<T, Shape::Sdf>) ++sdf;
                if constexpr (std::is_same_v<T, Shape::Ellipsoid>) ++others["Ellipsoid"];
                if constexpr (std::is_same_v<T, Shape::InfinitePlane>) ++others["InfinitePlane"];
                if constexpr (std::is_same_v<T, Shape::HField>) ++others["HField"];
                if constexpr (std::is_same_v<T, Shape::ConvexHull>) ++others["ConvexHull"];
            },
            collider.shape.value);
    }
    std::uint64_t unsupported = 0;
    std::vector<std::string> items;
    for (const auto& [kind, count] : others) {
        unsupported += count;
        items.push_back(fmt::format("{}={}", kind, count));
    }
    // The product is zero exactly when one side is missing. With 2 SDFs, 1 plane and 3 hulls it is
    // 2 * 4 = 8, the upper bound reported below.
    if (sdf * unsupported == 0) return std::nullopt;
    return fmt::format(
        "unsupported SDF collision pairs detected; current support is SDF x {{SDF, Sphere, Cuboid, Capsule, Cylinder}}; "
        "SDF colliders: {}; unsupported colliders by shape: {}; potential pair upper bound: {}; the upper bound does "
        "not account for collision masks, explicit collision exclusions, self-collision rules, or spatial separation; "
        "unsupported pairs will not generate contacts and objects may pass through each other",
        sdf, fmt::join(items, ", "), sdf * unsupported);
}

// The collision stage reads the broad phase's model and pairs, so that builder is declared as a
// dependency.
std::vector<rararerud_hl::tsd2model::PluginDep> ContactModelBuilder::deps() const {
    return {rararerud_hl::tsd2model::dep_on<rararerud_broadphase::impls::builder::BroadphaseModelBuilder>()};
}

void ContactModelBuilder::build(rararerud_hl::tsd2model::BuildContext& context) const {
    const auto& option = context.world.simulate_option;
    const auto& scene = context.model.components().get<rararerud_core::model::scene::LowPhyScene>();
    if (auto warning = unsupported_sdf_pairs_warning(scene)) vorrik_log::warn("rararerud_collision::builder", "{}", *warning);
    // Kept local for now, because the installer adds an empty shapes module that would otherwise
    // compete with this one.
    low::model::ComplexLowCollisionShapes complex = build_complex_shapes(context.model, context.artifacts);
    try {
        install_contact_handling(context.model, {option.friction_model, option.override_contact_margin,
                                                 option.sdf_iterations, option.sdf_initpoints});
    } catch (const ContactCompileError& failure) {
        fail(failure.what());
    }
    context.model.components_mut().get_mut<low::model::ComplexLowCollisionShapes>() = std::move(complex);
    // Searched for only after the shapes are in the model, since the search is handed the whole
    // model.
    context.model.components_mut().get_mut<low::model::ReferenceOverlaps>() = find_reference_overlaps(context.model);
    add_contact_stages(context.pipelines.step);
    // The forward kinematics pipeline gets detection alone: contacts are refreshed there, but no
    // contact forces or report are added.
    add_collision_stage(context.pipelines.forward_kinematic);
}

}  // namespace rararerud_collision::builder
