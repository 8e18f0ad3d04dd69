/*
 * Both functions use up what they are given: they dereference the unique_ptr and call an rvalue
 * member on the moved object, so the pointer must not be null.
 */
#include <render_toolkit/shader/boxed_material.hpp>

namespace render_toolkit::shader {

std::unique_ptr<BoxedMaterialHandle> add_boxed_material(const render_platform::app::AssetServer& server,
                                                        std::unique_ptr<BoxedMaterial> material) {
    return std::move(*material).add_to(server);
}

void insert_boxed_material_handle(render_platform::app::EntityCommands& commands, std::unique_ptr<BoxedMaterialHandle> handle) {
    std::move(*handle).insert_to(commands);
}

}  // namespace render_toolkit::shader
