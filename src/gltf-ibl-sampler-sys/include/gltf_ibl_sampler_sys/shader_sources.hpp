#pragma once

// The two GLSL sources of the sampler, compiled at run time: a vertex
// source drawing one viewport-covering triangle, and the filter source with
// the fragment entry points panoramaToCubeMap and filterCubeMap.

namespace IBLLib {

extern const char* const fullscreenVertexSource;
extern const char* const filterSource;

}  // namespace IBLLib
