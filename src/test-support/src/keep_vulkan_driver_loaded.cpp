// In AddressSanitizer builds the software Vulkan driver stays loaded for the
// whole test process. The Vulkan loader unloads it with the last instance,
// before LeakSanitizer runs at exit; the driver's globals are then gone, and
// what they still held reads as leaked from an unknown module. Held loaded,
// the driver's own memory stays reachable and a leak of ours still shows.

#include <dlfcn.h>

namespace {

#if defined(__SANITIZE_ADDRESS__)
[[maybe_unused]] void* const kept_driver = dlopen("libvulkan_lvp.so", RTLD_LAZY | RTLD_LOCAL | RTLD_NODELETE);
#endif

}  // namespace
