#pragma once

#include "rararerud_core/anyset.hpp"

namespace rararerud_core::data {

/// Value kind of world-state components (`InstanceState`). Any copyable type
/// can be one; the kind has no operation of its own.
class AnyData : public anyset::ValueKind<AnyData> {};

}  // namespace rararerud_core::data
