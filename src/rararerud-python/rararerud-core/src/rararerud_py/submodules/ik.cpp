/*
 * Binds kinematic chains and two inverse kinematics solvers to Python. An `IkChain` pairs a
 * resolved `LinkChain` with the Python model it came from, and its indices mean something only for
 * data made from that model, so the methods that take data check this first. The chain getters go
 * through `per_world`, which writes one result row for each world of the data. Both solvers go
 * through `generic_solve`, which checks every target, then solves the worlds in a parallel loop
 * and returns iterations, residual and positions in one array.
 */
#include "rararerud_py/submodules/ik.hpp"

#include "rararerud_py/binding/batched.hpp"
#include "rararerud_py/binding/float_values.hpp"
#include "rararerud_py/binding/per_world_rows.hpp"
#include "rararerud_py/binding/same_model.hpp"
#include "rararerud_py/binding/scene_data.hpp"
#include "rararerud_py/binding/scene_model.hpp"

#include <rararerud_core/data/kinematics.hpp>
#include <rararerud_core/pipeline/inertia_force.hpp>
#include <rararerud_ik/damped_least_squares.hpp>
#include <rararerud_ik/gauss_newton.hpp>
#include <rararerud_osc/utils.hpp>
#include <vorrik_utils/check.hpp>

#include <fmt/format.h>
#include <pybind11/stl.h>

#include <array>
#include <cmath>

namespace py = pybind11;

namespace rararerud_py::ik {

namespace {

using rararerud_core::data::InstanceState;
using rararerud_hl::model::chain::LinkChainRef;
using rararerud_hl::model::viewer::SceneTreeViewer;
using rararerud_ik::utils::SolverTarget;

// The reference points into the Python object held by `chain.model`, so it must not be used after
// the chain has let go of that object.
model::SceneModel& model_of(const PyIkChain& chain) { return model::scene_model_arg(chain.model, "model"); }

/// The chain's model, which `data` must have been made from.
model::SceneModel& checked_model(const PyIkChain& chain, const data::SceneData& data) {
    model::SceneModel& scene_model = model_of(chain);
    // Chain indices are plain numbers resolved against one model. With data of another model they
    // could select unrelated joints without any error.
    model::check_same_model(scene_model, data);
    return scene_model;
}

// Runs `write` once for each world and gathers the rows into one array. `item` is the shape of one
// world's result, while `row` is flat: an item of {6, 4} gives `write` 24 floats to fill in
// row-major order. The viewer and chain reference are built once and shared by the worlds, so
// `write` must not change them.
template <class Write>
py::array_t<float> per_world(PyIkChain& chain, const py::object& data_obj, std::vector<std::size_t> item,
                             const Write& write) {
    data::SceneData& data = data::scene_data_arg(data_obj, "data");
    model::SceneModel& scene_model = checked_model(chain, data);
    // Declared before `viewer` and `ref`, so it is released after them. The model stays borrowed
    // for as long as anything reads through the viewer.
    const auto model_borrow = scene_model.object_borrow().shared();
    const SceneTreeViewer viewer(scene_model.model());
    const LinkChainRef ref(chain.chain, viewer);
    return arrays::build_ndarray(data, item, [&](const InstanceState& world, std::span<float> row) {
        write(viewer, ref, world, row);
    });
}

/// The entries of a per-world vector at the chain's `indices`.
template <class Values>
py::array_t<float> gathered(PyIkChain& chain, const py::object& data, const std::vector<std::uint64_t>& indices,
                            const Values& values) {
    // The item is one extent, so a row has exactly as many entries as `indices`. With indices {2,
    // 5} the row becomes {all[2], all[5]}, in chain order and not in the model's order.
    return per_world(chain, data, {indices.size()},
                     [&](const SceneTreeViewer&, const LinkChainRef&, const InstanceState& world, std::span<float> row) {
                         // `values` should return a reference into `world`. Returning by value
                         // would still compile, but would copy the full vector for each world.
                         const std::vector<float>& all = values(world);
                         for (std::size_t i = 0; i < row.size(); ++i) row[i] = vorrik_utils::check::at(all, indices[i]);
                     });
}

// Writes x, y, z, i, j, k, w. `target_of` and `offset_arg` read the same order, so a pose returned
// to Python can be passed back as a target unchanged.
void write_pose(const rararerud_hl::model::link::Pose& pose, std::span<float> row) {
    // Eigen stores quaternion coefficients as x, y, z, w, although its four-scalar constructor
    // takes w first.
    const auto& q = pose.rotation.coeffs();
    const std::array<float, 7> values{pose.translation.x(), pose.translation.y(), pose.translation.z(), q[0], q[1], q[2], q[3]};
    std::copy(values.begin(), values.end(), row.begin());
}

// Row-major 6 × n from a column-by-column Jacobian.
void write_jacobian(const std::vector<float>& columns, std::span<float> row) {
    // One column holds six values, so the division gives the number of columns. The row was sized
    // from the chain's velocity DoF count, and the Jacobian must have that many columns to fit.
    const std::size_t n = columns.size() / 6;
    for (std::size_t r = 0; r < 6; ++r) {
        // Column c, row r sits at 6 * c + r in the source. With n = 2, columns[7] is column 1, row
        // 1, and lands at row[1 * 2 + 1], which is row[3].
        for (std::size_t c = 0; c < n; ++c) row[r * n + c] = columns[6 * c + r];
    }
}

// Passes on a reference instead of a copy, which lets the lambda in `get_bias_force` return
// `bias_force` by reference without leaving it dangling.
const rararerud_core::pipeline::inertia_force::InertiaMatrixBiasForce& inertia_of(const InstanceState& world) {
    return rararerud_osc::utils::world_inertia(world);
}

/// A pose row x, y, z, i, j, k, w as a target; `ValueError` naming a
/// quaternion or position that would run the solver on NaN.
SolverTarget target_of(std::span<const float> row) {
    try {
        // The quaternion constructor takes w first, hence row[6] before row[3]. The row 0, 0, 0.5,
        // 0, 0, 0, 1 becomes the position (0, 0, 0.5) with the identity rotation.
        return SolverTarget::make(Eigen::Vector3f(row[0], row[1], row[2]),
                                  Eigen::Quaternionf(row[6], row[3], row[4], row[5]));
    } catch (const rararerud_ik::utils::TargetError& bad) {
        throw py::value_error(bad.what());
    }
}

// Shared body of both `solve` methods: `solve` is the algorithm and `settings` the solver object
// handed through to it. The algorithms must therefore accept the same arguments and return
// `iterations`, `residual` and `positions`.
template <class Solver, class Solve>
py::array_t<float> generic_solve(const Solver& settings, const Solve& solve, const py::object& chain_obj,
                                 const py::object& data_obj, const py::object& target_pose) {
    PyIkChain& chain = ik_chain_arg(chain_obj, "ik_model");
    data::SceneData& data = data::scene_data_arg(data_obj, "data");
    model::SceneModel& scene_model = checked_model(chain, data);
    // Held until the result array is built, since the viewer used by the kernel reads the model.
    const auto model_borrow = scene_model.object_borrow().shared();
    const std::array<std::size_t, 1> pose_item{7};
    // Needs rows of seven floats and is given the batch size to match them against. `targets` has
    // to outlive the solve, because the span below and the part passed to the loop come from it.
    const binding::PerWorldRows targets = binding::rows_arg(target_pose, "target_pose", data.batch_size(), pose_item);
    // Every target is checked before any world is solved.
    const std::span<const float> poses = targets.values();
    // The built target is dropped here, as only the exception matters; the kernel builds it again
    // from its own row. With two poses, 14 floats, r takes the values 0 and 7.
    for (std::size_t r = 0; r + 7 <= poses.size(); r += 7) target_of(poses.subspan(r, 7));
    const SceneTreeViewer viewer(scene_model.model());
    const std::size_t n = chain.chain.dof_pos_indices.size();
    // Two leading slots for the iteration count and residual, then one for each position DoF. A
    // chain with 7 positions gives rows of 9 floats.
    const std::array<std::size_t, 1> item{n + 2};
    // Called for different worlds by the parallel loop, so it may write only to its own `row`. The
    // viewer, chain and settings it captures are shared and must stay read-only.
    const auto kernel = [&](const InstanceState& world, std::span<float> row, std::span<const float> pose) {
        auto& pools = vorrik_utils::mem::mem_pool();
        const auto& dofs = world.components.get<rararerud_core::data::kinematics::DofKinematics>();
        auto initial = pools.take_sized<float>(n);
        // The solver starts from the world's current joint positions, so the same target can give
        // another solution or iteration count when the data is in another state. Only the chain's
        // joints are copied, in chain order.
        for (std::size_t i = 0; i < n; ++i) (*initial)[i] = vorrik_utils::check::at(dofs.pos, chain.chain.dof_pos_indices[i]);
        const auto& globals = world.components.get<rararerud_core::data::kinematics::GlobalTransforms>().transforms;
        // Taken from the global transforms stored in the world's data, which this code reads as
        // they are and does not recompute from the joint positions.
        const auto frame = rararerud_ik::utils::chain_frame(viewer, chain.chain, globals);
        const auto result = solve(viewer, chain.chain, *initial, frame, target_of(pose), settings, pools);
        // The count shares a float array with the positions, so it is converted. A float holds
        // whole numbers exactly up to 16,777,216.
        row[0] = static_cast<float>(result.iterations);
        row[1] = result.residual;
        // Positions start at entry 2, after the two status values. The row has room for exactly n
        // of them, so the solver must return one for each entry of `dof_pos_indices`.
        std::copy(result.positions->begin(), result.positions->end(), row.begin() + 2);
    };
    const arrays::NdArrayAllocator allocator(arrays::batch_of(data), item);
    // The borrow and the reader are named locals so that both last through the `alloc` call below,
    // while the kernels read worlds through `reader.view`.
    const auto object_borrow = data.object_borrow().shared();
    const data::Reader reader = data.read();
    return allocator.alloc([&](std::span<float> flat, std::size_t chunk) {
        // Worlds, output slices and target rows are walked together, so the three must follow the
        // same world order.
        parallel::parallel_for(kernel, reader.view, parallel::chunked_slice_mut(flat, chunk), targets.part());
    });
}

void check_step_and_tolerance(float step_size, float tolerance) {
    // Written as a negated range test so that NaN is rejected too: every comparison with NaN is
    // false, whereas `step_size <= 0` would let it through. A step of exactly 1 is allowed and 0
    // is not.
    if (!(step_size > 0.0f && step_size <= 1.0f)) throw py::value_error("step_size must be in (0, 1]");
    if (!(tolerance > 0.0f)) throw py::value_error("tolerance must be positive");
}

// Parses an optional pose x, y, z, i, j, k, w. None yields an empty optional, which is different
// from an identity pose and is left for the chain builder to interpret.
std::optional<rararerud_hl::model::link::Pose> offset_arg(const py::object& offset) {
    if (offset.is_none()) return std::nullopt;
    const py::sequence items = offset.cast<py::sequence>();
    if (items.size() != 7) {
        throw py::value_error(fmt::format("expected a sequence of length {} (got {})", 7, items.size()));
    }
    std::array<float, 7> v{};
    for (std::size_t i = 0; i < 7; ++i) v[i] = items[i].cast<float>();
    const Eigen::Quaternionf q(v[6], v[3], v[4], v[5]);
    const float norm = q.norm();
    // A NaN or infinite component makes the norm non-finite, and a zero quaternion has no
    // direction to normalize. Other lengths are accepted: (0, 0, 0, 2) has norm 2 and is stored as
    // (0, 0, 0, 1).
    if (!std::isfinite(norm) || norm == 0.0f) {
        throw py::value_error(fmt::format("end_effector_offset quaternion must have a finite non-zero length, got "
                                          "[{}, {}, {}, {}]", v[3], v[4], v[5], v[6]));
    }
    // `Pose` takes the rotation first, the reverse of the order used in the Python sequence.
    return rararerud_hl::model::link::Pose{q.normalized(), Eigen::Vector3f(v[0], v[1], v[2])};
}

}  // namespace

// The result refers to the C++ object inside `chain`, so the caller must keep that Python object
// alive while using it. `name` serves only the error message.
PyIkChain& ik_chain_arg(py::handle chain, const char* name) {
    // Tested before the cast so that a wrong type gives a TypeError naming the argument, in place
    // of pybind11's general cast error.
    if (!py::isinstance<PyIkChain>(chain)) throw py::type_error(fmt::format("{} must be an instance of IkChain", name));
    return chain.cast<PyIkChain&>();
}

void register_ik(py::module_& ik) {
    // Each docstring begins with its own text signature.
    py::options options;
    options.disable_function_signatures();
    py::class_<PyIkChain>(ik, "IkChain",
                          "IkChain(model, end_link, start_link=None, end_effector_offset=None)\n--\n\n"
                          "Represents a kinematic chain for inverse kinematics (IK) solving.\n\n"
                          "end_effector_offset: None or a pose (x, y, z, i, j, k, w) in the end link's local "
                          "space. A missing start_link means the root link. Only hinge and slider joints are "
                          "supported; other joints raise RuntimeError.")
        .def(py::init([](const py::object& model, const std::string& end_link, const std::optional<std::string>& start_link,
                         const py::object& end_effector_offset) {
                 model::SceneModel& scene_model = model::scene_model_arg(model, "model");
                 // Parsed ahead of the borrow, so a malformed offset raises before the model is
                 // borrowed.
                 auto offset = offset_arg(end_effector_offset);
                 const auto model_borrow = scene_model.object_borrow().shared();
                 // Storing the Python `model` beside the chain keeps it alive for as long as the
                 // `IkChain` exists, even if the caller drops its own reference.
                 return PyIkChain{
                     rararerud_hl::model::chain::LinkChainBuilder{end_link, start_link, offset, scene_model.model()}.build(),
                     model};
             }),
             py::arg("model"), py::arg("end_link"), py::arg("start_link") = py::none(),
             py::arg("end_effector_offset") = py::none(),
             "__init__(self, model, end_link, start_link=None, end_effector_offset=None)\n--\n\n"
             "Build the chain from start_link (the root link by default) to end_link.")
        .def_property_readonly("num_links", [](const PyIkChain& c) { return c.chain.links.size(); },
                               "Get the number of links in the IK chain.")
        .def_property_readonly("num_dof_pos", [](const PyIkChain& c) { return c.chain.dof_pos_indices.size(); },
                               "Get the number of DoF positions in the IK chain.")
        .def_property_readonly("num_dof_vel", [](const PyIkChain& c) { return c.chain.dof_vel_indices.size(); },
                               "Get the number of DoF velocities in the IK chain.")
        .def(
            "get_link",
            [](const PyIkChain& c, std::size_t index) -> py::object {
                // `index` is unsigned, so pybind11 turns down a negative Python integer during
                // argument conversion, and counting from the end is not supported.
                if (index >= c.chain.links.size()) {
                    throw py::index_error(
                        fmt::format("Index {} out of bounds for chain with {} links", index, c.chain.links.size()));
                }
                // Translates a position in the chain to the model's link index and asks the Python
                // model for it. If the chain's links are {0, 3, 4}, index 1 returns the model's
                // link 3.
                return c.model.attr("get_link")(c.chain.links[index]);
            },
            py::arg("index"), "get_link(self, index)\n--\n\nGet the link at the specified index in the IK chain.")
        .def(
            "get_dof_pos",
            [](PyIkChain& c, const py::object& data) {
                // Positions and velocities have separate index lists, so `dof_pos_indices` must go
                // with `pos` and `dof_vel_indices` with `vel`. The explicit return type keeps the
                // lambda from copying the vector.
                return gathered(c, data, c.chain.dof_pos_indices, [](const InstanceState& world) -> const std::vector<float>& {
                    return world.components.get<rararerud_core::data::kinematics::DofKinematics>().pos;
                });
            },
            py::arg("data"), "get_dof_pos(self, data)\n--\n\nGet the DoF positions of the IK chain from the simulation data.")
        .def(
            "get_dof_vel",
            [](PyIkChain& c, const py::object& data) {
                return gathered(c, data, c.chain.dof_vel_indices, [](const InstanceState& world) -> const std::vector<float>& {
                    return world.components.get<rararerud_core::data::kinematics::DofKinematics>().vel;
                });
            },
            py::arg("data"), "get_dof_vel(self, data)\n--\n\nGet the DoF velocities of the IK chain from the simulation data.")
        .def(
            "get_end_effector_pose",
            [](PyIkChain& c, const py::object& data) {
                return per_world(c, data, {7}, [](const SceneTreeViewer&, const LinkChainRef& ref, const InstanceState& world, std::span<float> row) {
                    write_pose(ref.get_end_effector_pose(world), row);
                });
            },
            py::arg("data"), "get_end_effector_pose(self, data)\n--\n\nGet the end effector pose in world coordinates.")
        .def(
            "get_end_effector_vel",
            [](PyIkChain& c, const py::object& data) {
                return per_world(c, data, {6}, [](const SceneTreeViewer&, const LinkChainRef& ref, const InstanceState& world, std::span<float> row) {
                    // Python callers see this order: `w` in entries 0 to 2 and `v` in entries 3 to
                    // 5.
                    const auto [w, v] = ref.get_end_effector_vel(world);
                    std::copy_n(w.data(), 3, row.begin());
                    std::copy_n(v.data(), 3, row.begin() + 3);
                });
            },
            py::arg("data"), "get_end_effector_vel(self, data)\n--\n\nGet the end effector velocity in world coordinates.")
        .def(
            "get_end_effector_jac",
            [](PyIkChain& c, const py::object& data) {
                // Columns are counted by velocity DoFs, not position DoFs, and `write_jacobian`
                // relies on that width.
                return per_world(c, data, {6, c.chain.dof_vel_indices.size()},
                                 [](const SceneTreeViewer&, const LinkChainRef& ref, const InstanceState& world, std::span<float> row) {
                                     write_jacobian(ref.get_end_effector_jac(world), row);
                                 });
            },
            py::arg("data"), "get_end_effector_jac(self, data)\n--\n\nGet the Jacobian matrix of the end effector.")
        .def(
            "get_end_point_jac",
            [](PyIkChain& c, const py::object& data, const py::object& end_point) {
                const binding::FloatValues values(end_point);
                const auto p = values.values();
                if (p.size() != 3) throw py::value_error("end_point must be a 3-element array");
                // Copied into a plain Eigen vector before the worlds are visited, so the lambda
                // captures three floats and reads no Python object.
                const Eigen::Vector3f point(p[0], p[1], p[2]);
                return per_world(c, data, {6, c.chain.dof_vel_indices.size()},
                                 [&](const SceneTreeViewer&, const LinkChainRef& ref, const InstanceState& world, std::span<float> row) {
                                     write_jacobian(ref.get_end_point_jac(world, point), row);
                                 });
            },
            py::arg("data"), py::arg("end_point"),
            "get_end_point_jac(self, data, end_point)\n--\n\nGet the Jacobian matrix of a specific point fixed to the end link.")
        .def(
            "get_inertia_matrix",
            [](PyIkChain& c, const py::object& data) {
                const std::size_t n = c.chain.dof_vel_indices.size();
                return per_world(c, data, {n, n}, [&](const SceneTreeViewer& viewer, const LinkChainRef&, const InstanceState& world, std::span<float> row) {
                    // Local to the lambda, so one world's matrix is never shared with another.
                    Eigen::MatrixXf mass;
                    rararerud_osc::utils::chain_mass_matrix(viewer.scene(), c.chain, inertia_of(world).mass_matrix, mass);
                    // `MatrixXf` is column-major, while the output array is row-major. Assigning
                    // through the map converts the order, and the matrix must be n by n to fit the
                    // row.
                    Eigen::Map<Eigen::Matrix<float, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>>(row.data(), mass.rows(), mass.cols()) = mass;
                });
            },
            py::arg("data"), "get_inertia_matrix(self, data)\n--\n\nGet the joint space inertia matrix of the chain.")
        .def(
            "get_bias_force",
            [](PyIkChain& c, const py::object& data) {
                // Bias force has its entries by velocity DoF, hence the velocity indices.
                return gathered(c, data, c.chain.dof_vel_indices, [](const InstanceState& world) -> const std::vector<float>& {
                    return inertia_of(world).bias_force;
                });
            },
            py::arg("data"), "get_bias_force(self, data)\n--\n\nGet the joint space bias force of the chain.")
        .def("__repr__", [](const PyIkChain& c) {
            return fmt::format("IkChain(num_links={}, num_dof_pos={})", c.chain.links.size(), c.chain.dof_pos_indices.size());
        });

    using rararerud_ik::gauss_newton::GaussNewtonIkSolver;
    py::class_<GaussNewtonIkSolver>(ik, "GaussNewtonSolver",
                                    "GaussNewtonSolver(max_iter=100, step_size=0.5, tolerance=1e-3)\n--\n\n"
                                    "Use gauss newton iterative method to solve inverse kinematics problem.")
        .def(py::init([](std::size_t max_iter, float step_size, float tolerance) {
                 // Checked before the solver exists, so one made from Python always has its step
                 // and tolerance in range, and `solve` does not test them again.
                 check_step_and_tolerance(step_size, tolerance);
                 return GaussNewtonIkSolver{max_iter, step_size, tolerance};
             }),
             py::arg("max_iter") = 100, py::arg("step_size") = 0.5f, py::arg("tolerance") = 1e-3f,
             "__init__(self, max_iter=100, step_size=0.5, tolerance=1e-3)\n--\n\nMake a solver with these settings.")
        .def(
            "solve",
            [](const GaussNewtonIkSolver& s, const py::object& chain, const py::object& data, const py::object& target) {
                return generic_solve(s, rararerud_ik::gauss_newton::gauss_newton_ik, chain, data, target);
            },
            py::arg("ik_model"), py::arg("data"), py::arg("target_pose"),
            "solve(self, ik_model, data, target_pose)\n--\n\nSolve the IK problem for the given chain and target pose.\n\n"
            "Returns (*data.shape, num_dof_pos + 2): the iteration count, the final residual, then the solved DoF "
            "positions.")
        .def("__repr__", [](const GaussNewtonIkSolver& s) {
            return fmt::format("GaussNewtonSolver(max_iter={}, step_size={}, tolerance={})", s.max_iter, s.step_size, s.tolerance);
        });

    using rararerud_ik::damped_least_squares::DlsIkSolver;
    py::class_<DlsIkSolver>(ik, "DlsSolver",
                            "DlsSolver(max_iter=100, step_size=0.5, tolerance=1e-3, damping=1e-3, adaptive_damping=True)"
                            "\n--\n\n"
                            "Use Damped Least Squares (DLS) method to solve inverse kinematics problem.\n\n"
                            "step_size applies when adaptive_damping is False; adaptive_damping adapts the damping "
                            "with Levenberg-Marquardt trust-region logic.\n"
                            "Small values (1e-6 to 1e-4): Near Gauss-Newton behavior\n"
                            "Medium values (1e-4 to 1e-2): Good balance for most applications\n"
                            "Large values (1e-2 to 1.0): More stable but slower convergence")
        .def(py::init([](std::size_t max_iter, float step_size, float tolerance, float damping, bool adaptive_damping) {
                 check_step_and_tolerance(step_size, tolerance);
                 if (!(damping > 0.0f)) throw py::value_error("damping must be positive");
                 // `tolerance` comes before `step_size` here, the opposite of
                 // `GaussNewtonIkSolver`. Both are floats, so swapping them would compile without
                 // complaint. The two 1.0f values are fixed and cannot be set from Python.
                 return DlsIkSolver{max_iter, tolerance, step_size, damping, 1.0f, 1.0f, adaptive_damping};
             }),
             py::arg("max_iter") = 100, py::arg("step_size") = 0.5f, py::arg("tolerance") = 1e-3f,
             py::arg("damping") = 1e-3f, py::arg("adaptive_damping") = true,
             "__init__(self, max_iter=100, step_size=0.5, tolerance=1e-3, damping=1e-3, adaptive_damping=True)\n--\n\n"
             "Make a solver with these settings.")
        .def(
            "solve",
            [](const DlsIkSolver& s, const py::object& chain, const py::object& data, const py::object& target) {
                // Uses the same checks and row layout as the Gauss-Newton solver, so callers can
                // exchange the two solvers without changing how they read the result.
                return generic_solve(s, rararerud_ik::damped_least_squares::damped_least_squares_ik, chain, data, target);
            },
            py::arg("ik_model"), py::arg("data"), py::arg("target_pose"),
            "solve(self, ik_model, data, target_pose)\n--\n\nSolve the IK problem for the given chain and target pose.\n\n"
            "Returns (*data.shape, num_dof_pos + 2): the iteration count, the final residual, then the solved DoF "
            "positions.")
        .def("__repr__", [](const DlsIkSolver& s) {
            // The flag is spelled out because fmt prints a bool as `true`, which is not Python's
            // spelling.
            return fmt::format("DlsSolver(max_iter={}, step_size={}, tolerance={}, damping={}, adaptive_damping={})",
                               s.max_iter, s.step_size, s.tolerance, s.damping, s.adaptive_damping ? "True" : "False");
        });
}

}  // namespace rararerud_py::ik
