#pragma once

#include <render_platform/app/plugin.hpp>

namespace tarquen_editor::files {

/// Inserts the default `FileExplorer` unless the application has one; its
/// pending refresh builds the tree on the Files panel's first draw.
class FileExplorerPlugin final : public render_platform::app::Plugin {
public:
    void build(render_platform::app::App& app) override;
};

}  // namespace tarquen_editor::files
