/*
 * Supplies GPU tests with a context and with conversions between typed vectors and bytes; teardown
 * waits for the GPU before it reads the messages.
 */
#pragma once

// A validated lavapipe context per test; a test fails on any validation message.

#include <render_platform/gpu/context.hpp>
#include <render_platform/gpu/frame.hpp>

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <memory>
#include <span>
#include <vector>

namespace render_platform::gpu::testing {

inline std::unique_ptr<GpuContext> validated_context() {
    ContextOptions options;
    options.label = "test";
    options.validation = true;
    return GpuContext::create(options);
}

class GpuTest : public ::testing::Test {
protected:
    void SetUp() override { context = validated_context(); }
    void TearDown() override {
        // TearDown also runs when creating the context threw in SetUp, leaving the pointer null.
        if (!context) return;
        context->poll(true);
        EXPECT_EQ(context->validation_messages(), std::vector<std::string>{});
        context.reset();
    }

    std::unique_ptr<GpuContext> context;
};

template <class T>
std::span<const std::byte> bytes_of(const std::vector<T>& values) {
    // The span borrows the vector and must not outlive it.
    return std::as_bytes(std::span<const T>(values));
}

template <class T>
std::vector<T> values_of(const std::vector<std::byte>& bytes) {
    // Bytes short of a whole T are dropped: 10 bytes give two floats.
    std::vector<T> values(bytes.size() / sizeof(T));
    std::memcpy(values.data(), bytes.data(), values.size() * sizeof(T));
    return values;
}

}  // namespace render_platform::gpu::testing
