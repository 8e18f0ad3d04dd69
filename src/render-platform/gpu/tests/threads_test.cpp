/*
 * Checks that contexts living at the same time on different threads don't disturb each other. A
 * helper draws one triangle in a given context and returns the image's bytes, so renders made
 * alone can be compared with renders made in parallel. The other test names an object repeatedly
 * while a second thread creates and destroys contexts. Both join their threads before the final
 * checks, and both expect no validation messages.
 */
#include "gpu_fixture.hpp"

#include <render_platform/gpu/pipeline.hpp>

#include <gmock/gmock.h>

#include <atomic>
#include <thread>

namespace render_platform::gpu {
namespace {

using testing::bytes_of;

// A triangle whose corners and colour depend on `variant`, read back as bytes.
std::vector<std::byte> render(GpuContext& context, int variant) {
    context.shaders().library().add("test/triangle.vert", R"(#version 450
layout(location = 0) in vec2 position;
void main() { gl_Position = vec4(position, 0.5, 1.0); }
)");
    context.shaders().library().add("test/tint.frag", R"(#version 450
layout(push_constant) uniform Tint { vec4 tint; };
layout(location = 0) out vec4 colour;
void main() { colour = tint; }
)");
    GraphicsPipelineDesc desc;
    desc.label = "triangle";
    desc.vertex = {"test/triangle.vert", ShaderStage::vertex};
    desc.fragment = ShaderSource{"test/tint.frag", ShaderStage::fragment};
    // Each vertex is two 32-bit floats, hence a stride of 8 bytes and 24 bytes for the three
    // corners; the 16 bytes of push constants are the four floats of the tint.
    desc.vertex_buffers = {{8, false, {{0, VertexFormat::float32x2, 0}}}};
    desc.cull = VK_CULL_MODE_NONE;
    desc.color_targets = {{Format::rgba8_unorm}};
    desc.layout.push_constants = {{VK_SHADER_STAGE_FRAGMENT_BIT, 0, 16}};
    const PipelineId pipeline = context.pipelines().queue(std::move(desc));
    context.pipelines().process();

    // Variant 1 gives corners (-0.8, -0.8), (0.7, -0.5), (0.0, 0.9) and red 0.25; variant 3 gives
    // (-0.6, -0.8), (0.7, -0.3), (-0.2, 0.9) and red 0.75. Shape and colour both differ, so bytes
    // mixed up between contexts would show.
    const float shift = 0.1f * static_cast<float>(variant);
    const std::vector<float> corners{-0.9f + shift, -0.8f, 0.7f, -0.6f + shift, 0.1f - shift, 0.9f};
    const std::vector<float> tint{0.25f * static_cast<float>(variant), 0.5f, 1.0f, 1.0f};
    const Buffer vertices = context.create_buffer({"vertices", 24, BufferUsage::vertex});
    context.write_buffer(vertices, 0, bytes_of(corners));
    const Image target = context.create_image({"target", 96, 96, 1, 1, Format::rgba8_unorm, ImageKind::d2,
                                               ImageUsage::color_attachment | ImageUsage::copy_src});
    Frame frame = context.begin_frame();
    frame.add_pass("triangle", [&](CommandRecorder& r) {
        r.use(vertices, Access::vertex);
        const ColorAttachment colours[] = {{target.view(), VkClearColorValue{{0, 0, 0, 1}}}};
        r.begin_rendering({colours});
        // Without a ready pipeline the pass only clears to opaque black, and the bytes returned
        // are those of an empty picture.
        if (r.bind_pipeline(pipeline)) {
            r.push_constants(VK_SHADER_STAGE_FRAGMENT_BIT, 0, bytes_of(tint));
            r.bind_vertex_buffer(0, vertices);
            r.draw(3);
        }
        r.end_rendering();
    });
    context.submit(frame);
    Outcome<ImageData> read = context.read_image(target);
    // A failed read gives an empty vector, which the caller has to check for.
    return read.ok() ? std::move(read.value().bytes) : std::vector<std::byte>{};
}

TEST(SeveralContexts, TwoContextsOnTwoThreadsGiveTheBytesOfOne) {
    std::vector<std::byte> alone[2];
    {
        auto context = testing::validated_context();
        alone[0] = render(*context, 1);
        alone[1] = render(*context, 3);
        EXPECT_EQ(context->validation_messages(), std::vector<std::string>{});
    }
    ASSERT_FALSE(alone[0].empty());
    // If both variants lost their triangle their images would be equal, and the comparison with
    // the parallel renders would prove little.
    ASSERT_NE(alone[0], alone[1]);

    std::vector<std::byte> parallel[2];
    std::vector<std::string> messages[2];
    std::thread threads[2];
    for (int i = 0; i < 2; ++i) {
        // The index is captured by value because the loop goes on changing it. Each thread writes
        // only its own slot of the two arrays, so they need no lock.
        threads[i] = std::thread([&, i] {
            ContextOptions options;
            options.validation = true;
            options.expected_contexts = 2;
            auto context = GpuContext::create(options);
            for (int repeat = 0; repeat < 5; ++repeat) parallel[i] = render(*context, i == 0 ? 1 : 3);
            // Taken while the context still exists; it is destroyed on this thread when the lambda
            // returns.
            messages[i] = context->validation_messages();
        });
    }
    for (std::thread& t : threads) t.join();
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(parallel[i], alone[i]) << i;
        EXPECT_EQ(messages[i], std::vector<std::string>{});
    }
}

// Naming an object makes the loader look its device up among every
// instance's devices; one that another context destroys meanwhile must not
// be read half gone (under the address sanitizer it crashed the namer).
TEST(SeveralContexts, ObjectsAreNamedWhileAnotherThreadCreatesAndDestroysContexts) {
    auto named = testing::validated_context();
    const Buffer buffer = named->create_buffer({"named", 16, BufferUsage::vertex});
    std::atomic<bool> done{false};
    std::thread churn([&] {
        ContextOptions options;
        options.validation = true;
        options.expected_contexts = 2;
        // The discarded result is destroyed at the end of each statement, so every turn is one
        // full creation and destruction.
        for (int i = 0; i < 60; ++i) (void)GpuContext::create(options);
        done = true;
    });
    std::uint64_t names = 0;
    while (!done) {
        named->name_object(VK_OBJECT_TYPE_BUFFER, reinterpret_cast<std::uint64_t>(buffer.handle()), "renamed");
        ++names;
    }
    churn.join();
    // Guards against the loop ending before a single name was given, which would leave nothing
    // tested.
    EXPECT_GT(names, 0u);
    EXPECT_EQ(named->validation_messages(), std::vector<std::string>{});
}

}  // namespace
}  // namespace render_platform::gpu
