/*
 * Error texts cross the C boundary as malloc copies, with one static text standing in when malloc
 * fails, so a caller still gets a message. The release function tells the two apart.
 */
#include "gltf_ibl_sampler_sys/error_message.hpp"

#include "gltf_ibl_sampler_sys/c_entry.h"

#include <cstdlib>
#include <cstring>

namespace IBLLib {
namespace {

char allocationFailureText[] = "failed to allocate glTF IBL Sampler error message";

}  // namespace

char* allocationFailureMessage() { return allocationFailureText; }

char* copy_error_message(const char* text) {
    if (text == nullptr) text = "unknown glTF IBL Sampler error";
    const std::size_t length = std::strlen(text);
    auto* copy = static_cast<char*>(std::malloc(length + 1));
    if (copy == nullptr) return allocationFailureText;
    // The extra byte brings the terminating NUL along.
    std::memcpy(copy, text, length + 1);
    return copy;
}

}  // namespace IBLLib

extern "C" void gltf_ibl_sampler_free_error_message(char* message) {
    // The static text is recognised by its address.
    if (message == nullptr || message == IBLLib::allocationFailureMessage()) return;
    std::free(message);
}
