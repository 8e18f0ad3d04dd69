/*
 * Applies client options to a bare world and checks that the side panel flag reaches the editor as
 * queued viewer commands. The command resource has to be in the world beforehand; without it the
 * sync does nothing.
 */
#include <vorrik_render/options.hpp>

#include <tarquen_editor/editor_gui.hpp>

#include <render_platform/app/world.hpp>

#include <gtest/gtest.h>

#include <variant>

namespace vorrik_render::options {
namespace {

namespace te = tarquen_editor;
using te::workspace::TitleAction;
using te::workspace::ViewerCommand;

TEST(AppOptionsSync, ShowsOrHidesTheSidePanelsThroughTheViewerCommands) {
    for (const bool shown : {true, false}) {
        SCOPED_TRACE(shown);
        // A fresh world for each value, so commands from the first pass don't count in the second.
        render_platform::app::World world;
        world.insert_resource(te::ViewerCommands{});
        AppOptions options;
        options.left_panel_vis = shown;
        std::move(options).apply_sync(world);
        const auto& commands = world.resource<te::ViewerCommands>().commands;
        ASSERT_EQ(commands.size(), 2u);
        for (std::size_t i = 0; i < 2; ++i) {
            const auto& titles = std::get<ViewerCommand::ApplyToTitles>(commands[i].command);
            EXPECT_EQ(titles.action, shown ? TitleAction::Reveal : TitleAction::Hide);
            // One command per panel, Scenes first. The negative check below rules out a selection
            // that matches both titles.
            EXPECT_TRUE(titles.selection.matches(i == 0 ? "Scenes" : "Gizmos"));
            EXPECT_FALSE(titles.selection.matches(i == 0 ? "Gizmos" : "Scenes"));
        }
    }
}

TEST(AppOptionsSync, WithoutTheEditorChangesNothing) {
    render_platform::app::World world;
    AppOptions options;
    options.left_panel_vis = true;
    std::move(options).apply_sync(world);
    // The sync must not create the resource by itself.
    EXPECT_FALSE(world.contains_resource<te::ViewerCommands>());
}

}  // namespace
}  // namespace vorrik_render::options
