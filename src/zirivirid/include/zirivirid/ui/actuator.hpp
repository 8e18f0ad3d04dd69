#pragma once

// The Actuator panel: every world's actuator controls, settable at any time.

#include <render_toolkit/ui/actuator.hpp>
#include <rararerud_core/model/model.hpp>
#include <tarquen_editor/view/view.hpp>

#include <string_view>

namespace zirivirid::ui::actuator {

/// One world's source for the actuator list within one draw. Its
/// destruction writes the entries the user changed into the world's
/// controls, and no other control. The entries live in `controls`, which
/// the provider empties first: the panel hands in one list kept from frame
/// to frame, so a model with more than 20 actuators allocates only once.
class ActuatorUiProvider {
public:
    ActuatorUiProvider(const rararerud_core::model::Model& model, render_toolkit::ui::actuator::WorldParts& world,
                       render_toolkit::ui::actuator::ControlEntries& controls)
        : model_(&model), world_(&world), controls_(&controls) {
        controls.clear();
    }
    ~ActuatorUiProvider();
    ActuatorUiProvider(const ActuatorUiProvider&) = delete;
    ActuatorUiProvider& operator=(const ActuatorUiProvider&) = delete;

    const render_toolkit::ui::actuator::ModelParts& model() { return model_->components(); }
    render_toolkit::ui::actuator::WorldParts& world() { return *world_; }
    render_toolkit::ui::actuator::ControlEntries& controls() { return *controls_; }

private:
    const rararerud_core::model::Model* model_;
    render_toolkit::ui::actuator::WorldParts* world_;
    render_toolkit::ui::actuator::ControlEntries* controls_;
};

class Actuator final : public tarquen_editor::view::View {
public:
    static constexpr std::string_view kIdentity = "vorrik::actuator";
    static constexpr std::string_view kTitle = "Actuator";

    /// The add-panel entry "Actuator" (one instance).
    void on_register(render_platform::app::App& app) const override;
    /// One actuator list per world, one after another.
    void draw(tarquen_editor::view::ViewContext& context) const override;
};

}  // namespace zirivirid::ui::actuator
