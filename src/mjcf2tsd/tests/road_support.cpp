/*
 * Takes MJCF text to a world and that world to a model that can step, with the fixture folder
 * serving both stages, then writes actuator controls into the model's state.
 */
#include "road_support.hpp"

#include <rararerud/compiler.hpp>
#include <rararerud/asset/loader.hpp>
#include <rararerud_actuator/ext.hpp>

namespace mjcf2tsd::testing {

tsd::World compile_in_fixtures(std::string_view xml) {
    common_compiler::MockAsyncLoader loader;
    // The path gives the text a place in the fixture folder; the XML itself comes from `xml`.
    return compile_from_buf(xml, kFixtures / "model.xml", loader);
}

rararerud_hl::testing::CompiledWorld simulate(std::string_view xml) {
    return rararerud_hl::testing::CompiledWorld(
        rararerud::compiler::compile_tsd(compile_in_fixtures(xml), rararerud::asset::Loader{kFixtures}));
}

void set_ctrls(rararerud_hl::testing::CompiledWorld& w, const std::vector<float>& ctrls) {
    rararerud_actuator::ext::set_actuator_ctrls(w.world.state, ctrls, 0);
}

}  // namespace mjcf2tsd::testing
