#include "platform/persistence/ManagedObject.h"

namespace persistence {

namespace {

const Value g_none{};

} // namespace

ManagedObject::ManagedObject(std::shared_ptr<const Entity> entity, std::vector<Value> values)
    : m_entity{std::move(entity)}, m_values{std::move(values)} {}

const Value& ManagedObject::valueForKey(std::string_view key) const {
    const auto index = m_entity->indexOfAttribute(key);
    if (!index || *index >= m_values.size()) {
        return g_none;
    }
    return m_values[*index];
}

std::string ManagedObject::stringForKey(std::string_view key) const {
    if (const auto* text = std::get_if<std::string>(&valueForKey(key))) {
        return *text;
    }
    return {};
}

} // namespace persistence
