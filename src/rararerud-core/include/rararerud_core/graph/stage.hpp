#pragma once

// Stages are plain value types (usually without data) providing either
//     void run(R ctx) const;
// or, when they take scratch objects from the calling thread's pools,
//     void run_with_mems(R ctx, vorrik_utils::mem::ObjectPools& mems) const;
// A graph holds each one in a `StageRunner`, seen through `RunStage<R>`.

#include "vorrik_utils/error.hpp"
#include "vorrik_utils/mem/object.hpp"
#include "vorrik_utils/type_key.hpp"

#include <concepts>
#include <memory>
#include <utility>

namespace rararerud_core::graph {

template <class S, class R>
concept RunsWithContext = requires(const S& stage, R ctx) { stage.run(ctx); };

template <class S, class R>
concept RunsWithMems = requires(const S& stage, R ctx, vorrik_utils::mem::ObjectPools& mems) {
    stage.run_with_mems(ctx, mems);
};

template <class S, class R>
concept Stage = std::copy_constructible<S> && (RunsWithContext<S, R> || RunsWithMems<S, R>);

/// A stage seen by the graph. `run` is const: one compiled graph runs on
/// several threads at once, each call with its own context.
template <class R>
class RunStage {
public:
    virtual ~RunStage() = default;
    virtual std::unique_ptr<RunStage> clone_box() const = 0;
    virtual void run(R ctx) const = 0;
    /// Identity of the held stage's type.
    virtual vorrik_utils::TypeKey type_key() const noexcept = 0;

protected:
    RunStage() = default;
    RunStage(const RunStage&) = default;
    RunStage& operator=(const RunStage&) = default;
};

template <class S, class R>
    requires Stage<S, R>
class StageRunner final : public RunStage<R> {
public:
    explicit StageRunner(S stage) : stage_(std::move(stage)) {}

    std::unique_ptr<RunStage<R>> clone_box() const override { return std::make_unique<StageRunner>(*this); }

    void run(R ctx) const override {
        if constexpr (RunsWithMems<S, R>) {
            stage_.run_with_mems(ctx, vorrik_utils::mem::mem_pool());
        } else {
            stage_.run(ctx);
        }
    }

    vorrik_utils::TypeKey type_key() const noexcept override { return vorrik_utils::type_key<S>(); }

    const S& stage() const noexcept { return stage_; }
    S& stage_mut() noexcept { return stage_; }

private:
    S stage_;
};

/// The S value a runner holds; "downcast failed" when it holds another type.
template <class S, class R>
const S& stage_as(const RunStage<R>& runner) {
    if (runner.type_key().index != vorrik_utils::type_index<S>()) vorrik_utils::panic("downcast failed");
    return static_cast<const StageRunner<S, R>&>(runner).stage();
}

template <class S, class R>
S& stage_as(RunStage<R>& runner) {
    if (runner.type_key().index != vorrik_utils::type_index<S>()) vorrik_utils::panic("downcast failed");
    return static_cast<StageRunner<S, R>&>(runner).stage_mut();
}

}  // namespace rararerud_core::graph
