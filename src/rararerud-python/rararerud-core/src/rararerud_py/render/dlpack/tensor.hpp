#pragma once

// `Tensor` of `rararerud.render._exper`: the metadata of one exported GPU
// buffer of a render app, packaged into a DLPack capsule on request.

#include "rararerud_py/render/dlpack/cuda_context.hpp"
#include "rararerud_py/render/export_owner.hpp"

#include <gpu_ext/extension/export_data.hpp>
#include <pybind11/pybind11.h>

#include <array>
#include <cstdint>
#include <memory>

namespace rararerud_py::render::dlpack {

struct PyTensor {
    gpu_ext::extension::ExportBuffer buffer;
    /// The app that owns the export; `owner` lives inside it.
    pybind11::object app;
    ExportOwner* owner = nullptr;
};

/// [N, C, H, W] of a shape stored in either layout.
std::array<std::uint64_t, 4> nchw(const gpu_ext::extension::DataShape& shape) noexcept;
/// Channels-last strides of [N, C, H, W], in elements.
std::array<std::uint64_t, 4> channels_last_strides(const std::array<std::uint64_t, 4>& nchw) noexcept;
/// The debug text of a shape: "Nhwc(2, 480, 640, 4)".
std::string shape_text(const gpu_ext::extension::DataShape& shape);

/// A "dltensor" capsule over the buffer imported into `cuda`; raises
/// `Exception` "Error when loading cuda dll: {}" when the import fails.
pybind11::capsule make_dlpack_capsule(CudaContext& cuda, const gpu_ext::extension::ExportBuffer& buffer);

/// `Tensor` and `image_to_tensor`.
void register_tensor(pybind11::module_& module);

}  // namespace rararerud_py::render::dlpack
