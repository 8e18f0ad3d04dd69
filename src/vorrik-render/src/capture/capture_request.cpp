/*
 * Delivers the outcome of a capture request through its reply channel and hashes capture targets
 * for use as keys. The three answers, a failure, an image or a buffer index, go through one send
 * helper. They can be called only on an rvalue request, which marks the request as used up by its
 * answer.
 */
#include <vorrik_render/capture/capture_request.hpp>

#include <vorrik_log/log.hpp>

namespace vorrik_render::capture {

namespace {

constexpr std::string_view kLogTarget = "vorrik_render::capture";

void send(ReplySender& reply, CaptureResult result) {
    // A failed send is logged and not raised, so one lost receiver does not stop the caller from
    // answering other requests.
    if (const auto failed = reply.send(std::move(result))) {
        vorrik_log::warn(kLogTarget, "Failed to send capture result: {}", failed->what());
    }
}

}  // namespace

// Equal targets hash alike, as an unordered container requires. Mixing in the variant index
// separates kinds that hold the same number, such as system camera 0 and batch image 0.
std::size_t CaptureTargetHash::operator()(const CaptureTarget& target) const noexcept {
    const std::size_t kind = target.index();
    return std::visit(
        [kind](const auto& t) -> std::size_t {
            using T = std::decay_t<decltype(t)>;
            if constexpr (std::is_same_v<T, SceneCameraTarget>) {
                // Scene and camera are folded into one number: scene 2, camera 3 gives 2 * 1000003
                // + 3 = 2000009, while scene 3, camera 2 gives 3000011.
                return std::hash<std::size_t>{}(t.scene * 1000003u + t.camera) ^ kind;
            } else if constexpr (std::is_same_v<T, SystemCameraTarget>) {
                return std::hash<std::size_t>{}(t.camera) ^ (kind << 60);
            } else {
                return std::hash<std::size_t>{}(t.index) ^ (kind << 60);
            }
        },
        target);
}

void CaptureReq::fail(std::string message) && { send(reply, CaptureFailure{std::move(message)}); }

void CaptureReq::dyn_image(asset::image::DynamicImage image) && { send(reply, std::move(image)); }

void CaptureReq::buffer(std::size_t index) && { send(reply, CapturedBuffer{index}); }

}  // namespace vorrik_render::capture
