/*
 * Stops by throwing EditorStop; a missing resource takes its text from the MissingResource error.
 */
#include <tarquen_editor/stop.hpp>

#include <utility>

namespace tarquen_editor {

void stop(std::string message) { throw EditorStop(std::move(message)); }

void stop_missing_resource(std::string_view type_name) {
    stop(render_platform::app::MissingResource(type_name).what());
}

}  // namespace tarquen_editor
