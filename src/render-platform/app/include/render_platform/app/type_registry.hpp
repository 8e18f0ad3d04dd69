#pragma once

// The registry of reflected types (a resource): for each registered type its
// `TypeInfo` and, for components, the capability to insert a dynamic value
// into an entity as a real component. Copies of the resource share one
// registry behind a read-write lock, so threads other than the world's may
// register types while the world reads it.
//
//   registry.write().register_component<ViewportState>();
//   TypeRegistry::Read types = registry.read();
//   if (const TypeRegistration* found = types.get(type_index<ViewportState>())) ...

#include <render_platform/app/dynamic_value.hpp>
#include <render_platform/app/entity.hpp>
#include <render_platform/app/reflect.hpp>
#include <render_platform/app/world.hpp>

#include <vorrik_utils/type_key.hpp>

#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string_view>
#include <vector>

namespace render_platform::app {

/// Inserts a dynamic value into an entity as the component it stands for.
struct ReflectComponent {
    /// Builds the component from `value` and inserts it (replacing one of
    /// its type). Throws `ApplyError` when the value does not build it and
    /// `EntityDoesNotExist` for a dead entity.
    void (*insert)(World& world, Entity entity, const DynamicValue& value);
};

struct TypeRegistration {
    vorrik_utils::TypeKey key;
    TypeInfo info;
    std::optional<ReflectComponent> component;
};

class TypeRegistry {
    struct Shared;

public:
    TypeRegistry();

    class Read {
    public:
        explicit Read(const Shared& shared);
        /// By the type's dense index (`vorrik_utils::type_index<T>()`).
        const TypeRegistration* get(std::size_t type_index) const noexcept;
        const TypeRegistration* get_with_type_path(std::string_view type_path) const noexcept;
        std::size_t size() const noexcept;

    private:
        std::shared_lock<std::shared_mutex> lock_;
        const Shared* shared_;
    };

    class Write {
    public:
        explicit Write(Shared& shared);

        /// Registers T (again: nothing changes) and returns its entry.
        template <Reflectable T>
        TypeRegistration& register_type() {
            if (TypeRegistration* found = find(vorrik_utils::type_index<T>())) return *found;
            return add(TypeRegistration{vorrik_utils::type_key<T>(), Reflect<T>::info(), std::nullopt});
        }

        /// Registers T with the component capability.
        template <Reflectable T>
        TypeRegistration& register_component() {
            TypeRegistration& entry = register_type<T>();
            entry.component = ReflectComponent{&insert_component<T>};
            return entry;
        }

    private:
        template <Reflectable T>
        static void insert_component(World& world, Entity entity, const DynamicValue& value) {
            std::optional<T> built = Reflect<T>::from_dynamic(value);
            if (!built) {
                throw ApplyError(fmt::format("the value does not build a `{}`", Reflect<T>::info().type_path));
            }
            world.insert(entity, std::move(*built));
        }

        TypeRegistration* find(std::size_t type_index) noexcept;
        TypeRegistration& add(TypeRegistration entry);

        std::unique_lock<std::shared_mutex> lock_;
        Shared* shared_;
    };

    Read read() const { return Read(*shared_); }
    Write write() { return Write(*shared_); }

private:
    struct Shared {
        mutable std::shared_mutex mutex;
        std::vector<TypeRegistration> types;
    };
    std::shared_ptr<Shared> shared_;
};

}  // namespace render_platform::app
