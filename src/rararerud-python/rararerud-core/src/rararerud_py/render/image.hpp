#pragma once

// The Python `Image` of `rararerud.render`: a picture held by the object
// itself, an image of a render app's image set (a handle and the app), or a
// camera picture that stays in GPU memory (a render app and the index of one
// of its export buffers).

#include "rararerud_py/render/export_owner.hpp"
#include "rararerud_py/render/image_record.hpp"

#include <vorrik_render/asset/asset_set.hpp>

#include <pybind11/pybind11.h>

#include <cstdint>
#include <variant>

namespace rararerud_py::render {

struct LocalImage {
    ImageRecord record;
};

class PyRenderApp;

struct HandleImage {
    pybind11::object app;
    /// Lives inside `app`.
    PyRenderApp* owner = nullptr;
    vorrik_render::asset::Handle<ImageRecord> handle;
};

struct CameraTargetImage {
    pybind11::object app;
    /// Lives inside `app`.
    ExportOwner* owner = nullptr;
    std::uint64_t buffer_index = 0;
};

struct PyImage {
    std::variant<LocalImage, HandleImage, CameraTargetImage> inner;
};

/// The upload step of image widgets: a local image moves into `app`'s image
/// set and becomes a handle image of `app`; a handle image of `app` gives
/// its handle. Raises for an image of another app, a destroyed image and a
/// camera target.
vorrik_render::asset::Handle<ImageRecord> upload_if_not_with_assets(PyImage& image, const pybind11::object& app,
                                                                    vorrik_render::asset::ImageAssetSet& assets);

void register_image(pybind11::module_& module);

}  // namespace rararerud_py::render
