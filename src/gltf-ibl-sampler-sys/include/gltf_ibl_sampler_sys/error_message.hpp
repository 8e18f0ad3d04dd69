#pragma once

// The messages that cross the C entry: heap copies the caller releases with
// gltf_ibl_sampler_free_error_message, or one static text when allocating
// fails.

namespace IBLLib {

/// A heap copy of `text` ("unknown glTF IBL Sampler error" for null), or
/// allocationFailureMessage() when it cannot be allocated.
char* copy_error_message(const char* text);

/// The static "failed to allocate glTF IBL Sampler error message".
char* allocationFailureMessage();

}  // namespace IBLLib
