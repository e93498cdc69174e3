#include "platform/persistence/Model.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace persistence {

namespace {

bool isIdentifier(std::string_view text) {
    if (text.empty() || (text[0] >= '0' && text[0] <= '9')) {
        return false;
    }
    return std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '_';
    });
}

std::optional<AttributeType> attributeType(std::string_view word) {
    constexpr std::array<std::pair<std::string_view, AttributeType>, 3> types{{
        {"string", AttributeType::String},
        {"integer32", AttributeType::Integer32},
        {"double", AttributeType::Double},
    }};
    for (const auto& [name, type] : types) {
        if (word == name) {
            return type;
        }
    }
    return std::nullopt;
}

std::vector<std::string> words(const std::string& line) {
    std::istringstream in{line};
    std::vector<std::string> result;
    for (std::string word; in >> word;) {
        result.push_back(word);
    }
    return result;
}

bool isStoreColumn(std::string_view column) {
    return column == "Z_PK" || column == "Z_ENT" || column == "Z_OPT";
}

bool isStoreTable(std::string_view table) {
    return table == "Z_METADATA" || table == "Z_PRIMARYKEY";
}

// 64-bit FNV-1a: enough to tell models apart, which is all a store needs of it.
std::string hashText(std::string_view text) {
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    for (const unsigned char c : text) {
        hash ^= c;
        hash *= 0x100000001b3ULL;
    }
    char out[17];
    std::snprintf(out, sizeof out, "%016llx", static_cast<unsigned long long>(hash));
    return out;
}

struct EntityDraft {
    std::string name;
    std::string table;
    std::vector<Attribute> attributes;
};

} // namespace

Entity::Entity(std::string name, std::string table, std::int64_t number,
               std::vector<Attribute> attributes)
    : m_name{std::move(name)}, m_table{std::move(table)}, m_number{number}, m_attributes{std::move(
                                                                                attributes)} {}

std::optional<std::size_t> Entity::indexOfAttribute(std::string_view name) const {
    for (std::size_t i = 0; i < m_attributes.size(); ++i) {
        if (m_attributes[i].name == name) {
            return i;
        }
    }
    return std::nullopt;
}

std::shared_ptr<Model> Model::load(const std::filesystem::path& file, std::string& error) {
    std::ifstream in{file, std::ios::binary};
    if (!in) {
        error = "cannot read the model " + file.string();
        return nullptr;
    }
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) {
        error = "cannot read the model " + file.string();
        return nullptr;
    }
    auto model = parse(text.str(), error);
    if (!model) {
        error = file.string() + ": " + error;
    }
    return model;
}

std::shared_ptr<Model> Model::parse(std::string_view text, std::string& error) {
    std::string name;
    std::vector<EntityDraft> drafts;
    std::istringstream in{std::string{text}};
    int lineNumber = 0;
    auto fail = [&](const std::string& why) {
        error = "line " + std::to_string(lineNumber) + ": " + why;
        return nullptr;
    };
    for (std::string line; std::getline(in, line);) {
        ++lineNumber;
        const auto parts = words(line);
        if (parts.empty() || parts[0][0] == '#') {
            continue;
        }
        const auto& keyword = parts[0];
        if (keyword == "model") {
            if (!name.empty()) {
                return fail("a second model line");
            }
            if (parts.size() != 2 || !isIdentifier(parts[1])) {
                return fail("expected: model <name>");
            }
            name = parts[1];
        } else if (keyword == "entity") {
            if (name.empty()) {
                return fail("an entity before the model line");
            }
            if (parts.size() != 3 || !isIdentifier(parts[1]) || !isIdentifier(parts[2])) {
                return fail("expected: entity <name> <table>");
            }
            if (isStoreTable(parts[2])) {
                return fail("table " + parts[2] + " belongs to the store");
            }
            for (const auto& other : drafts) {
                if (other.name == parts[1] || other.table == parts[2]) {
                    return fail("entity " + parts[1] + " or table " + parts[2] + " named twice");
                }
            }
            drafts.push_back({parts[1], parts[2], {}});
        } else if (keyword == "attribute") {
            if (drafts.empty()) {
                return fail("an attribute outside an entity");
            }
            const auto type = parts.size() == 4 ? attributeType(parts[3]) : std::nullopt;
            if (!type || !isIdentifier(parts[1]) || !isIdentifier(parts[2])) {
                return fail("expected: attribute <name> <column> string|integer32|double");
            }
            if (isStoreColumn(parts[2])) {
                return fail("column " + parts[2] + " belongs to the store");
            }
            auto& attributes = drafts.back().attributes;
            for (const auto& other : attributes) {
                if (other.name == parts[1] || other.column == parts[2]) {
                    return fail("attribute " + parts[1] + " or column " + parts[2] +
                                " named twice");
                }
            }
            attributes.push_back({parts[1], parts[2], *type});
        } else {
            return fail("unknown keyword " + keyword);
        }
    }
    if (name.empty()) {
        error = "no model line";
        return nullptr;
    }
    if (drafts.empty()) {
        error = "a model without entities";
        return nullptr;
    }

    std::shared_ptr<Model> model{new Model};
    model->m_name = name;
    std::string shape;
    std::int64_t number = 0;
    for (auto& draft : drafts) {
        if (draft.attributes.empty()) {
            error = "entity " + draft.name + " has no attributes";
            return nullptr;
        }
        shape += "entity " + draft.name + " " + draft.table + "\n";
        for (const auto& attribute : draft.attributes) {
            shape += "attribute " + attribute.name + " " + attribute.column + " " +
                     std::to_string(static_cast<int>(attribute.type)) + "\n";
        }
        model->m_entities.push_back(std::make_shared<const Entity>(
            std::move(draft.name), std::move(draft.table), ++number, std::move(draft.attributes)));
    }
    model->m_versionHash = hashText(shape);
    return model;
}

std::shared_ptr<const Entity> Model::entityNamed(std::string_view name) const {
    for (const auto& entity : m_entities) {
        if (entity->name() == name) {
            return entity;
        }
    }
    return nullptr;
}

} // namespace persistence
