/*
 * Instantiates `Reader::read_record` for the asset section, meshes and materials in this
 * translation unit.
 */
#include "mjcf/de_wrap/record_reads.hpp"

namespace mjcf::de_wrap {

template Asset Reader::read_record<Asset>(pugi::xml_node element);
template Mesh Reader::read_record<Mesh>(pugi::xml_node element);
template Material Reader::read_record<Material>(pugi::xml_node element);

}  // namespace mjcf::de_wrap
