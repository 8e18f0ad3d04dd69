/*
 * Builds the default model and copies of existing models, giving each a fresh uid from one shared
 * atomic counter.
 */
#include "rararerud_core/model/model.hpp"

#include "rararerud_core/model/builtin_plugins.hpp"

namespace rararerud_core::model {

std::atomic<std::uint64_t> NEXT_MODEL_UID{1};

ModelUid ModelUid::draw() noexcept { return ModelUid{NEXT_MODEL_UID.fetch_add(1, std::memory_order_seq_cst)}; }

Model Model::make_default() {
    Model model;
    model.add_module(ModelUid::draw());
    install_builtin_plugins(model);
    return model;
}

Model Model::clone() const {
    Model copy(components_);
    // A model that holds no uid yields a copy without one.
    if (ModelUid* uid = copy.components_.find_mut<ModelUid>()) *uid = ModelUid::draw();
    return copy;
}

}  // namespace rararerud_core::model
