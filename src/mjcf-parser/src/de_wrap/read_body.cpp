/*
 * Instantiates `Reader::read_record` for `WorldBody` and `Body` here.
 */
#include "mjcf/de_wrap/record_reads.hpp"

namespace mjcf::de_wrap {

template WorldBody Reader::read_record<WorldBody>(pugi::xml_node element);
template Body Reader::read_record<Body>(pugi::xml_node element);

}  // namespace mjcf::de_wrap
