#pragma once

#include "phys_geom/convex_hull/build_convex_mesh.hpp"
#include "phys_geom/convex_hull/convex_hull.hpp"
#include "phys_geom/convex_hull/hull_points.hpp"
