/*
 * Hands out pooled scratch data that matches the given model, preparing its entries again only
 * when the object was last used with a different model uid.
 */
#include "rararerud_core/data/pipeline_data.hpp"

#include "rararerud_core/model/model.hpp"

namespace rararerud_core::data {

vorrik_utils::mem::Guard<PipelineData> PipelineData::take(vorrik_utils::mem::ObjectPools& pools,
                                                          const model::Model& model) {
    const std::uint64_t uid = model.components().get<model::ModelUid>().value;
    vorrik_utils::mem::Guard<PipelineData> guard = pools.take<PipelineData>();
    PipelineData& scratch = *guard;
    if (scratch.model_uid_ != uid) {
        scratch.entries.for_each([&](AnyPipelineData& entry) { entry.prepare_for_model(model); });
        // Stored after the loop, so a preparation that throws does not mark the entries as ready.
        scratch.model_uid_ = uid;
    }
    return guard;
}

}  // namespace rararerud_core::data
