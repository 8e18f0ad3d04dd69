// Cost of the log panel's sink per record: a copy of the record and a push
// into the application's queue, with many threads logging at once and
// nobody draining (the panel closed), so every push displaces the oldest.

#include <tarquen_editor/log/log_record_queue.hpp>
#include <tarquen_editor/log/queue_sink.hpp>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using tarquen_editor::log::LogRecordQueue;
using tarquen_editor::log::QueueSink;
using vorrik_log::sink::LogRecord;

QueueSink& shared_sink() {
    static QueueSink sink(tarquen_editor::log::make_log_record_queue(100));
    return sink;
}

void queue_sink_on_record(benchmark::State& state) {
    QueueSink& sink = shared_sink();
    LogRecord record = LogRecord::synthetic(vorrik_log::facade::Level::info, "rararerud::step", "contact 3 depth 0.25");
    record.fields = "body = 7 world = 2";
    for (auto _ : state) sink.on_record(record);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(queue_sink_on_record)->Threads(1)->Threads(16)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
