/*
 * Shows one draggable bar per joint of the first simulation instance and writes dragged positions
 * back into that instance's state. Names and limits come from the apparent model, while the value
 * comes from the kinematics through the low-level joint's address. After the loop, a single event
 * announces that positions changed.
 */
#include <zirivirid/event.hpp>
#include <zirivirid/ui/joint.hpp>

#include <rararerud/rararerud.hpp>
#include <rararerud_core/data/kinematics.hpp>
#include <rararerud_hl/model/viewer.hpp>
#include <render_platform/app/event.hpp>
#include <render_toolkit/ui/draggable_progress_bar.hpp>
#include <render_toolkit/ui/fixed_text.hpp>
#include <tarquen_editor/add_panel.hpp>
#include <tarquen_editor/editor.hpp>
#include <vorrik_log/log.hpp>
#include <vorrik_utils/check.hpp>

#include <imgui.h>

#include <span>

namespace zirivirid::ui::joint {
namespace {

namespace rp = render_platform::app;
using render_toolkit::ui::FixedText;
using tarquen_scene_descriptor::multibody::JointType;

// The event has no contents, so a receiver has to read the new positions from the simulation. If
// the event type is not registered the failure is logged and the positions already written stay in
// place.
void send_joint_change(rp::World& world) {
    rp::Mut<rp::Events<event::JointValuesChanged>> events = world.get_resource_mut<rp::Events<event::JointValuesChanged>>();
    if (!events) {
        vorrik_log::error("zirivirid::ui::joint", "Unable to send event `JointValuesChanged`: it is not registered");
        return;
    }
    events->send({});
}

}  // namespace

void Joint::on_register(rp::App& app) const { tarquen_editor::add_panel::register_add_panel<Joint>(app, kTitle, false); }

void Joint::draw(tarquen_editor::view::ViewContext& context) const {
    rp::World& world = context.world;
    const tarquen_editor::Editor& editor = world.resource<tarquen_editor::Editor>();
    // While the simulation runs unpaused the bars still show the current values but do not accept
    // drags.
    const bool editable = editor.play_state == tarquen_editor::PlayState::Editor || editor.paused;
    rp::Mut<rararerud::rararerud::RarareRud> sim = world.resource_mut<rararerud::rararerud::RarareRud>();
    // Checked before front() below, which is undefined on an empty list.
    if (!sim->model() || sim->instances.items.empty()) return;
    const rararerud_hl::model::viewer::SceneTreeViewer viewer(*sim->model());
    auto& dofs = sim->instances.items.front().state.components.get_mut<rararerud_core::data::kinematics::DofKinematics>();
    // Counts drawn rows, not joints. For an unnamed hinge, a ball joint and an unnamed slider in
    // that order, the labels are "Joint 0:" and "Joint 1:", since the ball joint is skipped before
    // the increment.
    std::size_t row = 0;
    bool changed = false;
    for (const auto& joint : viewer.apparent().joints) {
        // A ball joint's position is a quaternion: no bar shows it.
        if (joint.type_ == JointType::Ball) continue;
        // Takes two steps: the apparent joint names its low-level joint, which holds the index of
        // its value in dofs.pos.
        const std::uint64_t address = viewer.scene().joint_at(joint.low_joint).dof_pos_index;
        float position = vorrik_utils::check::at(dofs.pos, address);
        const FixedText<> label = joint.name ? FixedText<>("{}:", *joint.name) : FixedText<>("Joint {}:", row);
        ImGui::AlignTextToFramePadding();
        ImGui::TextUnformatted(label.c_str());
        ImGui::SameLine();
        // Formatted before the bar handles input, so a drag shows up in the text on the next
        // frame.
        const FixedText<> text("{:.3f} [{:.2f}~{:.2f}]", position, joint.pos_limit.lower, joint.pos_limit.upper);
        // Built from the row number instead of the joint's name, so joints that share a name do
        // not share an id.
        const FixedText<32> id("joint_drag_{}", row);
        render_toolkit::ui::draggable_progress_bar::DraggableProgressBar bar{
            .text = text.view(),
            .width = 150.0f,
            .value = position,
            .id = ImGui::GetID(id.c_str()),
            .min = joint.pos_limit.lower,
            .max = joint.pos_limit.upper,
            .speed = 1.0f,
            .interactive = editable,
        };
        if (bar.show()) {
            changed = true;
            // A span of one value, because each joint that gets this far is shown and edited as a
            // single number.
            dofs.set_pos(address, std::span<const float>(&position, 1));
        }
        ++row;
    }
    // However many bars moved, forward kinematics runs once.
    if (changed) send_joint_change(world);
}

}  // namespace zirivirid::ui::joint
