/*
 * Guards the lists of tendon records against bad indices and creates the matching per-world state.
 * The `add_*` methods share one checked append, so tendons must be in `dof_tendons` before the
 * records that point to them.
 */
#include "rararerud_tendon/low/model.hpp"

#include "rararerud_tendon/low/data.hpp"

#include <rararerud_core/anyset.hpp>
#include <vorrik_utils/error.hpp>

namespace rararerud_tendon::low::model {

namespace {

template <class T>
void add_checked(std::vector<T>& list, T value, std::size_t num_tendons) {
    // With two tendons, indices 0 and 1 pass and 2 stops. The check runs before the append, so a
    // rejected record never enters the list.
    if (value.tendon_index >= num_tendons) vorrik_utils::panic("Tendon index out of bounds.");
    list.push_back(std::move(value));
}

}  // namespace

void TendonModel::add_limit(TendonLimitConstraint value) { add_checked(tendon_limits, std::move(value), dof_tendons.size()); }
void TendonModel::add_frictionloss(TendonFrictionlossConstraint value) {
    add_checked(tendon_frictionloss_constraints, value, dof_tendons.size());
}
void TendonModel::add_spring(TendonSpring value) { add_checked(tendon_springs, value, dof_tendons.size()); }
void TendonModel::add_damper(TendonDamper value) { add_checked(tendon_dampers, value, dof_tendons.size()); }
void TendonModel::add_limit_spring(TendonLimitSpring value) {
    add_checked(tendon_limit_springs, value, dof_tendons.size());
}

// Sizes are taken from the lists as they stand, so all records should be in place before this is
// called.
rararerud_core::plugin::DataPlugins TendonModel::on_require_data_plugins() const {
    const std::size_t n = dof_tendons.size();
    rararerud_core::plugin::DataPlugins out;
    out.push_back(rararerud_core::anyset::make_boxed<rararerud_core::data::AnyData>(
        data::TendonKinematics{std::vector<float>(n, 0.0f), std::vector<float>(n, 0.0f)}));
    // Friction-loss state has at least one entry per tendon and never fewer than there are
    // records. Three tendons with one record get three entries, of which the last two stay
    // inactive.
    out.push_back(rararerud_core::anyset::make_boxed<rararerud_core::data::AnyData>(data::TendonConstraintData{
        std::vector<data::TendonRowState>(tendon_limits.size()),
        std::vector<data::TendonRowState>(std::max(n, tendon_frictionloss_constraints.size()))}));
    return out;
}

}  // namespace rararerud_tendon::low::model
