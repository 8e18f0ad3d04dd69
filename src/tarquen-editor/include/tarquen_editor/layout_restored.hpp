#pragma once

// The toolbar's restore replaced the workspace with the initially loaded
// layout: its views are new entities, and the host binds them again.

namespace tarquen_editor::event {

/// Triggered on the world after a successful restore of the initial layout.
struct LayoutRestored {};

}  // namespace tarquen_editor::event
