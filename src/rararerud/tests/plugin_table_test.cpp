/*
 * Fills a plugin registry through its two registration calls and checks what comes out. One test
 * drains the registry from the front and compares the names with the fixed build-order list; the
 * other takes one plugin out and expects the build to throw an error naming it.
 */
#include <rararerud/compiler.hpp>

#include <rararerud_hl/compiler.hpp>
#include <rararerud_hl/type_names.hpp>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

namespace rararerud::compiler {
namespace {

namespace tsd2model = rararerud_hl::tsd2model;

TEST(PluginTable, ShippedPluginsBuildInTheFixedOrder) {
    tsd2model::PluginRegistry plugins;
    register_plugins(plugins, {});
    tsd2model::register_compiler_plugins(plugins);
    std::vector<std::string_view> order;
    while (!plugins.empty()) order.push_back(plugins.take(plugins.first())->type_name());
    std::vector<std::string_view> expected;
    // Names in the list that nobody registered are dropped, so they do not fail the test. A
    // registered name absent from the list, or registered twice, still makes the two vectors
    // differ.
    std::ranges::copy_if(rararerud_hl::type_names::kPluginBuildOrder, std::back_inserter(expected),
                         [&](std::string_view name) { return std::ranges::find(order, name) != order.end(); });
    EXPECT_EQ(order, expected);
    // Two empty vectors would compare equal, so a floor on the count is needed too.
    EXPECT_GE(order.size(), 10u);
}

TEST(PluginTable, MissingDependencyIsNamed) {
    tsd2model::PluginRegistry plugins;
    register_plugins(plugins, {});
    tsd2model::register_compiler_plugins(plugins);
    (void)plugins.take(rararerud_hl::type_names::kCompileLinkTree);
    tarquen_scene_descriptor::World world;
    rararerud_core::model::Model model = rararerud_core::model::Model::make_default();
    rararerud_hl::pipeline::PipelineBuilder pipelines;
    tsd2model::BuildContext context{{}, model, pipelines, world};
    try {
        tsd2model::build_plugins(std::move(plugins), context);
        ADD_FAILURE() << "built without the link tree";
    } catch (const tsd2model::CompileError& failure) {
        EXPECT_STREQ(failure.what(), "Missing required dependency: rararerud_hl::compile::linktree::CompileLinkTree");
    }
}

}  // namespace
}  // namespace rararerud::compiler
