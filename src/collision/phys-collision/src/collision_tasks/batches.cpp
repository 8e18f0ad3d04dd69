/*
 * Collects shape pairs into typed lists and later runs the contact tests over them. A pushed pair
 * takes one of three routes: to the SDF list, to the plugin that owns a custom shape, or to the
 * list chosen at compile time from its two kinds. Stored records carry a key made by the shared
 * reduction context, and execution hands that same context to the tests, so pushing comes first,
 * then executing, then clearing lists and context together.
 */
#include "phys_collision/collision_tasks/batches.hpp"

#include "phys_collision/collision_tasks/runner.hpp"
#include "phys_collision/collision_tasks/unsupported_pairs.hpp"

#include "vorrik_utils/error.hpp"

#include <type_traits>

namespace phys_collision::collision_tasks {

namespace {

constexpr std::size_t INITIAL_RECORDS = 4;

// Kinds that may stand on either side of an SDF pair. An SDF counts as its own partner, so SDF
// against SDF is stored.
template <class T>
constexpr bool sdf_partner =
    std::is_same_v<T, shape::Sdf> || std::is_same_v<T, shape::Cuboid> || std::is_same_v<T, shape::Sphere> ||
    std::is_same_v<T, shape::Capsule> || std::is_same_v<T, shape::Cylinder>;

// Stores a pair with at least one SDF shape, the SDF as shape A. Other
// partners of an SDF are dropped, with one warning per kind pair so that a
// user can see why such a pair never touches.
template <class A, class B>
void push_sdf(ShapeBatches& batches, BatchesReductionContext& reduction, std::uint64_t user_value, const A& a,
              const B& b, const PairInput& input, float margin) {
    // One side is known to be an SDF and passes its test, so the kind reported as skipped is the
    // other one.
    if constexpr (!sdf_partner<A>) {
        skip_sdf_partner(kind_v<A>);
    } else if constexpr (!sdf_partner<B>) {
        skip_sdf_partner(kind_v<B>);
    } else {
        // The key is made only once both kinds are accepted; a dropped pair takes none.
        const PairKey key = reduction.create_reduction_pair(user_value);
        if constexpr (std::is_same_v<A, shape::Sdf>) {
            // Two SDFs also land here and keep their order, with 0 as the swap mark.
            batches.sdf_list().push_back(SdfPair{SdfPairShape(a), SdfPairShape(b), input.orientation_a,
                                                 input.orientation_b, key, input.offset, margin, 0});
        } else {
            // Swapping the shapes reverses the offset, which runs from A to B: (0, 2, 0) becomes
            // (0, -2, 0). The orientations trade places too, and the trailing 1 records the swap.
            batches.sdf_list().push_back(SdfPair{SdfPairShape(b), SdfPairShape(a), input.orientation_b,
                                                 input.orientation_a, key, -input.offset, margin, 1});
        }
    }
}

// Stores a pair in the list for its two kinds, in the shape order that list's record type expects.
// The final flag of `make` tells whether the caller's A and B were exchanged.
template <class A, class B>
void push_routed(ShapeBatches& batches, BatchesReductionContext& reduction, std::uint64_t user_value, const A& a,
                 const B& b, const PairInput& input, float margin) {
    constexpr BatchId id = batch_for(kind_v<A>, kind_v<B>);
    if constexpr (id == BatchId::Count) {
        warn_skipped_pairs_once(static_cast<std::size_t>(SkippedPair::InfinitePlanePair), "plane-plane",
                                "no contact test is defined for two infinite planes", 1);
    } else {
        using Record = typename BatchSpec<id>::Record;
        const PairKey key = reduction.create_reduction_pair(user_value);
        auto& list = batches.list<id>();
        // Two shapes of one kind match here, so they are never swapped.
        if constexpr (std::is_same_v<typename Record::ShapeA, A>) {
            list.push_back(Record::make(a, b, input.orientation_a, input.orientation_b,
                                        PairCommon{key, input.offset, margin}, false));
        } else {
            list.push_back(Record::make(b, a, input.orientation_b, input.orientation_a,
                                        PairCommon{key, -input.offset, margin}, true));
        }
    }
}

}  // namespace

ShapeBatches::ShapeBatches() {
    std::apply([](auto&... lists) { (lists.reserve(INITIAL_RECORDS), ...); }, lists_);
    sdf_.reserve(INITIAL_RECORDS);
}

void ShapeBatches::clear() {
    std::apply([](auto&... lists) { (lists.clear(), ...); }, lists_);
    sdf_.clear();
}

// The id is read before the move empties the pointer, which must not be null. A second plugin with
// the same id replaces the first.
void Batches::register_plugin(std::unique_ptr<CollisionShapePlugin> plugin) {
    const std::uint64_t id = plugin->plugin_id();
    plugins_[id] = std::move(plugin);
}

void Batches::push(std::uint64_t user_value, const PairInput& input, const shapes::ShapeContainer& container,
                   float margin) {
    // SDF pairs first: an SDF with a custom shape is dropped like any other unsupported partner.
    const bool with_sdf =
        std::holds_alternative<shape::Sdf>(input.shape_a) || std::holds_alternative<shape::Sdf>(input.shape_b);
    // When both shapes are custom, B's plugin gets the pair and sees A as the other shape.
    const auto* custom_b = std::get_if<shape::Custom>(&input.shape_b);
    const auto* custom_a = std::get_if<shape::Custom>(&input.shape_a);
    if (!with_sdf && (custom_a != nullptr || custom_b != nullptr)) {
        const bool owner_is_b = custom_b != nullptr;
        const shape::Custom& owned = owner_is_b ? *custom_b : *custom_a;
        const auto found = plugins_.find(owned.plugin_id);
        // A custom shape whose plugin was never registered is a broken precondition, not a pair to
        // skip.
        if (found == plugins_.end()) vorrik_utils::panic("plugin not found");
        PairGenerateContext context{batches_,     reduction_, owner_is_b ? input.shape_a : input.shape_b,
                                    owned.handle, user_value, margin,
                                    !owner_is_b};
        found->second->on_pair_generate(context, input, container);
        return;
    }
    std::visit(
        [&](const auto& a, const auto& b) {
            using A = std::decay_t<decltype(a)>;
            using B = std::decay_t<decltype(b)>;
            // Pairs with a custom shape and no SDF have already returned above; the missing final
            // branch only lets the visitor compile for them.
            if constexpr (std::is_same_v<A, shape::Sdf> || std::is_same_v<B, shape::Sdf>) {
                push_sdf(batches_, reduction_, user_value, a, b, input, margin);
            } else if constexpr (!std::is_same_v<A, shape::Custom> && !std::is_same_v<B, shape::Custom>) {
                push_routed(batches_, reduction_, user_value, a, b, input, margin);
            }
        },
        input.shape_a, input.shape_b);
}

void Batches::execute(const shapes::ShapeContainer& container, CollisionCallBack& callback) {
    [&]<std::size_t... I>(std::index_sequence<I...>) {
        (execute_batch<static_cast<BatchId>(I)>(batches_.list<static_cast<BatchId>(I)>(), reduction_, callback,
                                                &container),
         ...);
    }
    (std::make_index_sequence<BATCH_COUNT>{});
    sdf_task_.execute_batch(batches_.sdf_list(), reduction_, callback, &container, sdf_config_);
    // Plugins solve last, from the pairs they gathered in `on_pair_generate`.
    for (auto& [id, plugin] : plugins_) plugin->solve_collision(container, reduction_, callback);
}

// Empties the pairs but keeps the plugins registered. Lists and context go together because a
// record left behind would hold a key from before the reset.
void Batches::clear() {
    batches_.clear();
    reduction_.reset();
    for (auto& [id, plugin] : plugins_) plugin->clear_pairs();
}

}  // namespace phys_collision::collision_tasks
