#pragma once

// How a schema is found on a prim and its record read: a typed schema by the
// prim's type name, a single-apply API schema by its name among the applied
// schemas, a multiple-apply one by its instances. Readers are distinct types
// resolved at build time; nothing is looked up by name.

#include "tarquen_usd_scene/prim.hpp"
#include "tarquen_usd_scene/schema/read_context.hpp"
#include "tarquen_usd_scene/stage.hpp"

#include <concepts>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarquen_usd_scene {

/// A prim known to carry a typed or single-apply API schema.
struct UsdSchemaView {
    PrimRef prim;
};

/// One instance of a multiple-apply API schema on a prim of a stage.
struct UsdInstanceView {
    /// Kept so that the instance's attributes can be read without the `UsdStage`.
    std::shared_ptr<const usd_reader::Stage> stage;
    PrimRef prim;
    /// The text after "{schema}:"; may be empty.
    std::string instance;
};

/// Implemented by every top-level record: `read` gives nothing when the
/// prim does not carry the schema, the record otherwise.
template <class Record>
concept UsdSchemaData = requires(const UsdStage& stage, std::string_view prim, UsdSchemaReadContext& context) {
    { Record::read(stage, prim, context) } -> std::same_as<std::optional<Record>>;
};

template <class Record>
/// Reads the record of a typed schema from a prim already known to carry it.
class UsdTypedSchemaReader {
public:
    virtual ~UsdTypedSchemaReader() = default;
    virtual Record read_typed_schema_view(const UsdStage& stage, const UsdSchemaView& view,
                                          UsdSchemaReadContext& context) const = 0;
};

/// Decides whether a prim carries one typed or single-apply API schema.
class UsdSchemaViewConstructor {
public:
    virtual ~UsdSchemaViewConstructor() = default;
    /// The view, or nothing when the prim does not carry the schema.
    virtual std::optional<UsdSchemaView> get(const UsdStage& stage, std::string_view prim) const = 0;
};

/// Finds the instances of one multiple-apply API schema on a prim.
class UsdMultipleApplySchemaViewConstructor {
public:
    virtual ~UsdMultipleApplySchemaViewConstructor() = default;
    virtual std::vector<UsdInstanceView> get_all(const UsdStage& stage, std::string_view prim) const = 0;
};

/// The view exists when the prim's type name is exactly `type_name`.
class UsdTypedViewConstructor final : public UsdSchemaViewConstructor {
public:
    explicit UsdTypedViewConstructor(std::string type_name) : type_name_(std::move(type_name)) {}
    std::optional<UsdSchemaView> get(const UsdStage& stage, std::string_view prim) const override;

private:
    std::string type_name_;
};

/// The view exists when the prim has the API schema `schema` applied.
class UsdApiViewConstructor final : public UsdSchemaViewConstructor {
public:
    explicit UsdApiViewConstructor(std::string schema) : schema_(std::move(schema)) {}
    std::optional<UsdSchemaView> get(const UsdStage& stage, std::string_view prim) const override;

private:
    std::string schema_;
};

/// The instances "{schema}:{instance}" among the prim's applied schemas, in
/// their order; the instance name may be empty here, and the bare schema
/// name is no instance.
class UsdInstanceViewConstructor final : public UsdMultipleApplySchemaViewConstructor {
public:
    explicit UsdInstanceViewConstructor(std::string schema) : schema_(std::move(schema)) {}
    std::vector<UsdInstanceView> get_all(const UsdStage& stage, std::string_view prim) const override;

private:
    std::string schema_;
};

template <class Record>
/// Reads the record of a single-apply API schema; `view_constructor` says
/// which schema.
class UsdSingleApplyApiReader {
public:
    virtual ~UsdSingleApplyApiReader() = default;
    virtual Record read_api_schema_view(const UsdStage& stage, const UsdSchemaView& view,
                                        UsdSchemaReadContext& context) const = 0;
    /// The schema test `read_api_schema` applies first.
    virtual const UsdSchemaViewConstructor& view_constructor() const = 0;

    /// Absent when the schema is not applied; the record otherwise.
    std::optional<Record> read_api_schema(const UsdStage& stage, std::string_view prim, UsdSchemaReadContext& context) const {
        const auto view = view_constructor().get(stage, prim);
        if (!view) return std::nullopt;
        return read_api_schema_view(stage, *view, context);
    }
};

template <class Record>
/// Reads the record of one instance of a multiple-apply API schema.
class UsdMultipleApplyApiReader {
public:
    virtual ~UsdMultipleApplyApiReader() = default;
    virtual Record read_api_schema_instance_view(UsdSchemaReadContext& context, const UsdInstanceView& view) const = 0;
};

/// The generic typed read: absent unless the prim's type name is exactly
/// `type_name`, then the reader's record.
template <class Record>
std::optional<Record> read_typed(const UsdTypedSchemaReader<Record>& reader, std::string_view type_name,
                                 const UsdStage& stage, std::string_view prim, UsdSchemaReadContext& context) {
    const auto view = UsdTypedViewConstructor(std::string(type_name)).get(stage, prim);
    if (!view) return std::nullopt;
    return reader.read_typed_schema_view(stage, *view, context);
}

}  // namespace tarquen_usd_scene
