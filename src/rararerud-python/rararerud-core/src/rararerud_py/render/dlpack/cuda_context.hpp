#pragma once

// The CUDA runtime, loaded at run time by file name, and the import of
// exported GPU memory into it. Imported buffers are cached by descriptor and
// stay mapped for the life of the process.

#include <gpu_ext/extension/export_data.hpp>

#include <cstdint>
#include <array>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <variant>

namespace rararerud_py::render::dlpack {

/// A CUDA status code; its text is the driver API's name for it, else the number.
struct CudaError {
    std::int32_t code = 0;
};
std::string cuda_error_name(CudaError error);
/// "DriverError(" name ")".
std::string driver_error_text(CudaError error);
/// Whether the status says that this machine has no usable CUDA device: no
/// driver, a driver older than the runtime, or no device.
bool means_no_device(CudaError error) noexcept;

struct ImportedBuffer {
    void* device_pointer = nullptr;
    void* external_memory = nullptr;
};

/// The import, or the failing CUDA status.
using ImportResult = std::variant<std::shared_ptr<const ImportedBuffer>, CudaError>;

/// The runtime's file names, newest first.
inline constexpr std::array<const char*, 2> kCudaRuntimeNames{"libcudart.so.13", "libcudart.so.12"};

class CudaContext {
public:
    /// Opens the first of `names` that loads and resolves the five entry
    /// points; throws `std::runtime_error` with the reason.
    explicit CudaContext(std::span<const char* const> names = kCudaRuntimeNames);
    ~CudaContext();
    CudaContext(const CudaContext&) = delete;
    CudaContext& operator=(const CudaContext&) = delete;

    /// The buffer of `handle`'s descriptor mapped at `offset` for `size` bytes:
    /// from the cache when it was imported before. A successful import marks
    /// the handle transferred, since the runtime now owns the descriptor.
    ImportResult import_external_buffer(gpu_ext::extension::BufferHandle& handle, std::uint64_t offset,
                                        std::uint64_t size);

private:
    struct Api;
    void* library_ = nullptr;
    std::unordered_map<std::int64_t, std::shared_ptr<const ImportedBuffer>> cache_;
    std::unique_ptr<Api> api_;
    bool device_ready_ = false;
};

/// A context, or none after writing "Failed to create CudaContext: " and the
/// reason as one line to standard error.
std::unique_ptr<CudaContext> try_cuda_context(std::span<const char* const> names = kCudaRuntimeNames);

}  // namespace rararerud_py::render::dlpack
