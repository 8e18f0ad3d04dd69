/*
 * Lists the contact forces of the first simulated world, one line per contact. Drawing the panel
 * also turns on force reporting in the model, so opening it changes what the simulation computes.
 * Until a report with forces exists, a short notice takes the place of the list.
 */
#include <zirivirid/ui/contacts.hpp>

#include <rararerud/rararerud.hpp>
#include <rararerud_collision/low/data.hpp>
#include <rararerud_collision/low/model.hpp>
#include <rararerud_collision/low/report.hpp>
#include <rararerud_core/query.hpp>
#include <render_toolkit/ui/fixed_text.hpp>
#include <tarquen_editor/add_panel.hpp>

#include <imgui.h>

#include <algorithm>

namespace zirivirid::ui::contacts {

namespace rp = render_platform::app;
using rararerud_collision::low::data::ContactData;
using rararerud_collision::low::report::ContactReport;

namespace {

/// The scroll area grows with its rows up to this height.
constexpr float kMaxHeight = 300.0f;

}  // namespace

void ContactsInspector::on_register(rp::App& app) const {
    tarquen_editor::add_panel::register_add_panel<ContactsInspector>(app, kTitle, false);
}

void ContactsInspector::draw(tarquen_editor::view::ViewContext& context) const {
    rp::Mut<rararerud::rararerud::RarareRud> sim = context.world.resource_mut<rararerud::rararerud::RarareRud>();
    // Never switched off again: the forces stay reported for the model's life.
    if (rararerud_core::model::Model* model = sim->model_mut()) {
        // Set again on each draw, so a model that replaced the earlier one gets it too.
        rararerud_core::query::query<rararerud_collision::low::model::ContactModel>(model->components_mut()).report_contact_forces = true;
    }
    if (sim->instances.items.empty()) return;
    const auto& world = sim->instances.items.front().state.components;
    const ContactData* contacts = world.find<ContactData>();
    if (contacts == nullptr) return;
    const ContactReport* report = world.find<ContactReport>();
    if (report == nullptr || !report->forces) {
        ImGui::TextUnformatted("Contact force computation is disabled");
    } else {
        const auto& forces = report->forces->forces;
        // The two lists may differ in length, and the shorter one sets the row count: 5 contacts
        // with 3 forces give 3 rows.
        const std::size_t shown = std::min(contacts->set.contacts.size(), forces.size());
        const float rows = static_cast<float>(shown) * ImGui::GetTextLineHeightWithSpacing();
        // Window padding counts once above and once below. At 17 px a row and 8 px padding, 10
        // rows need 186 px, while 20 rows would need 356 and scroll within 300.
        const float height = std::min(kMaxHeight, rows + 2.0f * ImGui::GetStyle().WindowPadding.y);
        ImGui::BeginChild("contact_forces", ImVec2(0.0f, height));
        for (std::size_t i = 0; i < shown; ++i) {
            const auto& f = forces[i];
            ImGui::TextUnformatted(render_toolkit::ui::FixedText<>("force:({:.3f},{:.3f},{:.3f})", f.x(), f.y(), f.z()).c_str());
        }
        // ImGui wants EndChild after each BeginChild, whatever BeginChild returned.
        ImGui::EndChild();
    }
    ImGui::Separator();
}

}  // namespace zirivirid::ui::contacts
