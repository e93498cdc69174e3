#pragma once

#include "platform/persistence/Model.h"
#include "platform/persistence/Value.h"

#include <string>
#include <string_view>
#include <vector>

namespace persistence {

// A condition on the attributes of an entity: comparisons "<attribute> <op> %<c>" joined by
// "and" ("AND", "&&"), op one of < <= > >= == = !=. Each placeholder (%f, %d, %@, ...) stands
// for the next argument; the arguments are bound to the query, never written into its text.
class Predicate {
public:
    static Predicate withFormat(std::string_view format, std::vector<Value> arguments);

    // Empty when the format reads well and has one placeholder per argument.
    const std::string& error() const { return m_error; }
    const std::vector<Value>& arguments() const { return m_arguments; }

    // The SQL condition on the entity's table, with one '?' per argument in their order.
    // False, with the reason, for an unknown attribute or a format that did not read.
    bool sqlCondition(const Entity& entity, std::string& sql, std::string& error) const;

private:
    struct Comparison {
        std::string attribute;
        std::string sqlOperator;
    };

    std::vector<Comparison> m_comparisons;
    std::vector<Value> m_arguments;
    std::string m_error;
};

} // namespace persistence
