#pragma once

// What a capture asks for, what comes back, and the request that travels
// from the client to the service with its private reply channel.

#include <vorrik_render/asset/image.hpp>

#include <render_platform/app/channel.hpp>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <variant>

namespace vorrik_render::capture {

struct SceneCameraTarget {
    std::size_t scene = 0;
    std::size_t camera = 0;
    friend bool operator==(const SceneCameraTarget&, const SceneCameraTarget&) = default;
};
/// Only camera 0 exists.
struct SystemCameraTarget {
    std::size_t camera = 0;
    friend bool operator==(const SystemCameraTarget&, const SystemCameraTarget&) = default;
};
/// An output of the batch renderer.
struct BatchImageTarget {
    std::size_t index = 0;
    friend bool operator==(const BatchImageTarget&, const BatchImageTarget&) = default;
};
/// An exported GPU buffer, copied from its batch output.
struct BatchBufferTarget {
    std::size_t index = 0;
    friend bool operator==(const BatchBufferTarget&, const BatchBufferTarget&) = default;
};

using CaptureTarget = std::variant<SceneCameraTarget, SystemCameraTarget, BatchImageTarget, BatchBufferTarget>;

struct CaptureTargetHash {
    std::size_t operator()(const CaptureTarget& target) const noexcept;
};

/// Exported buffer `index` holds the capture.
struct CapturedBuffer {
    std::size_t index = 0;
    friend bool operator==(const CapturedBuffer&, const CapturedBuffer&) = default;
};
struct CaptureFailure {
    std::string message;
    friend bool operator==(const CaptureFailure&, const CaptureFailure&) = default;
};

using CaptureResult = std::variant<asset::image::DynamicImage, CapturedBuffer, CaptureFailure>;

using ReplySender = render_platform::app::channel::OneshotSender<CaptureResult>;
using ReplyReceiver = render_platform::app::channel::OneshotReceiver<CaptureResult>;

struct CaptureReq {
    CaptureTarget target;
    ReplySender reply;
    std::uint32_t id = 0;

    /// Each answers the request once; a client that dropped its task only
    /// leaves a warning.
    void fail(std::string message) &&;
    void dyn_image(asset::image::DynamicImage image) &&;
    void buffer(std::size_t index) &&;
};

}  // namespace vorrik_render::capture
