#pragma once

// The Python `Image` of `rararerud.render`: a picture held by the object
// itself, or a camera picture that stays in GPU memory (a render app and the
// index of one of its export buffers).

#include "rararerud_py/render/export_owner.hpp"
#include "rararerud_py/render/image_record.hpp"

#include <pybind11/pybind11.h>

#include <cstdint>
#include <variant>

namespace rararerud_py::render {

struct LocalImage {
    ImageRecord record;
};

struct CameraTargetImage {
    pybind11::object app;
    /// Lives inside `app`.
    ExportOwner* owner = nullptr;
    std::uint64_t buffer_index = 0;
};

struct PyImage {
    std::variant<LocalImage, CameraTargetImage> inner;
};

void register_image(pybind11::module_& module);

}  // namespace rararerud_py::render
