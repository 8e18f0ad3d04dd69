#pragma once

#include <rararerud_hl/model/chain.hpp>

#include <pybind11/pybind11.h>

namespace rararerud_py::ik {

/// `IkChain`: a resolved chain and the `SceneModel` it was built on.
struct PyIkChain {
    rararerud_hl::model::chain::LinkChain chain;
    pybind11::object model;
};

/// `chain` as an `IkChain`, or `TypeError` "{name} must be an instance of IkChain".
PyIkChain& ik_chain_arg(pybind11::handle chain, const char* name);

/// Fills `ik` with `IkChain`, `GaussNewtonSolver` and `DlsSolver`.
void register_ik(pybind11::module_& ik);

}  // namespace rararerud_py::ik
