/*
 * Keeps type registrations in one shared list behind a mutex and answers lookups by type index or
 * type path. Access goes through Read and Write views that lock the mutex when they are made;
 * TypeInfo's helpers cut names out of a type path without copying.
 */
#include <render_platform/app/type_registry.hpp>

#include <utility>

namespace render_platform::app {

std::string_view TypeInfo::short_name() const noexcept {
    // The last separator counts: "a::b::C" gives "C", and a path without "::" comes back whole.
    // The view points into type_path and must not outlive it.
    const std::size_t at = type_path.rfind("::");
    return at == std::string::npos ? std::string_view(type_path) : std::string_view(type_path).substr(at + 2);
}

std::string_view TypeInfo::module_name() const noexcept {
    return std::string_view(type_path).substr(0, type_path.find("::"));
}

std::optional<std::size_t> TypeInfo::variant_index(std::string_view name) const noexcept {
    for (std::size_t i = 0; i < variants.size(); ++i) {
        if (variants[i].name == name) return i;
    }
    return std::nullopt;
}

TypeRegistry::TypeRegistry() : shared_(std::make_shared<Shared>()) {}

TypeRegistry::Read::Read(const Shared& shared) : lock_(shared.mutex), shared_(&shared) {}

const TypeRegistration* TypeRegistry::Read::get(std::size_t type_index) const noexcept {
    for (const TypeRegistration& entry : shared_->types) {
        if (entry.key.index == type_index) return &entry;
    }
    return nullptr;
}

const TypeRegistration* TypeRegistry::Read::get_with_type_path(std::string_view type_path) const noexcept {
    for (const TypeRegistration& entry : shared_->types) {
        if (entry.info.type_path == type_path) return &entry;
    }
    return nullptr;
}

std::size_t TypeRegistry::Read::size() const noexcept { return shared_->types.size(); }

TypeRegistry::Write::Write(Shared& shared) : lock_(shared.mutex), shared_(&shared) {}

// Linear search for an entry that may be changed in place. Null means the index has no
// registration yet.
TypeRegistration* TypeRegistry::Write::find(std::size_t type_index) noexcept {
    for (TypeRegistration& entry : shared_->types) {
        if (entry.key.index == type_index) return &entry;
    }
    return nullptr;
}

// Does not look for an existing entry. If two share an index, find and get return the earlier one,
// so callers wanting one entry per type call find first.
TypeRegistration& TypeRegistry::Write::add(TypeRegistration entry) {
    shared_->types.push_back(std::move(entry));
    return shared_->types.back();
}

}  // namespace render_platform::app
