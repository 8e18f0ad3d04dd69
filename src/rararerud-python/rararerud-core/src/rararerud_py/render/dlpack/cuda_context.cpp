/*
 * Loads the CUDA runtime with `dlopen` and maps exported GPU memory into it, so the program needs
 * no CUDA library at link time. The constructor resolves the entry points into a private table,
 * and imports go through that table. An import runs in a fixed order: cache lookup, device
 * selection, import of the descriptor, mapping, caching. CUDA failures come back as status values,
 * while loading failures throw and are turned into a null context by `try_cuda_context`.
 */
#include "rararerud_py/render/dlpack/cuda_context.hpp"

#include <dlfcn.h>

#include <array>
#include <cstdio>
#include <stdexcept>
#include <utility>

namespace rararerud_py::render::dlpack {

namespace {

// The runtime's structures, as its published interface lays them out.
struct ExternalMemoryHandleDesc {
    int type;
    // The union must keep its largest member even though only `fd` is used here, because its size
    // fixes the offsets of the fields after it. The runtime reads this memory directly, and no
    // CUDA header checks the layout.
    union {
        int fd;
        struct {
            void* handle;
            const void* name;
        } win32;
        const void* nv_sci_buf_object;
    } handle;
    unsigned long long size;
    unsigned int flags;
    unsigned int reserved[16];
};

struct ExternalMemoryBufferDesc {
    unsigned long long offset;
    unsigned long long size;
    unsigned int flags;
    unsigned int reserved[16];
};

constexpr int kOpaqueFd = 1;

// 35 is the runtime's own status for a driver that is missing or older than
// the runtime; the driver interface has no such code, so it is named here in
// the driver interface's manner.
constexpr std::int32_t kInsufficientDriver = 35;
constexpr std::int32_t kNoDevice = 100;

constexpr std::array<std::pair<std::int32_t, const char*>, 17> kDriverNames{{
    {0, "CUDA_SUCCESS"},
    {1, "CUDA_ERROR_INVALID_VALUE"},
    {2, "CUDA_ERROR_OUT_OF_MEMORY"},
    {3, "CUDA_ERROR_NOT_INITIALIZED"},
    {4, "CUDA_ERROR_DEINITIALIZED"},
    {kInsufficientDriver, "CUDA_ERROR_INSUFFICIENT_DRIVER"},
    {kNoDevice, "CUDA_ERROR_NO_DEVICE"},
    {101, "CUDA_ERROR_INVALID_DEVICE"},
    {200, "CUDA_ERROR_INVALID_IMAGE"},
    {201, "CUDA_ERROR_INVALID_CONTEXT"},
    {205, "CUDA_ERROR_MAP_FAILED"},
    {400, "CUDA_ERROR_INVALID_HANDLE"},
    {500, "CUDA_ERROR_NOT_FOUND"},
    {700, "CUDA_ERROR_ILLEGAL_ADDRESS"},
    {801, "CUDA_ERROR_NOT_SUPPORTED"},
    {802, "CUDA_ERROR_SYSTEM_NOT_READY"},
    {999, "CUDA_ERROR_UNKNOWN"},
}};

// `dlerror` returns null when no error is pending, and a `std::string` must not be built from
// null.
std::string dl_error_text() {
    const char* text = dlerror();
    return text ? text : "unknown loader error";
}

}  // namespace

std::string cuda_error_name(CudaError error) {
    // A linear search is enough for a short table used only in error text. A code outside it is
    // printed as a number, so 46 gives "46".
    for (const auto& [code, name] : kDriverNames)
        if (code == error.code) return name;
    return std::to_string(error.code);
}

std::string driver_error_text(CudaError error) { return "DriverError(" + cuda_error_name(error) + ")"; }

bool means_no_device(CudaError error) noexcept { return error.code == kInsufficientDriver || error.code == kNoDevice; }

// Defined here to keep the descriptor types out of the header. The destructor is defined in this
// file because `unique_ptr` needs the complete type to delete it. The entries return int in place
// of the runtime's status enum.
struct CudaContext::Api {
    int (*set_device)(int);
    int (*get_device)(int*);
    int (*import_external_memory)(void**, const ExternalMemoryHandleDesc*);
    int (*get_mapped_buffer)(void**, void*, const ExternalMemoryBufferDesc*);
    int (*destroy_external_memory)(void*);
};

CudaContext::CudaContext(std::span<const char* const> names) : api_(std::make_unique<Api>()) {
    // The first name that loads wins and later ones are skipped. If that library then lacks an
    // entry point, construction fails without trying the next name.
    for (const char* name : names)
        if (!library_) library_ = dlopen(name, RTLD_LAZY);
    if (!library_) throw std::runtime_error("Could not load cuda runtime library");
    const auto resolve = [this](auto& entry, const char* name) {
        // Clears any older loader error, so that the text read after a failed lookup belongs to
        // this symbol.
        dlerror();
        void* symbol = dlsym(library_, name);
        if (!symbol) {
            // The reason is copied before `dlclose`, which may replace the loader's message. The
            // library is closed here because a constructor that throws never runs its destructor.
            const std::string reason = dl_error_text();
            dlclose(library_);
            throw std::runtime_error(reason);
        }
        entry = reinterpret_cast<std::remove_reference_t<decltype(entry)>>(symbol);
    };
    resolve(api_->set_device, "cudaSetDevice");
    resolve(api_->get_device, "cudaGetDevice");
    resolve(api_->import_external_memory, "cudaImportExternalMemory");
    resolve(api_->get_mapped_buffer, "cudaExternalMemoryGetMappedBuffer");
    resolve(api_->destroy_external_memory, "cudaDestroyExternalMemory");
}

// Imported memory stays mapped for the life of the process, so the library
// stays loaded with it.
CudaContext::~CudaContext() = default;

ImportResult CudaContext::import_external_buffer(gpu_ext::extension::BufferHandle& handle, std::uint64_t offset,
                                                 std::uint64_t size) {
    const std::int64_t raw = handle.raw_handle();
    if (const auto found = cache_.find(raw); found != cache_.end()) return found->second;
    // The flag is set only when the runtime reports device 0 back; until then each uncached import
    // repeats the selection.
    if (!device_ready_) {
        if (const int status = api_->set_device(0); status != 0) return CudaError{status};
        int device = -1;
        if (const int status = api_->get_device(&device); status != 0) return CudaError{status};
        device_ready_ = device == 0;
    }
    // Value-initialisation zeroes the flags and reserved words, so only the fields that matter are
    // set below.
    ExternalMemoryHandleDesc memory_desc{};
    memory_desc.type = kOpaqueFd;
    memory_desc.handle.fd = static_cast<int>(raw);
    memory_desc.size = size;
    void* external_memory = nullptr;
    if (const int status = api_->import_external_memory(&external_memory, &memory_desc); status != 0)
        return CudaError{status};
    // Marked as soon as the import succeeds and before mapping, because the runtime owns the
    // descriptor from this point even if mapping fails. On a failed import the handle keeps it.
    handle.mark_ownership_transferred();
    ExternalMemoryBufferDesc buffer_desc{};
    buffer_desc.offset = offset;
    buffer_desc.size = size;
    void* device_pointer = nullptr;
    if (const int status = api_->get_mapped_buffer(&device_pointer, external_memory, &buffer_desc); status != 0) {
        // Nothing else refers to the imported memory yet, so it must be released here or it would
        // leak.
        api_->destroy_external_memory(external_memory);
        return CudaError{status};
    }
    auto imported = std::make_shared<const ImportedBuffer>(ImportedBuffer{device_pointer, external_memory});
    // Only a complete mapping is cached. `ImportedBuffer` has no destructor of its own, so
    // dropping the last reference frees the record but does not unmap the memory.
    cache_[raw] = imported;
    return imported;
}

std::unique_ptr<CudaContext> try_cuda_context(std::span<const char* const> names) {
    try {
        return std::make_unique<CudaContext>(names);
    } catch (const std::runtime_error& e) {
        // The reason is printed because the null result cannot carry it.
        std::fprintf(stderr, "Failed to create CudaContext: %s\n", e.what());
        std::fflush(stderr);
        return nullptr;
    }
}

}  // namespace rararerud_py::render::dlpack
