/*
 * Checks that add_plugin_if_not builds a shared plug-in once, whether plug-ins ask for it from
 * their own build or the application is asked directly.
 */
#include <render_platform/app/app.hpp>
#include <render_platform/app/app_exts.hpp>

#include <gtest/gtest.h>

namespace render_platform::app {
namespace {

struct Builds {
    int count = 0;
};

/// Counts how often it is built.
struct Shared final : Plugin {
    // init_resource is repeated on each build without resetting the count; otherwise a second
    // build would go unseen.
    void build(App& app) override { ++app.world().init_resource<Builds>().count; }
};

/// Two plug-ins that both need `Shared`.
struct First final : Plugin {
    void build(App& app) override { add_plugin_if_not<Shared>(app); }
};
struct Second final : Plugin {
    void build(App& app) override { add_plugin_if_not<Shared>(app); }
};

TEST(AddPluginIfNot, TwoPluginsAskingForOneLeaveOneInstance) {
    App app;
    app.add_plugins(First{}, Second{});
    EXPECT_TRUE(app.is_plugin_added<Shared>());
    EXPECT_EQ(app.world().resource<Builds>().count, 1);
    // A third request, now from outside any plug-in, must leave the count at 1.
    add_plugin_if_not<Shared>(app);
    EXPECT_EQ(app.world().resource<Builds>().count, 1);
}

}  // namespace
}  // namespace render_platform::app
