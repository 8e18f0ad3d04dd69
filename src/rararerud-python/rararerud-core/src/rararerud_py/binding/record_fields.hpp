#pragma once

// The Python properties of a record derived from its field list
// (`VORRIK_FIELDS`): one read-only property per field, so no field of a
// record can be left out of its class.

#include <vorrik_utils/error.hpp>
#include <vorrik_utils/fields.hpp>

#include <pybind11/pybind11.h>

#include <algorithm>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

namespace rararerud_py::model {

/// The doc of one field of a record; a null doc leaves the field to a
/// property the caller writes itself (one that converts the stored value).
struct FieldDoc {
    std::string_view name;
    const char* doc;
};

/// A read-only property returning a copy (a nested record is a new object
/// on every access) for every field of `T`'s field list, in its order.
/// `docs` names each field once: a field without a doc or a doc of no field
/// is a broken invariant, raised when the module is imported.
template <vorrik_utils::fields::Described T>
void def_fields(pybind11::class_<T>& cls, std::span<const FieldDoc> docs) {
    const auto class_name = [&] { return pybind11::str(cls.attr("__name__")).template cast<std::string>(); };
    if (docs.size() != vorrik_utils::fields::field_count<T>) {
        vorrik_utils::panic("{}: {} field docs for {} fields", class_name(), docs.size(),
                            vorrik_utils::fields::field_count<T>);
    }
    vorrik_utils::fields::for_each_field<T>([&](const auto& field) {
        const auto entry = std::ranges::find(docs, field.name, &FieldDoc::name);
        if (entry == docs.end()) vorrik_utils::panic("{}.{} has no doc", class_name(), field.name);
        if (entry->doc == nullptr) return;
        const auto member = field.member;
        cls.def_property_readonly(std::string(field.name).c_str(), [member](const T& value) { return value.*member; },
                                  entry->doc);
    });
}

template <vorrik_utils::fields::Described T>
void def_fields(pybind11::class_<T>& cls, std::initializer_list<FieldDoc> docs) {
    def_fields(cls, std::span<const FieldDoc>(docs.begin(), docs.size()));
}

}  // namespace rararerud_py::model
