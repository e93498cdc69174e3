#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace persistence {

enum class AttributeType { String, Integer32, Double };

struct Attribute {
    std::string name;
    std::string column;
    AttributeType type{AttributeType::String};
};

// A kind of stored object: its table, and one column per attribute besides the store's own
// columns Z_PK (the primary key), Z_ENT (the entity's number) and Z_OPT.
class Entity {
public:
    Entity(std::string name, std::string table, std::int64_t number,
           std::vector<Attribute> attributes);

    const std::string& name() const { return m_name; }
    const std::string& table() const { return m_table; }
    // Its number in the model, from 1, as the Z_ENT column holds it.
    std::int64_t number() const { return m_number; }
    const std::vector<Attribute>& attributes() const { return m_attributes; }
    std::optional<std::size_t> indexOfAttribute(std::string_view name) const;

private:
    std::string m_name;
    std::string m_table;
    std::int64_t m_number{0};
    std::vector<Attribute> m_attributes;
};

// The model file, a text file of lines:
//   model <name>
//   entity <Name> <table>
//   attribute <name> <column> string|integer32|double
// Attributes belong to the entity above them; '#' starts a comment line. Every name is a
// plain identifier (letters, digits, '_', not starting with a digit), since tables and
// columns are written into SQL.
class Model {
public:
    // Nothing when the file cannot be read or is not a model; the reason is in error.
    static std::shared_ptr<Model> load(const std::filesystem::path& file, std::string& error);
    static std::shared_ptr<Model> parse(std::string_view text, std::string& error);

    const std::string& name() const { return m_name; }
    const std::vector<std::shared_ptr<const Entity>>& entities() const { return m_entities; }
    std::shared_ptr<const Entity> entityNamed(std::string_view name) const;
    // Stands for the model's shape (entities, tables, attributes, columns, types) and for
    // nothing else, so that a store can record which model it was made for.
    const std::string& versionHash() const { return m_versionHash; }

private:
    Model() = default;

    std::string m_name;
    std::vector<std::shared_ptr<const Entity>> m_entities;
    std::string m_versionHash;
};

} // namespace persistence
