/*
 * Runs simulation steps or a pose update on the selected worlds by handing a kernel to the
 * fork-join runtime. Every entry point goes through on_worlds, which checks the model, takes the
 * borrows and opens the writer before the kernel starts. The two stepping calls add step_worlds in
 * between to reword a batch failure. The Python methods bound at the end convert their arguments
 * and call these same functions.
 */
#include "rararerud_py/model/stepping.hpp"

#include "rararerud_py/binding/args.hpp"
#include "rararerud_py/binding/errors.hpp"
#include "rararerud_py/parallel/fork_join.hpp"

#include <rararerud/interruptible.hpp>
#include <rararerud_per_world_kernels/step_kernels.hpp>

#include <fmt/format.h>

#include <atomic>
#include <limits>

namespace py = pybind11;

namespace rararerud_py::model {

namespace {

constexpr const char* step_doc = R"(step(self, data)
--

Advance the simulation by one step using the current model and data; the worlds of a batched SceneData run in parallel.
)";

constexpr const char* step_n_doc = R"(step_n(self, data, n)
--

Advance the simulation by n steps; saves the interpreter's per-call overhead when stepping many times.

Ctrl+C (a pending ``KeyboardInterrupt``) stops every world after its current whole step and is raised.

Raises:
    ValueError: n is above 4294967295.
)";

constexpr const char* forward_kinematic_doc = R"(forward_kinematic(self, data)
--

Only update the world poses of all links and bodies from the current joint positions.
)";

/// Runs `run` on the view of the selected worlds with the data held exclusively.
template <class Run>
void on_worlds(SceneModel& model, data::SceneData& data, Run&& run) {
    check_same_model(model, data);
    // The model is only read, so its borrow is shared, while the data is written. Locals are
    // destroyed in reverse order, so the writer goes before the borrows that cover it, also when
    // `run` throws.
    const auto model_borrow = model.object_borrow().shared();
    const auto object_borrow = data.object_borrow().exclusive();
    const data::Writer writer = data.write();
    run(writer.view);
}

/// Steps the selected worlds with `steps`; a failure's text leads with the
/// first failed world and how many of the selected worlds failed, its worlds
/// and error kept.
template <class Steps>
void step_worlds(SceneModel& model, data::SceneData& data, Steps&& steps) {
    on_worlds(model, data, [&](const auto& view) {
        try {
            steps(view);
        } catch (const parallel::BatchFailure& failure) {
            // A leaf that covers no world records its error without an index. front() below needs
            // at least one entry, so such a failure passes on unchanged.
            if (failure.worlds().empty()) throw;
            // If worlds 4, 7 and 9 are selected and 7 and 9 throw, the text starts "world 7 failed
            // to step (2 of 3 worlds failed)".
            throw parallel::BatchFailure(failure.first(),
                                         fmt::format("world {} failed to step ({} of {} worlds failed): {}",
                                                     failure.worlds().front(), failure.worlds().size(), view.len(),
                                                     failure.what()),
                                         failure.worlds());
        }
    });
}

}  // namespace

std::string last_step_doc(std::string_view doc) {
    constexpr std::string_view note =
        "The values describe the state the last step started from, one step behind dof_pos; forward_kinematic "
        "brings them to the current positions.";
    // Trailing newlines go first, so either return ends in exactly one newline.
    std::string text(doc);
    while (!text.empty() && text.back() == '\n') text.pop_back();
    const std::size_t raises = text.find("\n\nRaises:");
    const std::string placed = "\n\n" + std::string(note);
    if (raises == std::string::npos) return text + placed + "\n";
    // Inserting at the blank line before "Raises:" leaves that blank line after the note, so the
    // section stays a paragraph of its own.
    return text.insert(raises, placed) + "\n";
}

void step(SceneModel& model, data::SceneData& data) {
    step_worlds(model, data, [&](const auto& view) { parallel::parallel_for(kernels::StepKernel{model.model()}, view); });
}

void step_n(SceneModel& model, data::SceneData& data, std::uint64_t n) {
    // Must come before the narrowing cast, which would turn 4294967296 into 0 steps.
    if (n > std::numeric_limits<std::uint32_t>::max()) throw py::value_error("step count exceeds u32::MAX");
    const auto steps = static_cast<std::uint32_t>(n);
    // With no second step there is no later step boundary to stop at, so no stop flag is set up. A
    // count of 0 still passes the model check and the borrows.
    if (steps <= 1) {
        step_worlds(model, data,
                    [&](const auto& view) { parallel::parallel_for(kernels::StepNKernel{model.model(), steps}, view); });
        return;
    }
    // Ctrl+C stops every world after its current whole step.
    step_worlds(model, data, [&](const auto& view) {
        // The kernel holds just a pointer to the stop flag, so it is built and run inside the
        // callback that lends the flag.
        rararerud::interruptible::run(
            [&](const std::atomic<bool>& stop) {
                parallel::parallel_for(kernels::StepNKernel{model.model(), steps, &stop}, view);
            },
            check_signals);
    });
}

void forward_kinematic(SceneModel& model, data::SceneData& data) {
    // Skips step_worlds, whose message speaks of stepping; a BatchFailure from here keeps the
    // kernel's own text.
    on_worlds(model, data, [&](const auto& view) {
        parallel::parallel_for(kernels::ForwardKinematicKernel{model.model()}, view);
    });
}

void add_stepping(py::class_<SceneModel>& scene_model) {
    // The doc strings carry their own signature line and "--" marker, so pybind11's generated one
    // is switched off until `options` is destroyed.
    py::options options;
    options.disable_function_signatures();
    scene_model
        .def(
            "step", [](SceneModel& m, const py::object& d) { step(m, data::scene_data_arg(d, "data")); },
            py::arg("data").none(true), step_doc)
        .def(
            "step_n",
            [](SceneModel& m, const py::object& d, const py::object& n) {
                // Converted in its own statement, since argument evaluation order within one call
                // is unspecified: when both arguments are bad, the error is the one for `data`.
                data::SceneData& data = data::scene_data_arg(d, "data");
                step_n(m, data, unsigned_arg(n, "n"));
            },
            py::arg("data").none(true), py::arg("n").none(true), step_n_doc)
        .def(
            "forward_kinematic",
            [](SceneModel& m, const py::object& d) { forward_kinematic(m, data::scene_data_arg(d, "data")); },
            py::arg("data").none(true), forward_kinematic_doc);
}

}  // namespace rararerud_py::model
