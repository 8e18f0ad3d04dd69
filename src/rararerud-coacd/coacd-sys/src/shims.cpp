/*
 * Wraps CoACD calls in noexcept C functions, so a C++ exception reaches the caller as a message
 * instead of unwinding across the boundary. A null error pointer means success; any other goes
 * back to the free function here, which recognises the one static message used when copying fails.
 */
#include "coacd_sys/shims.hpp"

#include <cstdlib>
#include <cstring>
#include <exception>

namespace {

// The address doubles as a marker: the free function compares against it, because static storage
// must not reach std::free.
char* allocation_failure_message() {
    static char message[] = "failed to allocate CoACD error message";
    return message;
}

// Runs inside handlers of noexcept functions, where a second exception would terminate the
// process, so it uses malloc and reports failure by pointer.
char* copy_error_message(const char* text) noexcept {
    if (text == nullptr) text = "unknown C++ exception in CoACD";
    // Counts the terminator: "bad" copies 4 bytes.
    const std::size_t size = std::strlen(text) + 1;
    auto* copy = static_cast<char*>(std::malloc(size));
    if (copy == nullptr) return allocation_failure_message();
    std::memcpy(copy, text, size);
    return copy;
}

}  // namespace

extern "C" {

NativeRunResult CoACD_run_safe(const MeshRef* input, double threshold, std::int32_t max_convex_hull,
                               std::int32_t preprocess_mode, std::int32_t prep_resolution,
                               std::int32_t sample_resolution, std::int32_t mcts_nodes, std::int32_t mcts_iteration,
                               std::int32_t mcts_max_depth, bool pca, bool merge, bool decimate,
                               std::int32_t max_ch_vertex, bool extrude, double extrude_margin, std::int32_t apx_mode,
                               std::uint32_t seed, bool real_metric) noexcept {
    try {
        const NativeMeshArray array =
            CoACD_run(*input, threshold, max_convex_hull, preprocess_mode, prep_resolution, sample_resolution,
                      mcts_nodes, mcts_iteration, mcts_max_depth, pca, merge, decimate, max_ch_vertex, extrude,
                      extrude_margin, apx_mode, seed, real_metric);
        return {array, nullptr};
    } catch (const std::exception& error) {
        // The text belongs to the exception, which dies with this handler, hence the copy.
        return {{nullptr, 0}, copy_error_message(error.what())};
    } catch (...) {
        return {{nullptr, 0}, copy_error_message("unknown C++ exception in CoACD_run")};
    }
}

char* CoACD_setLogLevel_safe(const char* level) noexcept {
    try {
        CoACD_setLogLevel(level);
        return nullptr;
    } catch (const std::exception& error) {
        return copy_error_message(error.what());
    } catch (...) {
        return copy_error_message("unknown C++ exception in CoACD_setLogLevel");
    }
}

void CoACD_free_error_message(char* message) noexcept {
    if (message == nullptr || message == allocation_failure_message()) return;
    std::free(message);
}
}
