/*
 * Reduces a path to its prim part, so a PrimRef never keeps a property suffix.
 */
#include "tarquen_usd_scene/prim.hpp"

#include "usd_reader/path.hpp"

namespace tarquen_usd_scene {

PrimRef::PrimRef(std::string_view path) : path_(usd_reader::path::prim_part(path)) {}

}  // namespace tarquen_usd_scene
