#pragma once

// One visitor made of several lambdas, for `std::visit` over the cases of an
// error or record variant:
//     std::visit(Overloaded{[](const A& a) { ... }, [](const B& b) { ... }}, value);

namespace vorrik_utils {

template <class... F>
struct Overloaded : F... {
    using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

}  // namespace vorrik_utils
