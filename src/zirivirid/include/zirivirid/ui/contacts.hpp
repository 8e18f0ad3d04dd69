#pragma once

// The Contacts panel: world 0's contact forces. Drawing it switches the
// model's contact-force report on for the rest of the model's life.

#include <tarquen_editor/view/view.hpp>

#include <string_view>

namespace zirivirid::ui::contacts {

class ContactsInspector final : public tarquen_editor::view::View {
public:
    static constexpr std::string_view kIdentity = "vorrik::contacts";
    static constexpr std::string_view kTitle = "Contacts";

    /// The add-panel entry "Contacts" (one instance).
    void on_register(render_platform::app::App& app) const override;
    /// "force:(x,y,z)" per reported force in a scroll area at most 300
    /// points tall, or "Contact force computation is disabled" before a
    /// step reported any; a separator below.
    void draw(tarquen_editor::view::ViewContext& context) const override;
};

}  // namespace zirivirid::ui::contacts
