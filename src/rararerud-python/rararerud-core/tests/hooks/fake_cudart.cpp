// A stand-in for the CUDA runtime: each call appends a line to the file named
// by FAKE_CUDART_LOG and succeeds, unless FAKE_CUDART_FAIL names the call,
// which then answers FAKE_CUDART_STATUS (1 when unset);
// the mapped device pointer is 0x10000 plus the descriptor.

#include <cstdio>
#include <cstdlib>
#include <cstring>

// Callers pass this by pointer, so field order and sizes must agree with the descriptor they fill
// in. Only the `fd` member of the union is read here.
struct handle_desc {
    int type;
    union {
        int fd;
        void* pointers[2];
    } handle;
    unsigned long long size;
    unsigned int flags;
    unsigned int reserved[16];
};

struct buffer_desc {
    unsigned long long offset;
    unsigned long long size;
    unsigned int flags;
    unsigned int reserved[16];
};

namespace {

// Stays -1 until `cudaSetDevice` is called, so an earlier query reports -1.
int current_device = -1;

// The log is opened in append mode and closed on every call, so each line is on file at once and
// in call order. A log that cannot be opened is ignored and does not alter the status.
int record(const char* call, const char* details) {
    const char* path = getenv("FAKE_CUDART_LOG");
    if (path) {
        FILE* log = fopen(path, "a");
        if (log) {
            fprintf(log, "%s %s\n", call, details);
            fclose(log);
        }
    }
    const char* fail = getenv("FAKE_CUDART_FAIL");
    // The whole name must match, so one call can fail while the rest succeed. The failing call is
    // still logged.
    if (!fail || strcmp(fail, call) != 0) return 0;
    const char* status = getenv("FAKE_CUDART_STATUS");
    return status ? atoi(status) : 1;
}

}  // namespace

extern "C" {

int cudaSetDevice(int device) {
    char details[32];
    snprintf(details, sizeof details, "%d", device);
    // Stored before the status is known, so the device changes even when this call is told to
    // fail.
    current_device = device;
    return record("cudaSetDevice", details);
}

int cudaGetDevice(int* device) {
    *device = current_device;
    return record("cudaGetDevice", "");
}

// The handle encodes the descriptor: fd 5 becomes 0x20005, which the mapping below turns into
// pointer 0x10005. Tests can thus follow one descriptor through the log.
int cudaImportExternalMemory(void** memory, const struct handle_desc* desc) {
    char details[96];
    snprintf(details, sizeof details, "type=%d fd=%d size=%llu flags=%u", desc->type, desc->handle.fd, desc->size,
             desc->flags);
    *memory = reinterpret_cast<void*>(static_cast<long>(0x20000 + desc->handle.fd));
    return record("cudaImportExternalMemory", details);
}

// The offset is logged but does not move the returned pointer.
int cudaExternalMemoryGetMappedBuffer(void** pointer, void* memory, const struct buffer_desc* desc) {
    char details[96];
    snprintf(details, sizeof details, "memory=%#lx offset=%llu size=%llu", reinterpret_cast<long>(memory), desc->offset, desc->size);
    *pointer = reinterpret_cast<void*>(reinterpret_cast<long>(memory) - 0x10000);
    return record("cudaExternalMemoryGetMappedBuffer", details);
}

int cudaDestroyExternalMemory(void* memory) {
    char details[32];
    snprintf(details, sizeof details, "memory=%#lx", reinterpret_cast<long>(memory));
    return record("cudaDestroyExternalMemory", details);
}

}  // extern "C"
