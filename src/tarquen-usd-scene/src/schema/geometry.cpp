/*
 * Reads a mesh or one of five simple shapes from a prim, along with its visibility, material
 * binding and collision data. UsdGeometry::read looks up the type name and passes it to
 * read_geometry_kind, which picks the mesh or the shape reader; other types give an empty result.
 * Mesh subsets are gathered from direct children through UsdGeomSubsetClassifier. Invalid axis
 * names and negative subset indices go to fail.
 */
#include "tarquen_usd_scene/schema/geometry.hpp"

#include "tarquen_usd_scene/error.hpp"
#include "tarquen_usd_scene/schema/attribute.hpp"
#include "usd_reader/imaging.hpp"
#include "usd_reader/path.hpp"
#include "vorrik_utils/format.hpp"

#include <algorithm>

namespace tarquen_usd_scene {
namespace {

static_assert(UsdSchemaData<UsdGeometry>);

// Shown unless invisible, or of purpose guide (asked only when visible).
bool is_visible(const UsdStage& stage, const PrimRef& prim) {
    if (usd_reader::computed_visibility(*stage.stage(), prim.path()) == "invisible") return false;
    return usd_reader::computed_purpose(*stage.stage(), prim.path()) != "guide";
}

geometry_kind::Mesh read_mesh(const UsdStage& stage, const PrimRef& prim) {
    geometry_kind::Mesh mesh;
    // The flattened value is used, so indices are already applied. Texture coordinates of a type
    // other than Vec2fVec are left out without an error.
    if (const auto st = stage.primvar(prim, "st"))
        if (const auto* pairs = std::get_if<usd_value::Vec2fVec>(&st->value)) mesh.st = pairs->values;
    for (const auto& child : stage.stage()->child_names(prim.path())) {
        const PrimRef subset(usd_reader::path::append_child(prim.path(), child));
        if (stage.type_name(subset) != "GeomSubset") continue;
        const auto classifier = UsdGeomSubsetClassifier::classify(stage, subset);
        // The fallbacks of classify matter here: a subset with no element type counts as "face",
        // but one with no family name gets "" and is skipped.
        if (classifier.element_type != "face" || classifier.family_name != "materialBind") continue;
        auto indices = classifier.read_data(stage);
        mesh.subsets.push_back({subset.path(), std::move(indices), UsdMaterialBinding::read_api_schema(stage, subset.path())});
    }
    // Each of the three stays empty when it is missing or of another type, and the mesh is still
    // returned.
    mesh.points = vec3f_vec_attribute(stage.attribute(prim, "points"));
    mesh.face_vertex_counts = int_vec_attribute(stage.attribute(prim, "faceVertexCounts"));
    mesh.face_vertex_indices = int_vec_attribute(stage.attribute(prim, "faceVertexIndices"));
    return mesh;
}

// Expects one of the five shape names from read_geometry_kind and supplies a fallback for each
// missing dimension. A bare Cylinder gets radius 1 and height 2, a bare Capsule radius 0.5 and
// height 1.
UsdGeometryKind read_shape(const UsdStage& stage, const PrimRef& prim, std::string_view type) {
    auto number = [&](std::string_view name, double fallback) {
        return numeric_attribute(stage.attribute(prim, name)).value_or(fallback);
    };
    auto axis = [&] { return usd_geom::axis_attribute(stage.attribute(prim, "axis")); };
    if (type == "Cube") return geometry_kind::Cube{number("size", 2.0)};
    if (type == "Sphere") return geometry_kind::Sphere{number("radius", 1.0)};
    if (type == "Cylinder") {
        geometry_kind::Cylinder c{number("radius", 1.0), number("height", 2.0)};
        c.axis = axis();
        return c;
    }
    if (type == "Capsule") {
        geometry_kind::Capsule c{number("radius", 0.5), number("height", 1.0)};
        c.axis = axis();
        return c;
    }
    // Plane is reached by elimination. A name added to the list in read_geometry_kind without a
    // branch above would be read as a plane.
    geometry_kind::Plane p{number("width", 2.0), number("length", 2.0)};
    p.axis = axis();
    return p;
}

}  // namespace

// An axis that is missing or not text means Z. Matching is case-sensitive, so "z" fails.
UsdGeomAxis usd_geom::axis_attribute(const usd_reader::Property& attribute) {
    const auto text = token_or_string_attribute(attribute);
    if (!text) return UsdGeomAxis::Z;
    if (*text == "X") return UsdGeomAxis::X;
    if (*text == "Y") return UsdGeomAxis::Y;
    if (*text == "Z") return UsdGeomAxis::Z;
    // The property name is cut off so that the message names the prim.
    fail(ErrorKind::InvalidData, "invalid UsdGeom axis {} on {}; expected X, Y, or Z", vorrik_utils::format::quoted(*text),
         usd_reader::path::prim_part(attribute.path));
}

UsdGeomSubsetClassifier UsdGeomSubsetClassifier::classify(const UsdStage& stage, const PrimRef& prim) {
    return {prim, token_or_string_attribute(stage.attribute(prim, "elementType")).value_or("face"),
            token_or_string_attribute(stage.attribute(prim, "familyName")).value_or("")};
}

// Missing indices give an empty list. The sign is checked before the cast, which would turn -1
// into a huge face index.
std::vector<std::uint64_t> UsdGeomSubsetClassifier::read_data(const UsdStage& stage) const {
    std::vector<std::uint64_t> out;
    for (const auto index : int_vec_attribute(stage.attribute(prim, "indices")).value_or(std::vector<std::int64_t>{})) {
        if (index < 0) fail(ErrorKind::InvalidData, "negative GeomSubset face index {} on {}", index, prim.path());
        out.push_back(static_cast<std::uint64_t>(index));
    }
    return out;
}

std::optional<UsdGeometryRead> read_geometry_kind(const UsdStage& stage, std::string_view prim, UsdSchemaReadContext&,
                                                  std::string_view type_name) {
    static constexpr std::array<std::string_view, 6> types = {"Mesh", "Cube", "Cylinder", "Capsule", "Sphere", "Plane"};
    if (std::find(types.begin(), types.end(), type_name) == types.end()) return std::nullopt;
    // Compares the stage's own type with the name passed in, so a caller that supplies a name
    // differing from the prim's type gets an empty result.
    const auto view = UsdTypedViewConstructor(std::string(type_name)).get(stage, prim);
    if (!view) return std::nullopt;
    // The mesh is wrapped in the variant so that both arms of the conditional have the same type.
    UsdGeometryRead out{type_name == "Mesh" ? UsdGeometryKind{read_mesh(stage, view->prim)} : read_shape(stage, view->prim, type_name)};
    out.visible = is_visible(stage, view->prim);
    return out;
}

std::optional<UsdGeometry> UsdGeometry::read(const UsdStage& stage, std::string_view prim, UsdSchemaReadContext& context) {
    const auto type = stage.type_name(PrimRef(prim));
    if (!type) return std::nullopt;
    auto kind = read_geometry_kind(stage, prim, context, *type);
    // Comes before the collision read, the step here that uses the context, so a prim that is no
    // geometry records nothing.
    if (!kind) return std::nullopt;
    UsdGeometry out;
    out.path = std::string(prim);
    out.kind = std::move(kind->kind);
    out.visible = kind->visible;
    out.material_binding = UsdMaterialBinding::read_api_schema(stage, prim);
    out.collision = UsdPhysicsCollision::read(stage, prim, context);
    return out;
}

}  // namespace tarquen_usd_scene
