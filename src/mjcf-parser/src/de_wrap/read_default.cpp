/*
 * Instantiates `Reader::read_record` for `DefaultClass` in this translation unit.
 */
#include "mjcf/de_wrap/record_reads.hpp"

namespace mjcf::de_wrap {

template DefaultClass Reader::read_record<DefaultClass>(pugi::xml_node element);

}  // namespace mjcf::de_wrap
