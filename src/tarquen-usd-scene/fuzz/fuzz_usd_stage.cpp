/*
 * Feeds arbitrary bytes to the USD reader as the root layer of an in-memory stage and drives the
 * typed reads over whatever composes. Two fixed layers sit beside the root in the same resolver,
 * so an input that names them also reaches composition across layers. An input that fails to open
 * ends the run early; otherwise the walk goes prim by prim and property by property, discarding
 * the results.
 */
#include "tarquen_usd_scene/schema/attribute.hpp"
#include "tarquen_usd_scene/stage.hpp"
#include "tarquen_usd_scene/transform.hpp"
#include "usd_reader/error.hpp"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace {

// Two layers the fuzzed root layer may sublayer or reference; the first
// holds classes the root may override.
constexpr const char* geometry = R"(#usda 1.0
(
    defaultPrim = "Geo"
)
class "_class_Geo" { double weight = 1  def "Part" { double size = 1 } }
def "Base" { double roughness = 0.5 }
def Xform "Geo" (
    inherits = </_class_Geo>
    specializes = </Base>
    variants = { string look = "red" }
    prepend variantSets = "look"
) {
    double3 xformOp:translate = (1, 2, 3)
    float xformOp:rotateZ = 30
    uniform token[] xformOpOrder = ["xformOp:translate", "xformOp:rotateZ"]
    texCoord2f[] primvars:st = [(0, 0), (1, 1)] ( interpolation = "vertex" )
    int[] primvars:st:indices = [0, 1, 1]
    rel material:binding = </Geo/Looks/M>
    variantSet "look" = {
        "red" { color3f[] primvars:displayColor = [(1, 0, 0)] }
    }
    def Cube "Box" { double size = 2 }
    def Scope "Looks" { def Material "M" {} }
}
)";
// An `over` adds opinions without defining a prim, so these apply to the geometry layer's "Geo"
// when both layers compose onto the same path.
constexpr const char* physics = R"(#usda 1.0
over "Geo" ( prepend apiSchemas = ["PhysicsRigidBodyAPI"] ) {
    float physics:mass = 2
    asset tex = @./tex.png@
}
)";

// Swallows only the project's error type; any other exception escapes and stops the fuzzer as a
// finding. Wrapping reads one at a time lets the walk continue after a failure.
template <class Read>
void read_quietly(Read&& read) {
    try {
        read();
    } catch (const vorrik_utils::Error&) {
    }
}

}  // namespace

// Opens the input as the root layer, walks the stage and reads every
// attribute, primvar and world transform: failures must be the readers' errors.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tarquen_usd_scene;
    auto resolver = std::make_shared<usd_reader::MemoryResolver>();
    // The length is passed explicitly because the input has no terminator and may contain zero
    // bytes.
    resolver->add("/mem/root.usda", std::string(reinterpret_cast<const char*>(data), size));
    resolver->add("/mem/geometry.usda", geometry);
    resolver->add("/mem/physics.usda", physics);
    std::shared_ptr<const usd_reader::Stage> reader;
    try {
        reader = usd_reader::Stage::open("/mem/root.usda", resolver);
    } catch (const usd_reader::ReaderError&) {
        return 0;
    }
    const auto stage = UsdStage::from_reader("/mem/root.usda", reader);
    (void)stage.diagnostics();
    read_quietly([&] { (void)stage.meters_per_unit(); });
    (void)stage.up_axis();
    (void)stage.default_prim_path();
    for (const auto& prim : stage.prims()) {
        (void)stage.type_name(prim);
        for (const auto& name : reader->property_names(prim.path())) {
            const auto attribute = stage.attribute(prim, name);
            // Every typed read is tried whatever the attribute's type, since a mismatched kind
            // should give no value rather than fail.
            read_quietly([&] { (void)numeric_attribute(attribute); });
            read_quietly([&] { (void)int_vec_attribute(attribute); });
            read_quietly([&] { (void)int_attribute(attribute); });
            read_quietly([&] { (void)stage.asset_path_attribute(attribute); });
            (void)reader->targets(attribute.path);
            (void)reader->time_samples(attribute.path);
            // With the geometry layer's "st", indices [0, 1, 1] flatten two values into (0, 0),
            // (1, 1), (1, 1). "primvars:st:indices" passes this prefix test too.
            if (name.starts_with("primvars:")) read_quietly([&] { (void)stage.primvar(prim, name); });
        }
        read_quietly([&] { (void)UsdTransform{stage.world_transform(prim)}.decompose(); });
    }
    return 0;
}
