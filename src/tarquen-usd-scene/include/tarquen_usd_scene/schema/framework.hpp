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
    std::shared_ptr<const usd_reader::Stage> stage;
    PrimRef prim;
    std::string instance;
};

/// Implemented by every top-level record: `read` gives nothing when the
/// prim does not carry the schema, the record otherwise.
template <class Record>
concept UsdSchemaData = requires(const UsdStage& stage, std::string_view prim, UsdSchemaReadContext& context) {
    { Record::read(stage, prim, context) } -> std::same_as<std::optional<Record>>;
};

template <class Record>
class UsdTypedSchemaReader {
public:
    virtual ~UsdTypedSchemaReader() = default;
    virtual Record read_typed_schema_view(const UsdStage& stage, const UsdSchemaView& view,
                                          UsdSchemaReadContext& context) const = 0;
};

class UsdSchemaViewConstructor {
public:
    virtual ~UsdSchemaViewConstructor() = default;
    virtual std::optional<UsdSchemaView> get(const UsdStage& stage, std::string_view prim) const = 0;
};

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
class UsdSingleApplyApiReader {
public:
    virtual ~UsdSingleApplyApiReader() = default;
    virtual Record read_api_schema_view(const UsdStage& stage, const UsdSchemaView& view,
                                        UsdSchemaReadContext& context) const = 0;
    virtual const UsdSchemaViewConstructor& view_constructor() const = 0;

    /// Absent when the schema is not applied; the record otherwise.
    std::optional<Record> read_api_schema(const UsdStage& stage, std::string_view prim, UsdSchemaReadContext& context) const {
        const auto view = view_constructor().get(stage, prim);
        if (!view) return std::nullopt;
        return read_api_schema_view(stage, *view, context);
    }
};

template <class Record>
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
