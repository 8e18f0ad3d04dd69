/*
 * Shows the positions and velocities of the degrees of freedom of the first simulated world as two
 * wrapped lines of numbers. Both lines are formatted into one text buffer that is kept between
 * frames.
 */
#include <zirivirid/ui/dof.hpp>

#include <rararerud/rararerud.hpp>
#include <rararerud_core/data/kinematics.hpp>
#include <tarquen_editor/add_panel.hpp>

#include <imgui.h>

#include <fmt/format.h>

#include <iterator>
#include <span>

namespace zirivirid::ui::dof {
namespace {

namespace rp = render_platform::app;

/// `values` with two decimals joined by ", ", in a buffer kept between frames.
const char* joined(fmt::memory_buffer& out, std::span<const float> values) {
    // Clearing keeps the storage. The returned pointer holds until the next call with the same
    // buffer; the values 1 and -0.5 give "1.00, -0.50".
    out.clear();
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i > 0) fmt::format_to(std::back_inserter(out), ", ");
        fmt::format_to(std::back_inserter(out), "{:.2f}", values[i]);
    }
    // A memory_buffer is not null-terminated, and ImGui reads up to the terminator.
    out.push_back('\0');
    return out.data();
}

void wrapped(const char* text) {
    // A wrap position of 0 means the right edge of the window.
    ImGui::PushTextWrapPos(0.0f);
    ImGui::TextUnformatted(text);
    ImGui::PopTextWrapPos();
}

}  // namespace

void DofInspector::on_register(rp::App& app) const {
    tarquen_editor::add_panel::register_add_panel<DofInspector>(app, kTitle, false);
}

void DofInspector::draw(tarquen_editor::view::ViewContext& context) const {
    const auto& sim = context.world.resource<rararerud::rararerud::RarareRud>();
    if (sim.instances.items.empty()) return;
    const auto& dofs = sim.instances.items.front().state.components.get<rararerud_core::data::kinematics::DofKinematics>();
    thread_local fmt::memory_buffer text;
    ImGui::TextUnformatted("pos:");
    // Must be drawn before the velocities are formatted, since they overwrite the same buffer.
    wrapped(joined(text, dofs.pos));
    ImGui::TextUnformatted("vel:");
    wrapped(joined(text, dofs.vel));
}

}  // namespace zirivirid::ui::dof
