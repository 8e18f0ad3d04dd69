#pragma once

// Required model components for spawning visuals: a missing one refuses the
// spawn with an ordinary error rather than stopping the program.

#include <zirivirid/visual/error.hpp>

#include <rararerud/plugins/camera.hpp>
#include <rararerud_core/model/model.hpp>
#include <vorrik_utils/format.hpp>
#include <vorrik_utils/type_key.hpp>

#include <fmt/format.h>

namespace zirivirid::visual::detail {

template <class T>
[[noreturn]] void missing_component() {
    throw VisualSpawnError(fmt::format("Data not found: {}", vorrik_utils::format::quoted(vorrik_utils::type_name<T>())));
}

template <class T>
const T& require_component(const rararerud_core::model::Model& model) {
    const T* found = model.components().find<T>();
    if (found == nullptr) missing_component<T>();
    return *found;
}

inline const rararerud::plugins::camera::CameraModel& require_cameras(const rararerud_core::model::Model& model) {
    const auto* found = rararerud::plugins::camera::cameras(model);
    if (found == nullptr) missing_component<rararerud::plugins::camera::CameraModel>();
    return *found;
}

}  // namespace zirivirid::visual::detail
