#pragma once

// What a render app keeps for the GPU buffers it exports: its borrow word,
// whether it is closed, the export records the renderer handed over, and its
// CUDA context (none when the runtime could not be loaded).

#include "rararerud_py/binding/object_borrow.hpp"
#include "rararerud_py/render/dlpack/cuda_context.hpp"

#include <gpu_ext/extension/export_data.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace rararerud_py::render {

struct ExportOwner {
    data::ObjectBorrow borrow;
    bool closed = false;
    std::vector<gpu_ext::extension::ExportBuffer> export_buffers;
    std::unique_ptr<dlpack::CudaContext> cuda;

    /// A copy of export record `index` sharing its handle; none when no
    /// records were loaded or `index` is past them.
    std::optional<gpu_ext::extension::ExportBuffer> read_export_buffer(std::uint64_t index) const {
        if (index >= export_buffers.size()) return std::nullopt;
        return export_buffers[index];
    }
};

}  // namespace rararerud_py::render
