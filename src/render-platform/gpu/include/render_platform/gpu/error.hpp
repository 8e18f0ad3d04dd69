#pragma once

// Failures of the GPU layer. Every Vulkan result is checked; a failing call
// becomes a `VulkanError` naming the call and the result code. Read-backs
// hand failures back as values (`Outcome`) so callers never see a throw.

#include <vorrik_utils/error.hpp>

#include <vulkan/vulkan.h>

#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace render_platform::gpu {

/// The result code's name ("VK_ERROR_DEVICE_LOST"), or its number.
std::string result_name(VkResult result);

/// Base of every failure of this layer.
class GpuError : public vorrik_utils::Error {
public:
    using vorrik_utils::Error::Error;
};

/// A Vulkan call that returned an error code: "{call} failed: {result}".
class VulkanError : public GpuError {
public:
    VulkanError(std::string call, VkResult result);
    const std::string& call() const noexcept { return call_; }
    VkResult result() const noexcept { return result_; }

private:
    std::string call_;
    VkResult result_;
};

/// No driver, or no device with what the layer needs: "no usable Vulkan device: {reason}".
class NoUsableDevice : public GpuError {
public:
    explicit NoUsableDevice(std::string_view reason);
};

/// A shader that did not compile; the text carries the compiler's "file:line: ..." lines.
class ShaderError : public GpuError {
public:
    using GpuError::GpuError;
};

/// A value or the error that prevented it.
template <class T>
class Outcome {
public:
    Outcome(T value) : state_(std::move(value)) {}
    Outcome(GpuError error) : state_(std::move(error)) {}

    bool ok() const noexcept { return state_.index() == 0; }
    explicit operator bool() const noexcept { return ok(); }
    T& value() & { return std::get<0>(state_); }
    const T& value() const& { return std::get<0>(state_); }
    T&& value() && { return std::get<0>(std::move(state_)); }
    const GpuError& error() const { return std::get<1>(state_); }

private:
    std::variant<T, GpuError> state_;
};

}  // namespace render_platform::gpu
