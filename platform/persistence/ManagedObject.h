#pragma once

#include "platform/persistence/Model.h"
#include "platform/persistence/Value.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace persistence {

// One stored row, as a fetch read it: a value per attribute of its entity, in the entity's
// order. Classes of particular entities derive from it and add typed accessors.
class ManagedObject {
public:
    ManagedObject(std::shared_ptr<const Entity> entity, std::vector<Value> values);
    virtual ~ManagedObject() = default;

    const Entity& entity() const { return *m_entity; }
    // None for NULL and for a name the entity lacks.
    const Value& valueForKey(std::string_view key) const;

protected:
    // NULL reads as the empty text.
    std::string stringForKey(std::string_view key) const;
    Number numberForKey(std::string_view key) const { return Number{valueForKey(key)}; }

private:
    std::shared_ptr<const Entity> m_entity;
    std::vector<Value> m_values;
};

} // namespace persistence
