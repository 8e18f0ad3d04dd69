/*
 * Instantiates `Reader::read_record` for the actuator section and its kinds, so their code is
 * generated in this translation unit. A program may hold only one such definition per type.
 */
#include "mjcf/de_wrap/record_reads.hpp"

namespace mjcf::de_wrap {

template Actuator Reader::read_record<Actuator>(pugi::xml_node element);
// From here to `Adhesion` the names are `NamedElement` aliases with different kind strings, hence
// distinct types.
template General Reader::read_record<General>(pugi::xml_node element);
template Motor Reader::read_record<Motor>(pugi::xml_node element);
template Position Reader::read_record<Position>(pugi::xml_node element);
template Velocity Reader::read_record<Velocity>(pugi::xml_node element);
template Adhesion Reader::read_record<Adhesion>(pugi::xml_node element);
template Muscle Reader::read_record<Muscle>(pugi::xml_node element);
template Cylinder Reader::read_record<Cylinder>(pugi::xml_node element);
template Damper Reader::read_record<Damper>(pugi::xml_node element);
template IntVelocity Reader::read_record<IntVelocity>(pugi::xml_node element);

}  // namespace mjcf::de_wrap
