/*
 * Wraps an exported camera buffer as a Python `Tensor` and packages it as a DLPack capsule without
 * copying pixels. `image_to_tensor` reads the export record under a shared borrow; `to_dlpack`
 * checks that record, takes an exclusive borrow and passes it to `make_dlpack_capsule`, which
 * imports the memory through the CUDA context. Shapes are presented as [N, C, H, W] while the
 * strides describe channels-last memory. Ownership moves from local smart pointers to the capsule,
 * and from there to whoever consumes it.
 */
#include "rararerud_py/render/dlpack/tensor.hpp"

#include "rararerud_py/render/image.hpp"

#include <dlpack/dlpack.h>
#include <fmt/format.h>
#include <pybind11/stl.h>

namespace py = pybind11;

namespace rararerud_py::render::dlpack {

namespace {

using gpu_ext::extension::DataShape;
using gpu_ext::extension::ElementType;
using gpu_ext::extension::ExportBuffer;
using gpu_ext::extension::Platform;

// The DLPack protocol fixes this name: consumers look for it and rename the capsule after taking
// the tensor. The capsule stores the pointer, not a copy, so the text must have static lifetime.
constexpr const char* kCapsuleName = "dltensor";
constexpr const char* kNotAvailable = "CUDA is not available, can not convert buffer to dlpack.";

/// What the managed tensor keeps alive: its shape and strides and the mapping.
struct ManagerRecord {
    std::array<std::int64_t, 4> shape{};
    std::array<std::int64_t, 4> strides{};
    std::shared_ptr<const ImportedBuffer> imported;
};

// Frees the record and then the tensor that points into it. Dropping the record releases one share
// of the mapping, while the context's cache keeps its own. No Python object is touched, so this
// deleter does not itself need the GIL.
void delete_managed(DLManagedTensor* tensor) {
    if (!tensor) return;
    delete static_cast<ManagerRecord*>(tensor->manager_ctx);
    delete tensor;
}

void capsule_destructor(PyObject* capsule) {
    // A consumer renames the capsule when it takes the tensor; then it is theirs.
    if (!PyCapsule_IsValid(capsule, kCapsuleName)) return;
    // The name still matches, so no consumer took the tensor and the capsule must free it.
    auto* tensor = static_cast<DLManagedTensor*>(PyCapsule_GetPointer(capsule, kCapsuleName));
    if (tensor && tensor->deleter) tensor->deleter(tensor);
}

const char* platform_name(Platform platform) {
    switch (platform) {
        case Platform::Unsupported: return "Unsupported";
        case Platform::Windows: return "Windows";
        case Platform::Linux: return "Linux";
    }
    return "Unsupported";
}

[[noreturn]] void raise_exception(const std::string& message) {
    // The Python error must be set before the throw, because `error_already_set` picks up the
    // pending error when it is constructed.
    PyErr_SetString(PyExc_Exception, message.c_str());
    throw py::error_already_set();
}

DLDataType element_dtype(ElementType element) {
    // Both element types are 32 bits wide with one lane, which is why `element_size` can be a
    // constant.
    return element == ElementType::u32 ? DLDataType{kDLUInt, 32, 1} : DLDataType{kDLFloat, 32, 1};
}

py::capsule to_dlpack(PyTensor& tensor) {
    const ExportBuffer& buffer = tensor.buffer;
    if (buffer.platform == Platform::Unsupported)
        raise_exception(fmt::format("Unsupported platform  : {}", platform_name(buffer.platform)));
    // A missing handle is treated like a raw value of 0, so one check covers both, and
    // `make_dlpack_capsule` can dereference the handle.
    const std::int64_t raw = buffer.handle ? buffer.handle->raw_handle() : 0;
    if (raw == 0) raise_exception(fmt::format("Invalid handle  : {:#x}", raw));
    if (buffer.size == 0) raise_exception(fmt::format("Invalid buffer size  : {}", buffer.size));
    // A single zero extent is enough to refuse the buffer; the message shows the whole shape in
    // its stored layout.
    for (const std::uint32_t extent : buffer.shape.extents)
        if (extent == 0) raise_exception(fmt::format("Invalid buffer shape : {}", shape_text(buffer.shape)));
    // Exclusive, because an import changes the context's cache and may mark the handle as
    // transferred. The metadata checks above run first, so their errors appear even when CUDA is
    // absent.
    const auto borrow = tensor.owner->borrow.exclusive();
    if (!tensor.owner->cuda) raise_exception(kNotAvailable);
    return make_dlpack_capsule(*tensor.owner->cuda, buffer);
}

/// The tensor of a camera-target image's export record; None for any other
/// image, a closed app or a missing record.
py::object image_to_tensor(const py::object& py_image) {
    if (!py::isinstance<PyImage>(py_image))
        throw py::type_error(fmt::format("argument 'py_image': '{}' object is not an instance of 'Image'",
                                         py::str(py::type::handle_of(py_image).attr("__name__")).cast<std::string>()));
    const auto* target = std::get_if<CameraTargetImage>(&py_image.cast<PyImage&>().inner);
    if (!target) return py::none();
    // Held until the function returns, so the closed test and the read of the record happen under
    // the same borrow.
    const auto borrow = target->owner->borrow.shared();
    if (target->owner->closed) return py::none();
    std::optional<ExportBuffer> buffer = target->owner->read_export_buffer(target->buffer_index);
    if (!buffer) return py::none();
    // The tensor takes its own record and a reference to the app object, which keeps `owner` valid
    // after the image is gone.
    return py::cast(PyTensor{std::move(*buffer), target->app, target->owner});
}

}  // namespace

std::array<std::uint64_t, 4> nchw(const DataShape& shape) noexcept {
    const auto& d = shape.extents;
    // Only the order of the extents changes, not the memory: Nhwc (1, 480, 640, 3) becomes {1, 3,
    // 480, 640}.
    if (shape.layout == DataShape::Layout::Nhwc) return {d[0], d[3], d[1], d[2]};
    return {d[0], d[1], d[2], d[3]};
}

// Counted in elements, as DLPack expects, not in bytes. For {1, 3, 480, 640} the result is
// {921600, 1, 1920, 3}, so channel 1 of row 2, column 5 lies at 1 + 2 * 1920 + 5 * 3 = 3856.
std::array<std::uint64_t, 4> channels_last_strides(const std::array<std::uint64_t, 4>& s) noexcept {
    const std::uint64_t c = s[1], h = s[2], w = s[3];
    return {c * h * w, 1, w * c, c};
}

std::string shape_text(const DataShape& shape) {
    const auto& d = shape.extents;
    return fmt::format("{}({}, {}, {}, {})", shape.layout == DataShape::Layout::Nhwc ? "Nhwc" : "Nchw", d[0], d[1],
                       d[2], d[3]);
}

// `buffer.handle` must not be null; `to_dlpack` has checked that.
py::capsule make_dlpack_capsule(CudaContext& cuda, const ExportBuffer& buffer) {
    ImportResult imported = cuda.import_external_buffer(*buffer.handle, 0, buffer.size);
    if (const auto* error = std::get_if<CudaError>(&imported)) {
        // A runtime without a driver or device is no CUDA at all to the caller.
        if (means_no_device(*error)) raise_exception(kNotAvailable);
        raise_exception("Error when loading cuda dll: " + driver_error_text(*error));
    }
    auto record = std::make_unique<ManagerRecord>();
    const auto shape = nchw(buffer.shape);
    const auto strides = channels_last_strides(shape);
    for (std::size_t i = 0; i < 4; ++i) {
        record->shape[i] = static_cast<std::int64_t>(shape[i]);
        record->strides[i] = static_cast<std::int64_t>(strides[i]);
    }
    // The record shares the mapping, so the capsule does not depend on the `Tensor` it was made
    // from.
    record->imported = std::get<std::shared_ptr<const ImportedBuffer>>(std::move(imported));
    auto managed = std::make_unique<DLManagedTensor>();
    managed->dl_tensor.data = record->imported->device_pointer;
    managed->dl_tensor.device = DLDevice{kDLCUDA, 0};
    managed->dl_tensor.ndim = 4;
    managed->dl_tensor.dtype = element_dtype(buffer.element);
    // DLPack borrows these arrays. They live inside the heap-allocated record, so the pointers
    // stay valid until the deleter runs.
    managed->dl_tensor.shape = record->shape.data();
    managed->dl_tensor.strides = record->strides.data();
    managed->dl_tensor.byte_offset = 0;
    // From here the record belongs to the tensor, and only `delete_managed` frees both; `managed`
    // on its own would free just the tensor.
    managed->manager_ctx = record.release();
    managed->deleter = delete_managed;
    PyObject* capsule = PyCapsule_New(managed.get(), kCapsuleName, capsule_destructor);
    if (!capsule) {
        // No capsule exists to run the destructor, so the tensor and its record are freed by hand.
        // Python has already set the error.
        delete_managed(managed.release());
        throw py::error_already_set();
    }
    // The capsule now owns the tensor; without this release it would be freed again on return.
    managed.release();
    // `PyCapsule_New` returned a new reference, so it is taken over without raising the count.
    return py::reinterpret_steal<py::capsule>(capsule);
}

void register_tensor(py::module_& module) {
    py::options options;
    options.disable_function_signatures();
    py::class_<PyTensor> cls(module, "Tensor",
                             "The metadata of a GPU buffer. It supports no data access or arithmetic in Python; "
                             "package it into a DLPack tensor with to_dlpack for downstream frameworks.");
    cls.def_property_readonly(
        "shape", [](const PyTensor& t) { return nchw(t.buffer.shape); }, "list[int]: [N, C, H, W].");
    cls.def_property_readonly(
        "dtype", [](const PyTensor& t) { return t.buffer.element == ElementType::u32 ? "uint32" : "float32"; },
        "str: the element type, \"float32\", or \"uint32\" for segmentation ids.");
    cls.def_property_readonly(
        "device", [](const PyTensor&) { return "cuda:0"; }, "str: \"cuda:0\".");
    cls.def(
        "dim", [](const PyTensor&) { return 4; }, "dim(self)\n--\n\nThe number of dimensions, 4.");
    cls.def(
        "element_size", [](const PyTensor&) { return 4; },
        "element_size(self)\n--\n\nThe bytes of one element, 4.");
    cls.def(
        "numel",
        [](const PyTensor& t) {
            const auto& d = t.buffer.shape.extents;
            // The first factor is widened so that the whole product is computed in 64 bits: 65536
            // * 65536 would already wrap to 0 in 32.
            return std::uint64_t{d[0]} * d[1] * d[2] * d[3];
        },
        "numel(self)\n--\n\nThe number of elements, the product of the four dimensions.");
    cls.def(
        "stride", [](const PyTensor& t) { return channels_last_strides(nchw(t.buffer.shape)); },
        "stride(self)\n--\n\nThe strides of [N, C, H, W] in elements; the memory is channels-last.");
    cls.def("to_dlpack", &to_dlpack,
            "to_dlpack(self)\n--\n\nA DLPack capsule named \"dltensor\" over the buffer on CUDA device 0.");
    module.def("image_to_tensor", &image_to_tensor, py::arg("py_image"),
               "image_to_tensor(py_image)\n--\n\nThe Tensor of a camera image that stays in GPU memory; None for any "
               "other image, a closed render app or a buffer that is not exported.");
}

}  // namespace rararerud_py::render::dlpack
