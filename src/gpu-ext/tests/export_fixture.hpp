/*
 * Builds a GPU context with validation on and gives each test its own, so that any message the
 * validation has collected by teardown fails the test.
 */
#pragma once

// A validated lavapipe device, the Vulkan access of the export on it, and
// whether a descriptor is still open.

#include <gpu_ext/extension/vulkan_access.hpp>

#include <render_platform/gpu/context.hpp>

#include <gtest/gtest.h>

#include <fcntl.h>

#include <memory>
#include <string>
#include <vector>

namespace gpu_ext::testing {

inline std::shared_ptr<render_platform::gpu::GpuContext> export_context() {
    render_platform::gpu::ContextOptions options;
    options.label = "export-test";
    options.validation = true;
    return std::shared_ptr<render_platform::gpu::GpuContext>(render_platform::gpu::GpuContext::create(options));
}

// F_GETFD looks up the number alone, so a descriptor that was closed and whose number was handed
// out again counts as open.
inline bool is_open(int fd) { return fd >= 0 && ::fcntl(fd, F_GETFD) != -1; }

class ExportTest : public ::testing::Test {
protected:
    void SetUp() override {
        context = export_context();
        // The raw access is taken from the context, which therefore has to exist first.
        raw = extension::vulkan_access::get_raw(*context);
    }
    void TearDown() override {
        context->poll(true);
        EXPECT_EQ(context->validation_messages(), std::vector<std::string>{});
    }

    std::shared_ptr<render_platform::gpu::GpuContext> context;
    extension::vulkan_access::RawVulkanAccess raw;
};

}  // namespace gpu_ext::testing
