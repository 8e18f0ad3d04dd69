#include "tarquen_usd_scene/stage.hpp"
#include "usd2tsd/convert.hpp"
#include "usd_reader/error.hpp"

#include <cstddef>
#include <cstdlib>
#include <cstdint>
#include <memory>
#include <string>

namespace {

// A layer the fuzzed root layer may sublayer or reference.
constexpr const char* arm = R"(#usda 1.0
(
    defaultPrim = "Arm"
)
def Xform "Arm" (
    prepend apiSchemas = ["PhysicsArticulationRootAPI"]
) {
    def Xform "base" ( prepend apiSchemas = ["PhysicsRigidBodyAPI", "PhysicsMassAPI"] ) {
        float physics:mass = 1
        float3 physics:diagonalInertia = (1, 1, 1)
    }
    def Xform "tip" ( prepend apiSchemas = ["PhysicsRigidBodyAPI", "PhysicsMassAPI"] ) {
        double3 xformOp:translate = (0, 0, 1)
        uniform token[] xformOpOrder = ["xformOp:translate"]
    }
    def PhysicsRevoluteJoint "hinge" ( prepend apiSchemas = ["PhysicsDriveAPI:angular"] ) {
        rel physics:body0 = </Arm/base>
        rel physics:body1 = </Arm/tip>
        float drive:angular:physics:stiffness = 100
    }
}
)";

}  // namespace

// Remote textures go through a proxy on a closed port, so a fuzzed URL
// fails at once instead of reaching the network.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    ::setenv("ALL_PROXY", "http://127.0.0.1:9", 1);
    ::setenv("all_proxy", "http://127.0.0.1:9", 1);
    ::unsetenv("NO_PROXY");
    ::unsetenv("no_proxy");
    return 0;
}

// Converts the stage whose root layer is the input: the conversion yields a
// world or one of the readers' or converter's errors, nothing else.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto resolver = std::make_shared<usd_reader::MemoryResolver>();
    resolver->add("/mem/root.usda", std::string(reinterpret_cast<const char*>(data), size));
    resolver->add("/mem/arm.usda", arm);
    std::shared_ptr<const usd_reader::Stage> reader;
    try {
        reader = usd_reader::Stage::open("/mem/root.usda", resolver);
    } catch (const usd_reader::ReaderError&) {
        return 0;
    }
    try {
        const usd2tsd::StageSceneSource source(tarquen_usd_scene::UsdStage::from_reader("/mem/root.usda", reader));
        (void)usd2tsd::convert::convert(source, "/mem/root.usda");
    } catch (const vorrik_utils::Error&) {
    }
    return 0;
}
