/*
 * Instantiates `Reader::read_record` for tendon and equality records; `TendonAttrs` and `Equality`
 * are two distinct `NamedElement` types.
 */
#include "mjcf/de_wrap/record_reads.hpp"

namespace mjcf::de_wrap {

template Tendon Reader::read_record<Tendon>(pugi::xml_node element);
template TendonAttrs Reader::read_record<TendonAttrs>(pugi::xml_node element);
template EqualitySet Reader::read_record<EqualitySet>(pugi::xml_node element);
template Equality Reader::read_record<Equality>(pugi::xml_node element);

}  // namespace mjcf::de_wrap
