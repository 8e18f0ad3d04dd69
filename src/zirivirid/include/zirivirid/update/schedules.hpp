#pragma once

// The application's two schedules, right after the framework's `Update`:
// the simulation advances and the visuals take the new poses in the first;
// systems that must see this frame's poses go into the second.

namespace zirivirid::update {

struct MultibodyUpdate {};
struct PostMultibodyUpdate {};

}  // namespace zirivirid::update
