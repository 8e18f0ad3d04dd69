#pragma once

// The messages between the client and the renderer thread.

#include <vorrik_render/command.hpp>
#include <vorrik_render/load_model.hpp>

#include <gpu_ext/extension/export_data.hpp>
#include <render_platform/app/channel.hpp>

#include <memory>
#include <variant>
#include <vector>

namespace vorrik_render::msg {

/// Asks the service to end the application.
struct StopRequest {};

/// What the client asks of the renderer thread, one per request slot.
using ClientRequest =
    std::variant<std::unique_ptr<load_model::RenderLoadModelCmd>, std::unique_ptr<command::SyncFrame>, StopRequest>;

/// The GPU buffers the service exports, sent once they exist.
struct InitMessage {
    std::vector<gpu_ext::extension::ExportBuffer> buffers;
};

using EventPtr = std::unique_ptr<command::ServiceEvent>;

/// The ends the renderer thread owns; releasing them is how the client
/// notices the thread ended.
struct ServiceChannels {
    render_platform::app::channel::Sender<EventPtr> event_tx;
    render_platform::app::channel::Sender<InitMessage> init_tx;
    render_platform::app::channel::Receiver<ClientRequest> request_rx;
};

}  // namespace vorrik_render::msg
