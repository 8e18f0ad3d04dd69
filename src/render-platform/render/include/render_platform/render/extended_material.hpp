#pragma once

// A material made of a base material and an extension record that adds to
// it; stored in its own `Assets<ExtendedMaterial<B, E>>`.

namespace render_platform::render {

template <class B, class E>
struct ExtendedMaterial {
    B base;
    E extension;
};

}  // namespace render_platform::render
