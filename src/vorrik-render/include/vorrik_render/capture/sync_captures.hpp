#pragma once

// The service's side of captures: routing a frame's requests to
// screenshots and buffer read-backs, and answering each when it is ready.

#include <vorrik_render/capture/capture_request.hpp>
#include <vorrik_render/command.hpp>

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace vorrik_render::capture {

/// The requests asked of the renderer and not answered yet (a service resource).
struct CaptureReqMap {
    std::unordered_map<std::uint32_t, CaptureReq> requests;
};

/// One sync frame's capture requests, in request order.
struct SyncCaptures final : command::SyncCommand {
    explicit SyncCaptures(std::vector<CaptureReq> requests) : requests(std::move(requests)) {}
    void apply(render_platform::app::World& world) override;
    std::vector<CaptureReq> requests;
};

}  // namespace vorrik_render::capture
