#pragma once

#include "platform/persistence/Model.h"
#include "platform/persistence/Predicate.h"

#include <memory>
#include <optional>

namespace persistence {

// What a fetch asks for: the rows of one entity, all of them or those the predicate admits,
// in the order the store keeps them.
class FetchRequest {
public:
    const std::shared_ptr<const Entity>& entity() const { return m_entity; }
    void setEntity(std::shared_ptr<const Entity> entity) { m_entity = std::move(entity); }

    const std::optional<Predicate>& predicate() const { return m_predicate; }
    void setPredicate(Predicate predicate) { m_predicate = std::move(predicate); }

private:
    std::shared_ptr<const Entity> m_entity;
    std::optional<Predicate> m_predicate;
};

} // namespace persistence
