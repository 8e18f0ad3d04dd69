/*
 * Checks how view types are registered and found by identity, and how their entries reach the
 * add-panel list. The tests register table views or small local views in an App, then read the
 * ViewRegistry and AddPanelRegistry resources of its world. View registration runs a view's
 * on_register, which is where the local views add their panel entry, so the entry list also shows
 * whether that hook ran. Rejected registrations are observed as EditorStop messages.
 */
#include "test_support/editor/test_views.hpp"

#include <tarquen_editor/add_panel.hpp>
#include <tarquen_editor/stop.hpp>
#include <tarquen_editor/view/registry.hpp>

#include <render_platform/app/app.hpp>

#include <test_support/panic.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace tarquen_editor {
namespace {

namespace rp = render_platform::app;
using testing::kViewNames;
using testing::TableView;
using view::ViewRegistry;

// Returns the message of the EditorStop thrown by the body, or "<no stop>" when it finishes
// normally, so a missing stop shows up as a plain text mismatch.
template <class F>
std::string stop_message(F&& body) {
    return test_support::caught_message<EditorStop>(std::forward<F>(body), "<no stop>");
}

/// Registers the table's types in the order of `order` (a permutation of 0..15).
template <std::size_t... I>
void register_in(rp::App& app, const std::vector<std::size_t>& order, std::index_sequence<I...>) {
    using Register = rp::App& (*)(rp::App&);
    // One function pointer per type lets a run-time number select a compile-time type:
    // registers[3] is register_view<TableView<3>>.
    const std::array<Register, sizeof...(I)> registers{&view::register_view<TableView<I>>...};
    for (const std::size_t at : order) registers[at](app);
}

// Gives one flag per table type, in table order. A flag is false both when the identity is not
// found and when it leads to a view of another type, since dynamic_cast yields null in either
// case.
template <std::size_t... I>
std::vector<bool> resolves_to_own_type(const ViewRegistry& registry, std::index_sequence<I...>) {
    return {dynamic_cast<const TableView<I>*>(registry.get(kViewNames[I].identity).get()) != nullptr...};
}

TEST(ViewRegistration, TheSixteenViewTypesRegisterInAnyOrderAndResolveToTheirTypes) {
    std::vector<std::size_t> forward(16);
    for (std::size_t i = 0; i < 16; ++i) forward[i] = i;
    std::vector<std::size_t> shuffled = forward;
    std::reverse(shuffled.begin(), shuffled.end());
    // Reversing puts 12 at position 3 and 4 at position 11; swapping them leaves an order that is
    // neither ascending nor descending.
    std::swap(shuffled[3], shuffled[11]);
    for (const std::vector<std::size_t>& order : {forward, shuffled}) {
        // Each order needs an app of its own, because registering an identity twice in one app
        // stops.
        rp::App app;
        register_in(app, order, std::make_index_sequence<16>{});
        const ViewRegistry& registry = app.world().resource<ViewRegistry>();
        EXPECT_EQ(registry.size(), 16U);
        EXPECT_EQ(resolves_to_own_type(registry, std::make_index_sequence<16>{}), std::vector<bool>(16, true));
        // The add-panel menu keeps registration order; two entries share "Gizmos".
        const auto& items = app.world().resource<add_panel::AddPanelRegistry>().items;
        ASSERT_EQ(items.size(), 16U);
        // Item i belongs to the view registered in step i, not to table row i: in the shuffled
        // order, item 3 is compared with row 4.
        for (std::size_t i = 0; i < 16; ++i) {
            EXPECT_EQ(items[i].label, kViewNames[order[i]].title);
            EXPECT_EQ(items[i].identity.text(), kViewNames[order[i]].identity);
            EXPECT_EQ(items[i].allow_multiple, kViewNames[order[i]].allow_multiple);
        }
    }
}

TEST(ViewRegistration, AnOwnedIdentityFindsTheRegisteredConstantOne) {
    rp::App app;
    view::register_view<TableView<4>>(app);
    // Put together at run time, so its characters live at another address than the registered
    // constant; the lookup has to compare text. The second lookup shows that case counts.
    const std::string owned = std::string("vorrik::") + "joint";
    EXPECT_NE(app.world().resource<ViewRegistry>().get(view::ViewIdentity::owned(owned).text()), nullptr);
    EXPECT_EQ(app.world().resource<ViewRegistry>().get("vorrik::Joint"), nullptr);
}

/// Two types whose identities differ in case only, and one that reuses the
/// joint identity with an add-panel entry of its own.
struct LowerCase final : view::View {
    static constexpr std::string_view kIdentity = "vorrik::joint";
    static constexpr std::string_view kTitle = "Joint";
    void on_register(rp::App& app) const override { add_panel::register_add_panel<LowerCase>(app, kTitle, false); }
    void draw(view::ViewContext&) const override {}
};
struct UpperCase final : view::View {
    static constexpr std::string_view kIdentity = "vorrik::Joint";
    static constexpr std::string_view kTitle = "Joint";
    void on_register(rp::App& app) const override { add_panel::register_add_panel<UpperCase>(app, kTitle, false); }
    void draw(view::ViewContext&) const override {}
};
// Title and allow_multiple differ from those of LowerCase, so an entry left behind by this type
// could be told apart.
struct SecondJoint final : view::View {
    static constexpr std::string_view kIdentity = "vorrik::joint";
    static constexpr std::string_view kTitle = "Another Joint";
    void on_register(rp::App& app) const override {
        add_panel::register_add_panel<SecondJoint>(app, "Another Joint", true);
    }
    void draw(view::ViewContext&) const override {}
};

// Both types also share the title "Joint", which leaves the case of one letter in the identity as
// the difference the registry has to see.
TEST(ViewRegistration, IdentitiesDifferingInCaseAreTwoTypes) {
    rp::App app;
    view::register_view<LowerCase>(app);
    view::register_view<UpperCase>(app);
    const ViewRegistry& registry = app.world().resource<ViewRegistry>();
    EXPECT_NE(dynamic_cast<const LowerCase*>(registry.get("vorrik::joint").get()), nullptr);
    EXPECT_NE(dynamic_cast<const UpperCase*>(registry.get("vorrik::Joint").get()), nullptr);
}

// Tries another type with a taken identity, then the same type again. The expected text is that of
// the view registration; the add-panel list has its own message for duplicates, which would appear
// if on_register ran first.
TEST(ViewRegistration, ADuplicateStopsBeforeItsOnRegisterAndLeavesNoAddPanelEntry) {
    rp::App app;
    view::register_view<LowerCase>(app);
    EXPECT_EQ(stop_message([&] { view::register_view<SecondJoint>(app); }),
              "failed to register View: View identity `vorrik::joint` is already registered");
    EXPECT_EQ(stop_message([&] { view::register_view<LowerCase>(app); }),
              "failed to register View: View identity `vorrik::joint` is already registered");
    const auto& items = app.world().resource<add_panel::AddPanelRegistry>().items;
    ASSERT_EQ(items.size(), 1U);
    EXPECT_EQ(items[0].label, "Joint");
    // The failed attempts did not replace the view registered first.
    EXPECT_NE(dynamic_cast<const LowerCase*>(app.world().resource<ViewRegistry>().get("vorrik::joint").get()),
              nullptr);
}

// Adds no entry in on_register; the test below adds one for it directly, with an empty label.
struct Unlabelled final : view::View {
    static constexpr std::string_view kIdentity = "vorrik::unlabelled";
    static constexpr std::string_view kTitle = "";
    void on_register(rp::App&) const override {}
    void draw(view::ViewContext&) const override {}
};

// Calls register_add_panel without registering the views, so the list is tested apart from the
// view registry. The order of calls is Log, unlabelled, Viewport, which is not the table order.
TEST(AddPanelRegistration, EntriesKeepTheirOrderAnEmptyLabelIsKeptAndADuplicateIdentityStops) {
    rp::App app;
    add_panel::register_add_panel<TableView<1>>(app, "Log", false);
    add_panel::register_add_panel<Unlabelled>(app, "", false);
    add_panel::register_add_panel<TableView<0>>(app, "Viewport", true);
    // A new label and another allow_multiple do not make it a new entry: identity alone decides.
    // The checks below find the first "Log" entry unchanged.
    EXPECT_EQ(stop_message([&] { add_panel::register_add_panel<TableView<1>>(app, "Logs", true); }),
              "failed to register Add Panel item: Add Panel item `builtin::log` is registered");

    const auto& items = app.world().resource<add_panel::AddPanelRegistry>().items;
    ASSERT_EQ(items.size(), 3U);
    EXPECT_EQ(items[0].label, "Log");
    EXPECT_EQ(items[1].label, "");
    EXPECT_EQ(items[1].identity.text(), "vorrik::unlabelled");
    EXPECT_EQ(items[2].label, "Viewport");
    EXPECT_TRUE(items[2].allow_multiple);
    EXPECT_FALSE(items[0].allow_multiple);

    // Each use of an entry makes a new instance.
    const layout::ViewerLayout first = items[2].create();
    const layout::ViewerLayout second = items[2].create();
    ASSERT_NE(first.root->declaration(), nullptr);
    // The two layouts have the same identity but different ids, so both can be open side by side.
    EXPECT_NE(first.root->declaration()->id, second.root->declaration()->id);
    EXPECT_EQ(first.root->declaration()->identity.text(), "builtin::viewport");
}

}  // namespace
}  // namespace tarquen_editor
