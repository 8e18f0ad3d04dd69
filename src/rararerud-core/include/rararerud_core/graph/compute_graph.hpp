#pragma once

// The dependency graph of the stages of one pipeline. Stages are registered
// under their type with the stage types they depend on; `compile` orders the
// nodes by depth (the number of nodes on the longest path from a node without
// dependencies), and `run` calls the enabled stages in that order. All
// ordering work happens in `compile`, once per model; `run` is a plain loop.
// While the profiler is on, `run` records each stage's duration under the
// stage's name.

#include "rararerud_core/graph/stage.hpp"

#include "vorrik_utils/error.hpp"
#include "vorrik_utils/slab.hpp"
#include "vorrik_utils/type_key.hpp"

#include <tarquen_profiler/custom_metrics.hpp>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace rararerud_core::graph {

/// Slot index in bits 0..31, generation in bits 32..63.
using NodeId = std::uint64_t;

/// The part of a full type name after its last "::" (the whole name without one).
constexpr std::string_view short_name(std::string_view full_name) noexcept {
    const std::size_t at = full_name.rfind("::");
    return at == std::string_view::npos ? full_name : full_name.substr(at + 2);
}

template <class R>
struct Node {
    Node(std::string_view type_name, std::unique_ptr<RunStage<R>> stage, std::unordered_set<NodeId> deps)
        : name(short_name(type_name)), stage(std::move(stage)), deps(std::move(deps)), type_name(type_name) {}

    Node(const Node& other)
        : name(other.name),
          stage(other.stage->clone_box()),
          dependents(other.dependents),
          deps(other.deps),
          type_name(other.type_name),
          enabled(other.enabled) {}

    Node& operator=(const Node& other) {
        if (this != &other) *this = Node(other);
        return *this;
    }

    Node(Node&&) noexcept = default;
    Node& operator=(Node&&) noexcept = default;
    ~Node() = default;

    /// The stage type's name after its last "::", e.g. "ForwardKinematic".
    std::string name;
    std::unique_ptr<RunStage<R>> stage;
    /// The nodes depending on this one.
    std::unordered_set<NodeId> dependents;
    /// The nodes this one depends on.
    std::unordered_set<NodeId> deps;
    /// The stage type's full name.
    std::string_view type_name;
    /// `run` skips the node while false.
    bool enabled = true;
};

/// Copying a graph copies every stage; node ids stay the same.
template <class R>
class ComputeGraph {
public:
    /// Registers `stage` as a new node depending on the nodes of `Deps`.
    /// A stage type registered again gets a second node, which later `add`
    /// and `add_dep` calls naming the type reach. "Stage not found: {}" for
    /// the first unregistered dependency, the graph unchanged.
    template <class S, class... Deps>
        requires Stage<S, R>
    void add(S stage) {
        std::unordered_set<NodeId> deps = resolve<Deps...>();
        for (NodeId dep : deps) checked(dep);
        const std::string_view type_name = vorrik_utils::type_name<S>();
        const NodeId id =
            nodes_.insert(Node<R>(type_name, std::make_unique<StageRunner<S, R>>(std::move(stage)), deps));
        stage_nodes_[vorrik_utils::type_index<S>()] = id;
        if (deps.empty()) {
            base_nodes_.insert(id);
        } else {
            for (NodeId dep : deps) checked(dep).dependents.insert(id);
        }
        need_recompile_ = true;
    }

    /// Makes the node of S depend on the nodes of `Deps` as well. "Stage not
    /// found" when S is not registered, "Stage not found: {}" for the first
    /// unregistered dependency; the graph unchanged on failure.
    template <class S, class... Deps>
    void add_dep() {
        const auto found = stage_nodes_.find(vorrik_utils::type_index<S>());
        if (found == stage_nodes_.end()) vorrik_utils::panic("Stage not found");
        const NodeId id = found->second;
        const std::unordered_set<NodeId> deps = resolve<Deps...>();
        if (deps.empty()) return;
        Node<R>& node = checked(id);
        for (NodeId dep : deps) checked(dep);
        if (node.deps.empty()) {
            if (!base_nodes_.contains(id)) vorrik_utils::panic("The node must be base node");
            base_nodes_.erase(id);
        }
        for (NodeId dep : deps) {
            node.deps.insert(dep);
            checked(dep).dependents.insert(id);
        }
        need_recompile_ = true;
    }

    /// Orders the nodes by depth if the graph changed since the last
    /// compilation. "Loop detected in the compute graph." when a cycle is
    /// reachable from a node without dependencies (the graph unchanged); a
    /// cycle that no such node reaches is left out of the order.
    void compile() {
        if (!need_recompile_) return;
        std::unordered_map<NodeId, std::uint32_t> depths;
        propagate(base_nodes_, 0, depths);
        std::vector<std::pair<NodeId, std::uint32_t>> order(depths.begin(), depths.end());
        // Nodes of equal depth never depend on one another; ordering them by
        // id makes the run order independent of hash layout.
        std::sort(order.begin(), order.end(), [](const auto& a, const auto& b) {
            return a.second != b.second ? a.second < b.second : a.first < b.first;
        });
        order_ = std::move(order);
        need_recompile_ = false;
    }

    /// Runs every enabled node in compiled order, each measured under its
    /// `name` while the profiler is on; "graph need recompile" when the graph
    /// changed since its last compilation.
    void run(R ctx) const {
        if (need_recompile_) vorrik_utils::panic("graph need recompile");
        for (const auto& [id, depth] : order_) {
            const Node<R>* node = nodes_.get(id);
            if (node == nullptr) vorrik_utils::panic("index not found");
            if (!node->enabled) continue;
            const tarquen_profiler::custom_metrics::enable::ScopeCost cost(node->name);
            node->stage->run(ctx);
        }
    }

    /// The node registered last for each stage type, or none when the type
    /// is not registered.
    std::vector<std::optional<NodeId>> try_resolve_deps(std::span<const std::size_t> type_indices) const {
        std::vector<std::optional<NodeId>> ids;
        ids.reserve(type_indices.size());
        for (std::size_t index : type_indices) {
            const auto found = stage_nodes_.find(index);
            ids.push_back(found == stage_nodes_.end() ? std::nullopt : std::optional<NodeId>(found->second));
        }
        return ids;
    }

    /// The node registered last for S, if any.
    template <class S>
    std::optional<NodeId> stage_node() const {
        const auto found = stage_nodes_.find(vorrik_utils::type_index<S>());
        return found == stage_nodes_.end() ? std::nullopt : std::optional<NodeId>(found->second);
    }

    const vorrik_utils::Slab<NodeId, Node<R>>& nodes() const noexcept { return nodes_; }
    /// The compiled run order: (node id, depth), ascending depth.
    const std::vector<std::pair<NodeId, std::uint32_t>>& order() const noexcept { return order_; }
    /// The nodes without dependencies.
    const std::unordered_set<NodeId>& base_nodes() const noexcept { return base_nodes_; }
    bool need_recompile() const noexcept { return need_recompile_; }

private:
    template <class... Deps>
    std::unordered_set<NodeId> resolve() const {
        if constexpr (sizeof...(Deps) == 0) {
            return {};
        } else {
            const std::array<std::size_t, sizeof...(Deps)> indices{vorrik_utils::type_index<Deps>()...};
            const std::array<std::string_view, sizeof...(Deps)> names{vorrik_utils::type_name<Deps>()...};
            const std::vector<std::optional<NodeId>> ids = try_resolve_deps(indices);
            std::unordered_set<NodeId> deps;
            for (std::size_t i = 0; i < ids.size(); ++i) {
                if (!ids[i]) vorrik_utils::panic("Stage not found: {}", names[i]);
                deps.insert(*ids[i]);
            }
            return deps;
        }
    }

    Node<R>& checked(NodeId id) {
        Node<R>* node = nodes_.get(id);
        if (node == nullptr) vorrik_utils::panic("index not found");
        return *node;
    }

    // Depth of each node reachable from `ids`: one more than the largest depth
    // of a path into it. Every path is followed, so depths growing past the
    // node count mean a cycle.
    void propagate(const std::unordered_set<NodeId>& ids, std::uint32_t depth,
                   std::unordered_map<NodeId, std::uint32_t>& depths) const {
        const std::uint32_t next = depth + 1;
        for (NodeId id : ids) {
            std::uint32_t& stored = depths.try_emplace(id, next).first->second;
            stored = std::max(stored, next);
            const std::uint32_t reached = stored;
            if (reached > nodes_.size()) vorrik_utils::panic("Loop detected in the compute graph.");
            const Node<R>* node = nodes_.get(id);
            if (node == nullptr) vorrik_utils::panic("index not found");
            propagate(node->dependents, reached, depths);
        }
    }

    vorrik_utils::Slab<NodeId, Node<R>> nodes_;
    std::vector<std::pair<NodeId, std::uint32_t>> order_;
    std::unordered_set<NodeId> base_nodes_;
    // Keyed by the stage type's dense index.
    std::unordered_map<std::size_t, NodeId> stage_nodes_;
    bool need_recompile_ = false;
};

}  // namespace rararerud_core::graph
