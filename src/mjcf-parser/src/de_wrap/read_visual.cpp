/*
 * Instantiates `Reader::read_record` for `Visual` in this translation unit.
 */
#include "mjcf/de_wrap/record_reads.hpp"

namespace mjcf::de_wrap {

template Visual Reader::read_record<Visual>(pugi::xml_node element);

}  // namespace mjcf::de_wrap
