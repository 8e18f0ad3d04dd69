#pragma once

// The editor's stops: a broken invariant (a resource the shell always
// creates is missing, an extension point registered twice) ends the
// application. `EditorStop` is neither a `vorrik_utils::Error` nor a
// `Panic`, so the application layer ends the run when one leaves a system,
// observer or command instead of only skipping it.

#include <render_platform/app/change.hpp>
#include <render_platform/app/resource.hpp>
#include <render_platform/app/world.hpp>

#include <vorrik_utils/type_key.hpp>

#include <stdexcept>
#include <string>
#include <string_view>

namespace tarquen_editor {

class EditorStop : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

[[noreturn]] void stop(std::string message);

/// Stops with the framework's missing-resource text naming the type.
[[noreturn]] void stop_missing_resource(std::string_view type_name);

/// Write access to the T resource, stopping when there is none.
template <class T>
render_platform::app::Mut<T> expect_resource(render_platform::app::World& world) {
    render_platform::app::Mut<T> value = world.get_resource_mut<T>();
    if (!value) stop_missing_resource(vorrik_utils::type_name<T>());
    return value;
}

}  // namespace tarquen_editor
