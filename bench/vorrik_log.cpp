// Cost of a logging call that the filter refuses, and of an accepted one that
// no sink wants (neither should build a record or allocate).

#include "allocation_counter.hpp"

#include <vorrik_log/facade/reload.hpp>
#include <vorrik_log/filter.hpp>
#include <vorrik_log/log.hpp>
#include <vorrik_log/sink/router.hpp>

#include <benchmark/benchmark.h>

namespace {

// The process stack without the console: filter at info, then the router.
const vorrik_log::sink::SinkRouter& install() {
    static const auto* router = [] {
        auto* r = new vorrik_log::sink::SinkRouter();
        auto layer = std::make_shared<vorrik_log::facade::ReloadLayer>(
            vorrik_log::filter::build_filter({}, vorrik_log::Level::info));
        vorrik_log::facade::global_default().set(std::make_shared<vorrik_log::facade::Stack>(
            vorrik_log::facade::Stack().with(layer).with(std::make_shared<vorrik_log::sink::SinkRouter>(*r))));
        return r;
    }();
    return *router;
}

void refused_by_filter(benchmark::State& state) {
    install();
    const auto once = [] { vorrik_log::trace("rararerud::step", "contact {} depth {}", 3, 0.25f); };
    once();
    for (auto _ : state) once();
    bench::report_allocations(state, once);
}
BENCHMARK(refused_by_filter);

void accepted_without_sinks(benchmark::State& state) {
    install();
    const auto once = [] { vorrik_log::info("rararerud::step", "contact {} depth {}", 3, 0.25f); };
    once();
    for (auto _ : state) once();
    bench::report_allocations(state, once);
}
BENCHMARK(accepted_without_sinks);

}  // namespace

BENCHMARK_MAIN();
