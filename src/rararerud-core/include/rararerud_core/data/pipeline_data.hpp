#pragma once

// Per-thread scratch of one step. A step takes a `PipelineData` from the
// calling thread's object pools, the stages create or reuse the entries they
// need, and the guard gives it back, so entries keep their buffers from step
// to step. An entry type T may define
//     void prepare_for_model(const model::Model& model);
// to adapt itself when the object serves a model of another identity.

#include "rararerud_core/anyset.hpp"

#include "vorrik_utils/mem/object.hpp"

#include <cstdint>
#include <optional>

namespace rararerud_core::model {
class Model;
}

namespace rararerud_core::data {

class AnyPipelineData : public anyset::ValueKind<AnyPipelineData> {
public:
    /// Adapts the entry to `model` before a step of it runs.
    virtual void prepare_for_model(const model::Model& model) = 0;
};

template <class T>
concept PreparesForModel = requires(T& entry, const model::Model& model) { entry.prepare_for_model(model); };

/// One thread's scratch of a step: the stages' entries by type, prepared for
/// the model they last served.
class PipelineData {
public:
    /// This thread's scratch, with its entries prepared for `model` when it
    /// last served a model of another identity. "Data not found: {}" for a
    /// model without a `ModelUid`.
    static vorrik_utils::mem::Guard<PipelineData> take(vorrik_utils::mem::ObjectPools& pools,
                                                       const model::Model& model);

    /// Inserts a default T unless an entry of type T is present; a new entry
    /// is not prepared for the current model.
    template <class T>
    void ensure() {
        if (!entries.contains<T>()) entries.insert(T{});
    }

    /// Identity of the model the entries were last prepared for.
    std::optional<std::uint64_t> model_uid() const noexcept { return model_uid_; }

    anyset::AnySet<AnyPipelineData> entries;

private:
    std::optional<std::uint64_t> model_uid_;
};

}  // namespace rararerud_core::data

namespace rararerud_core::anyset {

template <class T>
class KindHooks<T, data::AnyPipelineData> : public data::AnyPipelineData {
public:
    void prepare_for_model(const model::Model& model) override {
        if constexpr (data::PreparesForModel<T>) {
            static_cast<Boxed<T, data::AnyPipelineData>&>(*this).value.prepare_for_model(model);
        } else {
            (void)model;
        }
    }
};

}  // namespace rararerud_core::anyset
