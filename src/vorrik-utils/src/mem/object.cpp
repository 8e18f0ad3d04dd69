#include "vorrik_utils/mem/object.hpp"

namespace vorrik_utils::mem {

namespace {
thread_local ObjectPools MEM_POOL;
}  // namespace

ObjectPools& mem_pool() noexcept { return MEM_POOL; }

}  // namespace vorrik_utils::mem
