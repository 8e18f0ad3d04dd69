/*
 * Instantiates `Reader::read_record` for geoms, joints, sites, cameras and lights, apart from the
 * bodies, so the two can compile separately.
 */
#include "mjcf/de_wrap/record_reads.hpp"

namespace mjcf::de_wrap {

template Geom Reader::read_record<Geom>(pugi::xml_node element);
template Joint Reader::read_record<Joint>(pugi::xml_node element);
template Site Reader::read_record<Site>(pugi::xml_node element);
template Camera Reader::read_record<Camera>(pugi::xml_node element);
template Light Reader::read_record<Light>(pugi::xml_node element);

}  // namespace mjcf::de_wrap
