// The screenshots and read-backs of a frame: which images they read, their
// copies after the views, and what they deliver once the frame is done.

#include "forward_common.hpp"
#include "forward_renderer.hpp"

#include <render_platform/render/screenshot.hpp>
#include <render_platform/render/storage_buffer.hpp>
#include <render_platform/render/target_reads.hpp>

#include <render_platform/app/query.hpp>

#include <vorrik_log/log.hpp>

#include <utility>

namespace render_platform::render::detail {

// Serves the screenshots and read-backs of a frame in three steps that render() calls in order.
// gather_reads lists the image ids to be read before the views are prepared; record_readbacks adds
// the copies behind the views and makes one Captured per request; deliver runs after submission
// and turns each Captured into an event or a warning. The frame's callbacks and captured_ share
// ownership of each Captured, which is how a result gets from one step to the next. A screenshot's
// entity is despawned after delivery, while a read-back's entity stays and is served again next
// frame.
void ForwardRenderer::gather_reads(app::World& world) {
    reads_.clear();
    for (const Screenshot& screenshot : world.query<const Screenshot>()) {
        if (const auto* target = std::get_if<ImageTarget>(&screenshot.target)) reads_.push_back(target->image.id());
    }
    for (const Readback& readback : world.query<const Readback>()) {
        if (const auto* image = std::get_if<app::Handle<Image>>(&readback.source)) reads_.push_back(image->id());
    }
    // report_drawn empties this list after the views are prepared, so ids put there count for one
    // frame.
    if (const auto* shown = world.get_resource<TargetReads>()) reads_.insert(reads_.end(), shown->images.begin(), shown->images.end());
}

void ForwardRenderer::record_readbacks(app::World& world, RenderAssets& assets, gpu::Frame& frame) {
    captured_.clear();
    const auto* images = world.get_resource<app::Assets<Image>>();
    const auto* buffers = world.get_resource<app::Assets<ShaderStorageBuffer>>();
    using Kind = Captured::Kind;
    const auto read_image = [&](app::Entity entity, Kind kind, const app::Handle<Image>& handle) {
        // The request is stored before the image is looked up, so a failed lookup still reaches
        // deliver as an error. auto copies the shared pointer; a reference into captured_ could
        // dangle after the next emplace_back.
        auto captured = captured_.emplace_back(std::make_shared<Captured>(Captured{entity, kind}));
        const gpu::Image* image = images != nullptr ? assets.image(*images, handle.id()) : nullptr;
        if (image == nullptr) {
            captured->image = gpu::GpuError("the image is not in the store");
            return;
        }
        // The callback owns a share of the Captured, so it can store its result whatever has
        // happened to captured_ by then.
        frame.read_image(*image, 0, [captured](gpu::Outcome<gpu::ImageData> data) { captured->image = std::move(data); });
    };
    const auto* window = world.get_resource<WindowImage>();
    for (auto [entity, screenshot] : world.query<app::Entity, const Screenshot>()) {
        // A null result means that the target gave no image; the request is then recorded with an
        // error instead of being dropped.
        if (const app::Handle<Image>* target = resolve_target(screenshot.target, window)) {
            read_image(entity, Kind::screenshot, *target);
        } else {
            captured_.emplace_back(std::make_shared<Captured>(
                Captured{entity, Kind::screenshot, gpu::GpuError("a screenshot needs an image target or the window")}));
        }
    }
    for (auto [entity, readback] : world.query<app::Entity, const Readback>()) {
        if (const auto* image = std::get_if<app::Handle<Image>>(&readback.source)) {
            read_image(entity, Kind::image, *image);
            continue;
        }
        auto captured = captured_.emplace_back(std::make_shared<Captured>(Captured{entity, Kind::buffer}));
        // Image sources have left the loop body by now. std::get throws if the source holds
        // anything but a storage buffer handle.
        const auto& handle = std::get<app::Handle<ShaderStorageBuffer>>(readback.source);
        const gpu::Buffer* buffer = buffers != nullptr ? assets.storage_buffer(*buffers, handle.id()) : nullptr;
        if (buffer == nullptr) {
            captured->bytes = gpu::GpuError("the storage buffer is not in the store");
            continue;
        }
        frame.read_buffer(*buffer, 0, buffer->size(), [captured](gpu::Outcome<std::vector<std::byte>> data) { captured->bytes = std::move(data); });
    }
}

void ForwardRenderer::deliver(app::World& world) {
    // Copies the bytes into a vector, so that the event owns its data and does not depend on the
    // Captured.
    const auto to_bytes = [](std::span<const std::byte> bytes) {
        const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
        return std::vector<std::uint8_t>(data, data + bytes.size());
    };
    // Observers may spawn screenshots of their own; those wait for the next frame.
    std::vector<std::shared_ptr<Captured>> captured = std::move(captured_);
    captured_.clear();
    for (const std::shared_ptr<Captured>& c : captured) {
        // A span of one over the entity inside the Captured, which the local list keeps alive
        // while observers run.
        const std::span<const app::Entity> target(&c->entity, 1);
        switch (c->kind) {
            case Captured::Kind::screenshot:
                if (c->image) {
                    const gpu::ImageData& data = c->image.value();
                    Image image;
                    image.width = data.width;
                    image.height = data.height;
                    image.format = format_from_gpu(data.format);
                    image.data = to_bytes(data.bytes);
                    world.trigger_targets(ScreenshotCaptured{std::move(image)}, target);
                } else {
                    vorrik_log::warn(kLogTarget, "screenshot {} failed: {}", app::debug_string(c->entity), c->image.error().what());
                }
                // An observer may already have despawned the entity, hence the check. This also
                // runs after a failure, so a screenshot is tried once and not repeated every
                // frame.
                if (world.is_alive(c->entity)) world.despawn(c->entity);
                break;
            case Captured::Kind::image:
                if (c->image) {
                    // Only the bytes are passed on; unlike a screenshot, the event gets no width,
                    // height or format from here.
                    world.trigger_targets(ReadbackComplete{to_bytes(c->image.value().bytes)}, target);
                } else {
                    vorrik_log::warn(kLogTarget, "read-back {} failed: {}", app::debug_string(c->entity), c->image.error().what());
                }
                break;
            case Captured::Kind::buffer:
                if (c->bytes) {
                    world.trigger_targets(ReadbackComplete{to_bytes(c->bytes.value())}, target);
                } else {
                    vorrik_log::warn(kLogTarget, "read-back {} failed: {}", app::debug_string(c->entity), c->bytes.error().what());
                }
                break;
        }
    }
}

}  // namespace render_platform::render::detail
