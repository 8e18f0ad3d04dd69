/*
 * Gives shader tests a fresh validated GPU context and set of passes each, and moves plain vectors
 * to and from the GPU. A test uploads its inputs, sets the records on the passes, records work
 * through run and reads images or buffers back as CPU values. Failed reads are reported as test
 * failures without stopping the test, and validation messages are checked at the end.
 */
#pragma once

// A validated lavapipe device with the pre-ray passes, the records that a
// view of a given size and origin binds, uploads of synthetic inputs and
// read-backs as plain values. A test fails on any validation message.

#include "test_support/ssgi_pre_ray_passes.hpp"

#include <render_platform/gpu/context.hpp>
#include <render_platform/gpu/frame.hpp>

#include <Eigen/Core>
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace render_toolkit::ssgi::testing {

class PreRayShaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        gpu::ContextOptions options;
        options.label = "ssgi-shader-test";
        options.validation = true;
        context = gpu::GpuContext::create(options);
        passes = std::make_unique<PreRayPasses>(*context);
        // A fatal failure here keeps the test body from running with passes that did not build.
        ASSERT_EQ(passes->failures(), "");
    }
    void TearDown() override {
        // Polled first, so that messages raised by that call are included in the check.
        context->poll(true);
        EXPECT_EQ(context->validation_messages(), std::vector<std::string>{});
    }

    /// The settings of a view of `v`'s size at `scale`, its target and viewport filled.
    static SsgiSettings settings_of(const PreRayView& v, std::uint32_t scale = 1) {
        SsgiSettings s;
        s.resolution_scale = scale;
        const auto tw = static_cast<float>(v.target_width), th = static_cast<float>(v.target_height);
        const auto vw = static_cast<float>(v.width), vh = static_cast<float>(v.height);
        // Size, then its reciprocal: a target of 80 x 72 gives (80, 72, 0.0125, 0.0139). Sizes
        // must not be zero.
        s.target = Eigen::Vector4f(tw, th, 1.0f / tw, 1.0f / th);
        s.viewport = Eigen::Vector4f(vw, vh, 1.0f / vw, 1.0f / vh);
        return s;
    }
    // Sets only the viewport and no matrices, so it suits passes that need no camera.
    static SsgiViewRecord view_at(const PreRayView& v, std::uint32_t x, std::uint32_t y) {
        SsgiViewRecord record;
        record.viewport = Eigen::Vector4f(float(x), float(y), float(v.width), float(v.height));
        return record;
    }

    template <class Record>
    void run(Record&& record) {
        gpu::Frame frame = context->begin_frame();
        frame.add_pass("ssgi_pre_ray", [&](gpu::CommandRecorder& r) { record(r); });
        context->submit(frame);
    }

    template <class T>
    void upload(const gpu::Image& image, const std::vector<T>& texels) {
        // The bytes go to mip 0 unconverted, so T must match the texel layout, such as Eigen::half
        // for half-float channels.
        context->write_image(image, 0, std::as_bytes(std::span(texels)));
    }

    /// One channel per texel of an r32float or r16float level.
    std::vector<float> read_r(const gpu::Image& image, std::uint32_t mip = 0) {
        const gpu::ImageData data = read(image, mip);
        std::vector<float> values(std::size_t{data.width} * data.height);
        for (std::size_t i = 0; i < values.size(); ++i) {
            // The format sets the stride, 2 or 4 bytes; texel i is found at i times that, which
            // relies on rows without padding.
            if (data.format == gpu::Format::r16_float) {
                Eigen::half h;
                std::memcpy(&h, data.bytes.data() + i * 2, 2);
                values[i] = static_cast<float>(h);
            } else {
                std::memcpy(&values[i], data.bytes.data() + i * 4, 4);
            }
        }
        return values;
    }
    /// The texels of an rgba16float image.
    std::vector<Eigen::Vector4f> read_rgba(const gpu::Image& image) {
        const gpu::ImageData data = read(image, 0);
        std::vector<Eigen::Vector4f> values(std::size_t{data.width} * data.height);
        for (std::size_t i = 0; i < values.size(); ++i) {
            Eigen::half h[4];
            std::memcpy(h, data.bytes.data() + i * 8, 8);
            values[i] = Eigen::Vector4f(float(h[0]), float(h[1]), float(h[2]), float(h[3]));
        }
        return values;
    }
    /// The texels of an rgba32uint image.
    std::vector<std::array<std::uint32_t, 4>> read_uvec4(const gpu::Image& image) {
        const gpu::ImageData data = read(image, 0);
        std::vector<std::array<std::uint32_t, 4>> values(std::size_t{data.width} * data.height);
        // 16 bytes per texel. The check avoids calling memcpy with the null pointer an empty
        // vector may return.
        if (!values.empty()) std::memcpy(values.data(), data.bytes.data(), values.size() * 16);
        return values;
    }
    std::vector<std::uint32_t> read_words(const gpu::Buffer& buffer, std::uint64_t count) {
        std::vector<std::uint32_t> words(count);
        if (count == 0) return words;
        const gpu::Outcome<std::vector<std::byte>> read = context->read_buffer(buffer, 0, count * 4);
        EXPECT_TRUE(read.ok());
        // After a failed read the words stay zero.
        if (read.ok()) std::memcpy(words.data(), read.value().data(), count * 4);
        return words;
    }

    // Declared before passes, so it is destroyed after them; the passes were built from this
    // context.
    std::unique_ptr<gpu::GpuContext> context;
    std::unique_ptr<PreRayPasses> passes;

private:
    gpu::ImageData read(const gpu::Image& image, std::uint32_t mip) {
        gpu::Outcome<gpu::ImageData> data = context->read_image(image, 0, mip);
        EXPECT_TRUE(data.ok());
        // A failed read yields a default ImageData, so the callers need no error path of their
        // own.
        return data.ok() ? std::move(data.value()) : gpu::ImageData{};
    }
};

}  // namespace render_toolkit::ssgi::testing
