/*
 * Checks that the client registries hold one entry per type and hand a duplicate back as an error
 * value, and that a started client has its built-ins registered. Lookups come in two kinds: one
 * returns null for an absent type, the other panics with the type's name.
 */
#include "client_fixture.hpp"

#include <vorrik_render/client_slots.hpp>
#include <vorrik_render/render/scene_state.hpp>

#include <gtest/gtest.h>

#include <fmt/format.h>

namespace vorrik_render::testing {

// Stays outside the unnamed namespace below, because a test compares its full type name as printed
// in an error.
struct Counter {
    int value = 0;
};

namespace {

using framework::state::ClientStateRegistry;
using framework::system::ClientSystemRegistry;

TEST(ClientStateRegistry, FetchRegisterAndRefuseADuplicate) {
    ClientStateRegistry states;
    EXPECT_EQ(states.state<Counter>(), nullptr);
    // An empty result means success; a value is the refusal.
    EXPECT_FALSE(states.register_state(Counter{1}).has_value());
    const auto refused = states.register_state(Counter{2});
    ASSERT_TRUE(refused.has_value());
    EXPECT_EQ(fmt::format("{}", *refused), R"(DuplicateStateType { type_name: "vorrik_render::testing::Counter" })");
    // The refused value 2 is dropped and the first registration stays.
    EXPECT_EQ(states.state<Counter>()->value, 1);
    EXPECT_EQ(states.state<int>(), nullptr);
    states.state_mut<Counter>()->value = 7;
    ASSERT_FALSE(states.register_state(command::CommandQueue{}).has_value());
    ASSERT_FALSE(states.register_state(input::Input{}).has_value());
    // Fetches three states in one call; each has been registered above.
    auto [counter, queue, input] = states.query<Counter, command::CommandQueue, input::Input>();
    EXPECT_EQ(counter.value, 7);
}

TEST(ClientStateRegistry, AMissingBuiltInStateNamesItsType) {
    ClientStateRegistry states;
    try {
        (void)states.expect_mut<command::CommandQueue>();
        // Reached only if the lookup did not panic.
        ADD_FAILURE() << "no error";
    } catch (const vorrik_utils::Panic& error) {
        EXPECT_STREQ(error.what(), R"(Type not found: "vorrik_render::command::CommandQueue")");
    }
}

TEST(ClientSystemRegistry, RefusesADuplicateSystem) {
    ClientSystemRegistry systems;
    EXPECT_FALSE(systems.register_system(command::CommandQueueSyncSystem{}).has_value());
    const auto refused = systems.register_system(command::CommandQueueSyncSystem{});
    ASSERT_TRUE(refused.has_value());
    EXPECT_EQ(fmt::format("{}", *refused), R"(DuplicateSystemType { type_name: "vorrik_render::command::CommandQueueSyncSystem" })");
    EXPECT_EQ(systems.size(), 1U);
}

TEST(ClientStart, RegistersTheBuiltInsAndWidgetsOnlyWithAWindow) {
    for (const bool headless : {true, false}) {
        options::AppOptions options;
        options.headless = headless;
        auto app = client::RenderApp::start_with(options, busy_service(0ms), quick_waits());
        // Null exactly when headless: a client without a window gets no widget state, while the
        // system count below is the same either way.
        EXPECT_EQ(app.states().state<widget::Widgets>() == nullptr, headless);
        EXPECT_EQ(app.systems().size(), 7U);
        EXPECT_EQ(app.states().state<render::DisplayGroupState>()->mask, 7U);
        // Options passed at start count as already known, not as a change to send.
        EXPECT_FALSE(app.states().state<command::Tracked<options::AppOptions>>()->changed());
    }
}

}  // namespace
}  // namespace vorrik_render::testing
