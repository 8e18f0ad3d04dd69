/*
 * Checks how shader text held in a library becomes SPIR-V and then a pipeline, and how failures
 * are reported. The first tests drive a compiler of their own and use its compilation count to
 * tell a kept result from a rebuilt one. The fixture tests add sources to the context's library,
 * queue a description, call process() and only then read the pipeline's state, failure text and
 * log messages.
 */
#include "gpu_fixture.hpp"

#include <render_platform/gpu/pipeline.hpp>
#include <render_platform/gpu/shader.hpp>

#include <vorrik_log/testing/log_capture.hpp>

#include <gmock/gmock.h>

namespace render_platform::gpu {
namespace {

using testing::GpuTest;
using ::testing::HasSubstr;

const char* vertex = R"(#version 450
void main() { gl_Position = vec4(0.0, 0.0, 0.0, 1.0); }
)";

// The vertex path is fixed, so a test has to add "test/point.vert" to the library before it
// processes the queue. The label comes back in the logged failure message.
GraphicsPipelineDesc colour_pipeline(std::string fragment) {
    GraphicsPipelineDesc desc;
    desc.label = "colour";
    desc.vertex = {"test/point.vert", ShaderStage::vertex};
    desc.fragment = ShaderSource{std::move(fragment), ShaderStage::fragment};
    desc.color_targets = {{Format::rgba8_unorm}};
    return desc;
}

TEST(ShaderCompiler, IncludesResolveBesideTheFileThenFromTheRoot) {
    ShaderCompiler compiler;
    compiler.library().add("common/values.glsl", "const float ROOT_VALUE = 1.0;\n");
    // The quoted include in effect/main.comp finds this file beside it, as the library holds no
    // "local.glsl" at its root. The include here has no match under effect/ and so falls through
    // to the root.
    compiler.library().add("effect/local.glsl", "#include <common/values.glsl>\nconst float LOCAL_VALUE = ROOT_VALUE;\n");
    compiler.library().add("effect/main.comp", R"(#version 450
#extension GL_GOOGLE_include_directive : require
#include "local.glsl"
layout(local_size_x = 1) in;
layout(set = 0, binding = 0) buffer Out { float value; };
void main() { value = LOCAL_VALUE * SCALE; }
)");
    const ShaderSource scaled{"effect/main.comp", ShaderStage::compute, {{"SCALE", "2.0"}}};
    const Spirv spirv = compiler.compile(scaled);
    ASSERT_FALSE(spirv->empty());
    EXPECT_EQ((*spirv)[0], 0x07230203u);  // the SPIR-V magic number
    EXPECT_EQ(compiler.compile(scaled), spirv);
    // The count is what shows that the second compile of the same source did no work; equal words
    // alone would not.
    EXPECT_EQ(compiler.compilations(), 1u);
    // Definitions are part of what tells results apart: the same path with SCALE at 3.0 is
    // compiled anew.
    EXPECT_NE(compiler.compile({"effect/main.comp", ShaderStage::compute, {{"SCALE", "3.0"}}}), spirv);
    EXPECT_EQ(compiler.compilations(), 2u);
    // Adding a file again with the same text keeps the results; a changed include rebuilds.
    compiler.library().add("common/values.glsl", "const float ROOT_VALUE = 1.0;\n");
    EXPECT_EQ(compiler.compile(scaled), spirv);
    compiler.library().add("common/values.glsl", "const float ROOT_VALUE = 4.0;\n");
    // The changed file is reached through two includes, main.comp to local.glsl to
    // common/values.glsl, so nested includes must count as inputs too. The total goes from 2 to 3,
    // which also shows that the identical re-add compiled nothing.
    EXPECT_NE(compiler.compile(scaled), spirv);
    EXPECT_EQ(compiler.compilations(), 3u);
    try {
        compiler.compile({"effect/main.comp", ShaderStage::compute});
        ADD_FAILURE() << "SCALE undefined";
    } catch (const ShaderError& error) {
        // SCALE is used on the sixth line of main.comp's own text, so neither included text nor
        // definitions may shift the reported line.
        EXPECT_THAT(error.what(), HasSubstr("effect/main.comp:6:"));
    }
}

TEST(ShaderCompiler, AMissingIncludeNamesTheFile) {
    ShaderCompiler compiler;
    compiler.library().add("main.frag", "#version 450\n#extension GL_GOOGLE_include_directive : require\n"
                                        "#include \"lights/missing.glsl\"\nvoid main() {}\n");
    try {
        compiler.compile({"main.frag", ShaderStage::fragment});
        ADD_FAILURE() << "compiled";
    } catch (const ShaderError& error) {
        // The position is that of the include directive in the including file, while the missing
        // path is named separately.
        EXPECT_THAT(error.what(), HasSubstr("main.frag:3:"));
        EXPECT_THAT(error.what(), HasSubstr("lights/missing.glsl"));
    }
}

TEST_F(GpuTest, AShaderErrorFailsThePipelineOnceWithFileAndLine) {
    const vorrik_log::testing::LogCapture log("render_platform::gpu");
    ASSERT_TRUE(log.installed());
    context->shaders().library().add("test/point.vert", vertex);
    context->shaders().library().add("test/broken.frag", R"(#version 450
layout(location = 0) out vec4 colour;
void main() { colour = vec4(undeclared, 1.0); }
)");
    const PipelineId id = context->pipelines().queue(colour_pipeline("test/broken.frag"));
    // Queueing compiles nothing yet, so even a broken shader is pending until process() runs.
    EXPECT_EQ(context->pipelines().state(id), PipelineState::pending);
    context->pipelines().process();
    // The second pass would try the failed pipeline again, and log again, if failure were not
    // final; the single message expected below rules that out.
    context->pipelines().process();
    EXPECT_EQ(context->pipelines().state(id), PipelineState::failed);
    EXPECT_THAT(context->pipelines().failure(id), HasSubstr("test/broken.frag:3: error:"));
    EXPECT_THAT(context->pipelines().failure(id), HasSubstr("undeclared"));
    const auto messages = log.messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_THAT(messages[0], HasSubstr("pipeline \"colour\" failed: test/broken.frag:3: error:"));
    Frame frame = context->begin_frame();
    // Binding a failed pipeline returns false, which lets a caller skip its draw while the frame
    // can still be submitted.
    EXPECT_FALSE(frame.commands().bind_pipeline(id));
    context->submit(frame);
}

TEST_F(GpuTest, AFailedPipelineCreationIsLoggedOnceWithTheCall) {
    const vorrik_log::testing::LogCapture log("render_platform::gpu");
    context->shaders().library().add("test/point.vert", vertex);
    context->shaders().library().add("test/red.frag", R"(#version 450
layout(constant_id = 0) const float RED = 1.0;
layout(location = 0) out vec4 colour;
void main() { colour = vec4(RED, 0.0, 0.0, 1.0); }
)");
    // The injected error is used up by one call. The pipeline queued first takes it, and the
    // second, with an equal description, is created normally, so one failure must not spread to
    // the other id.
    context->calls().fail_next("vkCreateGraphicsPipelines", VK_ERROR_OUT_OF_HOST_MEMORY);
    const PipelineId failed = context->pipelines().queue(colour_pipeline("test/red.frag"));
    const PipelineId ready = context->pipelines().queue(colour_pipeline("test/red.frag"));
    context->pipelines().process();
    context->pipelines().process();
    EXPECT_EQ(context->pipelines().state(failed), PipelineState::failed);
    EXPECT_EQ(context->pipelines().failure(failed), "vkCreateGraphicsPipelines failed: VK_ERROR_OUT_OF_HOST_MEMORY");
    EXPECT_EQ(context->pipelines().state(ready), PipelineState::ready);
    EXPECT_EQ(log.messages().size(), 1u);
}

}  // namespace
}  // namespace render_platform::gpu
