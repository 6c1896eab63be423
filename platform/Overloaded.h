// One visitor for std::visit from several lambdas, one per alternative.
#pragma once

template <typename... F>
struct Overloaded : F... {
  using F::operator()...;
};
// Spelled out for compilers that do not deduce an aggregate's arguments.
template <typename... F>
Overloaded(F...) -> Overloaded<F...>;
