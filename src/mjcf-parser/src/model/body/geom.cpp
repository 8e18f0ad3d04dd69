/*
 * Fills a geom from its default class and checks that its type, size, asset references and mass
 * settings agree. Validation throws at the first rule broken, and the size rules come last because
 * they depend on the type, mesh and fromto having been checked. It works on the attributes as they
 * stand, so defaults should be applied first.
 */
#include "mjcf/model/body/geom.hpp"

#include "mjcf/error.hpp"
#include "mjcf/model/default_.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace mjcf {
namespace {

// 2^-23: end points closer than this coincide.
constexpr float kMinSquaredLength = 1.1920929e-7F;

bool positive(float value) { return value > 0.0F; }

}  // namespace

std::array<float, 3> Geom::size3() const noexcept {
    std::array<float, 3> out{};
    // Missing sizes become 0, which the positive checks in validate() then treat as not given.
    if (size) std::copy_n(size->begin(), std::min<std::size_t>(size->size(), out.size()), out.begin());
    return out;
}

void Geom::apply_default(const DefaultMap& defaults, const std::optional<std::string>& inherited) {
    apply_class_default(*this, defaults, inherited);
}

void Geom::validate() const {
    auto fail = [&](std::string_view rule) { throw ParseError::invalid_model(fmt::format("{} {}", rule, info)); };
    // An unset condim counts as 3, which passes.
    const std::uint8_t dims = condim.value_or(3);
    if (dims != 1 && dims != 3 && dims != 4 && dims != 6) fail("condim must be 1, 3, 4 or 6");
    if (size && size->size() > 3) fail("size length should <=3");
    if (mesh && mesh->empty()) fail("mesh should not be empty");
    if (!hfield) {
        if (type == GeomType::HField) fail("hfield geom should define hfield");
        if (type == GeomType::Mesh && !mesh) fail("mesh geom should define mesh");
    } else {
        if (hfield->empty()) fail("hfield should not be empty");
        if (type == GeomType::Mesh) {
            if (!mesh) fail("mesh geom should define mesh");
        } else if (type != GeomType::HField) {
            // An unset type also lands here, so an hfield needs its type written out. A mesh geom
            // with a mesh may carry one too.
            fail("hfield should only be set on hfield geoms");
        }
    }
    if (fromto) {
        // An unset type is refused as well, although the size rules below treat it as a sphere.
        if (type != GeomType::Capsule && type != GeomType::Cylinder && type != GeomType::Box &&
            type != GeomType::Ellipsoid)
            fail("fromto requires capsule, cylinder, box or ellipsoid geom");
        if (mesh) fail("fromto cannot be used with mesh geoms");
        const auto& f = *fromto;
        const float dx = f[3] - f[0];
        const float dy = f[4] - f[1];
        const float dz = f[5] - f[2];
        // The limit applies to the squared distance: points 0.001 apart give 1e-6 and pass, while
        // 0.0001 apart gives 1e-8 and fails. The negation also refuses NaN coordinates.
        if (!((dx * dx + dy * dy) + dz * dz > kMinSquaredLength)) fail("fromto points should not be identical");
    }
    // Zero passes; NaN is refused because the comparison is negated.
    if (mass && !(*mass >= 0.0F)) fail("mass should not be negative");
    if (density && !(*density >= 0.0F)) fail("density should not be negative");
    // A mesh brings its own extent, so no size is required.
    if (mesh) return;
    const auto s = size3();
    // fromto supplies the length, so the first size is enough: a capsule with fromto and size
    // {0.05} passes, but without fromto it needs two.
    const bool along = fromto && positive(s[0]);
    switch (type.value_or(GeomType::Sphere)) {
        case GeomType::Sphere:
            if (!positive(s[0])) fail("Sphere size must be positive");
            break;
        case GeomType::Capsule:
            if (!(positive(s[0]) && positive(s[1])) && !along) fail("Capsule size must be positive");
            break;
        case GeomType::Cylinder:
            if (!(positive(s[0]) && positive(s[1])) && !along) fail("Cylinder size must be positive");
            break;
        case GeomType::Box:
            if (!(positive(s[0]) && positive(s[1]) && positive(s[2])) && !along) fail("Box size must be positive");
            break;
        case GeomType::Ellipsoid:
            if (!(positive(s[0]) && positive(s[1]) && positive(s[2])) && !along)
                fail("Ellipsoid size must be positive");
            break;
        case GeomType::Sdf:
            // A geom with a mesh has already returned, so an SDF that gets here has none.
            fail("SDF geom must have a mesh attribute");
            break;
        case GeomType::Plane:
        case GeomType::HField:
        case GeomType::Mesh:
            break;
    }
}

}  // namespace mjcf
