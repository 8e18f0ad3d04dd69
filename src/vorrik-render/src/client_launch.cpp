/*
 * Loads a model into the renderer and looks after the client state that belongs to it. A launch
 * has two halves: the first checks the settings, creates placeholder textures and sends the load
 * request, the second waits for the reply and fills in cameras and texture images. Export buffers
 * arrive separately through the init channel, and lookups read what was stored. Visibility changes
 * are queued as commands for the next sync.
 */
#include <vorrik_render/client.hpp>

#include <vorrik_render/platform/progress_bound.hpp>
#include <vorrik_render/render/scene_state.hpp>

#include <rararerud_hl/asset.hpp>
#include <rararerud_hl/model/file_info.hpp>
#include <vorrik_log/log.hpp>
#include <vorrik_utils/path.hpp>

#include <filesystem>
#include <system_error>

namespace vorrik_render::client {

namespace ch = render_platform::app::channel;
using asset::image::Image;

namespace {

constexpr std::string_view kLogTarget = "vorrik_render::client";

/// A relative model path becomes absolute, without "." or "..".
void make_model_path_absolute(rararerud_core::model::Model& model) {
    // A model without file information, or with an absolute path, is left as it is.
    auto* file = model.components_mut().find_mut<rararerud_hl::model::FileInfo>();
    if (file == nullptr || file->source_path.is_absolute()) return;
    // The error_code overload keeps a filesystem exception from escaping; the failure becomes an
    // invalid-file error instead.
    std::error_code failed;
    const std::filesystem::path here = std::filesystem::current_path(failed);
    if (failed) throw RenderError::invalid_file();
    // From the working directory /work/demo, "../robots/a.xml" becomes "/work/robots/a.xml".
    file->source_path = vorrik_utils::path::normalize_path(here / file->source_path);
}

}  // namespace

void RenderApp::launch(load_model::RenderLaunchSettings settings) { launch_finish(launch_begin(std::move(settings))); }

RenderApp::PendingLaunch RenderApp::launch_begin(load_model::RenderLaunchSettings settings) {
    // These checks come before any state is touched, so refused settings leave no handles behind
    // and no launch in flight.
    if (launch_in_flight_) throw RenderError::unknown("another launch is already in flight; await its completion first");
    if (settings.repeat == 0) throw RenderError::unknown("repeat must be greater than 0");
    // Options are optional, but if given there must be one entry per copy: repeat 4 needs exactly
    // 4.
    if (settings.scene_options && settings.scene_options->size() != settings.repeat) {
        throw RenderError::unknown("repeat and scene_options length must be same");
    }
    const auto* file = settings.model.components().find<rararerud_hl::model::FileInfo>();
    vorrik_log::info(kLogTarget, "Loading model: {}, repeat:{}",
                     file == nullptr ? std::string("None") : "Some(\"" + file->source_path.string() + "\")", settings.repeat);
    make_model_path_absolute(settings.model);

    load_model::TextureIds texture_ids;
    // This refers into settings.model, so the loop over it must end before settings is moved into
    // the command below.
    const auto& meshes = settings.model.components().get<rararerud_hl::asset::MeshModelSet>();
    auto& images = states_.expect_mut<asset::ImageAssetSet>();
    auto& names = states_.expect_mut<asset::TextureNameHandles>();
    for (const auto& [name, texture] : meshes.textures) {
        // Only dynamic textures get a client-side image and handle; the rest are passed over.
        if (!std::holds_alternative<tarquen_scene_descriptor::visual::TextureSource::Dynamic>(texture.source.value)) continue;
        auto placeholder = Image::from_pixels({0, 0, 0, 0}, 1, 1, 4, true, false);
        asset::Handle<Image> handle = images.add_untracked(std::get<Image>(std::move(placeholder)));
        // The id goes out with the load command while the handle stays here under the same name,
        // which lets launch_finish and get_texture_handle find the image later.
        texture_ids.insert_or_assign(name, handle->id());
        names.handles.insert_or_assign(name, std::move(handle));
    }

    auto [reply_tx, reply_rx] = ch::oneshot<load_model::LoadModelResponse>();
    // Set before sending, and taken back if the send throws, since no PendingLaunch would then
    // exist to clear it.
    launch_in_flight_ = true;
    try {
        send_request(std::make_unique<load_model::RenderLoadModelCmd>(
            load_model::RenderLoadModelCmd{std::move(settings), std::move(texture_ids), std::move(reply_tx)}));
    } catch (...) {
        launch_in_flight_ = false;
        throw;
    }
    return PendingLaunch{std::move(reply_rx)};
}

void RenderApp::launch_finish(PendingLaunch pending) {
    // Cleared before anything can throw, so a failed launch doesn't block the next one.
    launch_in_flight_ = false;
    // A model's load grows with the model and the machine's load: waited for while the frames go on.
    platform::ProgressBound bound(*runner_, waits_.launch);
    std::variant<load_model::LoadModelResponse, ch::RecvTimeoutError> received = pending.reply.recv_timeout(platform::ProgressBound::kPoll);
    for (;;) {
        const auto* failed = std::get_if<ch::RecvTimeoutError>(&received);
        // Only a timeout keeps the loop going. A reply leaves it, and so does a closed reply
        // channel, which is sorted out below.
        if (failed == nullptr || failed->kind() != ch::RecvTimeoutError::Kind::Timeout) break;
        // The request may still sit in the channel of a thread that ended: it is answered by nobody.
        if (runner_->is_finished()) {
            runner_->join_ended_thread();
            throw refusal();
        }
        if (bound.ran_out()) break;
        received = pending.reply.recv_timeout(platform::ProgressBound::kPoll);
    }
    if (auto* failed = std::get_if<ch::RecvTimeoutError>(&received)) {
        // A recorded thread failure explains a missing reply better than the channel's own error
        // text, so it goes first.
        if (runner_->fatal_error()) throw refusal();
        throw RenderError::unknown(std::string("Failed to load model, error: ") + failed->what());
    }
    load_model::LoadModelResponse& reply = std::get<load_model::LoadModelResponse>(received);
    // The reply replaces the whole client camera state, including values that the camera setters
    // stored before the launch.
    states_.expect_mut<camera::CameraStateManager>() = std::move(reply.cameras);
    const auto& names = states_.expect_mut<asset::TextureNameHandles>().handles;
    auto& images = states_.expect_mut<asset::ImageAssetSet>();
    for (const auto& [name, texture] : reply.textures) {
        const auto handle = names.find(name);
        if (handle == names.end()) continue;
        auto made = load_model::create_placeholder_image(texture);
        if (const auto* failed = std::get_if<std::string>(&made)) {
            // The texture keeps its 1x1 placeholder; the launch goes on.
            vorrik_log::warn(kLogTarget, "{} ({})", *failed, name);
            continue;
        }
        // The image is overwritten under its existing id, so handles handed out earlier still
        // refer to it. An id no longer in the set is skipped.
        if (Image* stored = images.get_mut(handle->second->id())) *stored = std::get<Image>(std::move(made));
    }
    vorrik_log::info(kLogTarget, "Model loaded");
}

void RenderApp::load_export_buffers() {
    // Without the option this returns at once, rather than waiting for a message.
    if (!states_.expect_mut<command::Tracked<options::AppOptions>>().get().export_buffers) return;
    // A busy machine can keep a working renderer from sending for seconds; a
    // renderer that ended will never send.
    platform::ProgressBound bound(*runner_, waits_.launch);
    for (;;) {
        auto received = init_rx_.recv_timeout(platform::ProgressBound::kPoll);
        if (auto* message = std::get_if<msg::InitMessage>(&received)) {
            states_.expect_mut<load_model::ExportBuffers>().buffers = std::move(message->buffers);
            return;
        }
        // Either sign is enough: the sender may be gone before the thread is marked finished, or
        // the thread may be finished while the channel reports a timeout.
        const bool ended = std::get<ch::RecvTimeoutError>(received).kind() == ch::RecvTimeoutError::Kind::Closed ||
                           runner_->is_finished();
        if (ended) {
            // The thread records what ended it after its channels are gone.
            runner_->join_ended_thread();
            if (const std::optional<std::string> fatal = runner_->fatal_error()) {
                // This path builds its own message instead of calling refusal, so it must set the
                // flag itself, or close would raise the same failure again.
                failure_reported_ = true;
                throw RenderError::unknown(std::string("Could not get export buffer: ") + kThreadFailedText + *fatal);
            }
            throw RenderError::unknown("Could not get export buffer.");
        }
        if (bound.ran_out()) throw RenderError::unknown("Could not get export buffer.");
    }
}

std::variant<gpu_ext::extension::ExportBuffer, std::string> RenderApp::read_export_buffers(std::size_t index) const {
    const auto* stored = states_.state<load_model::ExportBuffers>();
    // The order matters, as each test guards the next. With 2 buffers stored, index 2 gives the
    // error text; nothing is thrown.
    if (stored == nullptr || !stored->buffers || index >= stored->buffers->size()) {
        return fmt::format("Could not read export buffer with index :{}", index);
    }
    return (*stored->buffers)[index];
}

asset::Handle<Image> RenderApp::get_texture_handle(const std::string& name) const {
    const auto* names = states_.state<asset::TextureNameHandles>();
    // A missing name table and an unknown name both give a null handle, so callers must test the
    // result.
    if (names == nullptr) return nullptr;
    const auto found = names->handles.find(name);
    return found == names->handles.end() ? nullptr : found->second;
}

void RenderApp::set_all_scenes(bool visible) {
    // An empty optional stands for all scenes, whereas set_batch_scenes passes an explicit list.
    states_.expect_mut<command::CommandQueue>().commands.push_back(std::make_unique<render::ChangeSceneStateCmd>(std::nullopt, visible));
}

void RenderApp::set_batch_scenes(std::vector<std::size_t> scenes, bool visible) {
    states_.expect_mut<command::CommandQueue>().commands.push_back(
        std::make_unique<render::ChangeSceneStateCmd>(std::move(scenes), visible));
}

std::uint32_t RenderApp::set_group_visibility(std::uint32_t group, bool visible) {
    // Shifting a 32-bit value by 32 or more is undefined, so group must be 0 to 31.
    if (group >= 32) throw RenderError::invalid_argument();
    auto& state = states_.expect_mut<render::DisplayGroupState>();
    const std::uint32_t bit = std::uint32_t{1} << group;
    // With mask 0b0101, showing group 1 gives 0b0111, and hiding group 0 gives 0b0100.
    const std::uint32_t mask = visible ? (state.mask | bit) : (state.mask & ~bit);
    // A call that changes nothing queues no command.
    if (mask == state.mask) return mask;
    state.mask = mask;
    states_.expect_mut<command::CommandQueue>().commands.push_back(std::make_unique<render::SetGeomGroupVis>(mask));
    return mask;
}

}  // namespace vorrik_render::client
