/*
 * Instantiates `Reader::read_record` for the sensor records, while `SensorSet` has its
 * instantiation in a translation unit of its own. A new sensor record type read through this
 * template can get its line here, but only once in the program, since a second explicit definition
 * breaks the one-definition rule.
 */
#include "mjcf/de_wrap/record_reads.hpp"

namespace mjcf::de_wrap {

template SensorSite Reader::read_record<SensorSite>(pugi::xml_node element);
template SensorJoint Reader::read_record<SensorJoint>(pugi::xml_node element);
template SensorTendon Reader::read_record<SensorTendon>(pugi::xml_node element);
template SensorActuator Reader::read_record<SensorActuator>(pugi::xml_node element);
template SensorBody Reader::read_record<SensorBody>(pugi::xml_node element);
template SensorFrame Reader::read_record<SensorFrame>(pugi::xml_node element);
template SensorGeom Reader::read_record<SensorGeom>(pugi::xml_node element);
template SensorContact Reader::read_record<SensorContact>(pugi::xml_node element);
template SensorLidar Reader::read_record<SensorLidar>(pugi::xml_node element);

}  // namespace mjcf::de_wrap
