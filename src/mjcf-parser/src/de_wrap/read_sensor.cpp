/*
 * Instantiates `Reader::read_record` for `SensorSet` in this translation unit.
 */
#include "mjcf/de_wrap/record_reads.hpp"

namespace mjcf::de_wrap {

template SensorSet Reader::read_record<SensorSet>(pugi::xml_node element);

}  // namespace mjcf::de_wrap
