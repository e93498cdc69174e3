#include "platform/persistence/Context.h"

#include <cassert>

namespace persistence {

namespace {

bool bindValue(sqlite::Statement& statement, int index, const Value& value) {
    if (const auto* whole = std::get_if<std::int64_t>(&value)) {
        return statement.bindInt64(index, *whole);
    }
    if (const auto* real = std::get_if<double>(&value)) {
        return statement.bindDouble(index, *real);
    }
    if (const auto* text = std::get_if<std::string>(&value)) {
        return statement.bindText(index, *text);
    }
    return statement.bindNull(index);
}

Value readValue(const sqlite::Statement& statement, int column, AttributeType type) {
    const auto stored = statement.columnType(column);
    if (stored == sqlite::ColumnType::Null) {
        return {};
    }
    if (type == AttributeType::String) {
        return std::string{statement.columnText(column)};
    }
    if (stored == sqlite::ColumnType::Integer) {
        return statement.columnInt64(column);
    }
    // A number that a numeric column kept as text reads as its leading number, or 0.
    return statement.columnDouble(column);
}

} // namespace

std::shared_ptr<Context> Context::create(std::shared_ptr<dispatch::Queue> queue) {
    assert(queue && queue->isCurrent() && "a context is made on its own queue");
    return std::shared_ptr<Context>{new Context{std::move(queue)}};
}

void Context::setPersistentStoreCoordinator(std::shared_ptr<StoreCoordinator> coordinator) {
    assert(m_queue->isCurrent() && "a context is used on its own queue only");
    m_coordinator = std::move(coordinator);
    m_connection.reset();
}

std::shared_ptr<const Entity> Context::entityForName(std::string_view name) const {
    if (!m_coordinator || !m_coordinator->model()) {
        return nullptr;
    }
    return m_coordinator->model()->entityNamed(name);
}

bool Context::fetchRows(const FetchRequest& request, std::string& error,
                        const std::function<void(std::vector<Value>)>& row) {
    assert(m_queue->isCurrent() && "a context is used on its own queue only");
    const auto& entity = request.entity();
    if (!entity) {
        error = "a fetch request without an entity";
        return false;
    }
    if (!m_connection) {
        if (!m_coordinator) {
            error = "a context without a store coordinator";
            return false;
        }
        m_connection = m_coordinator->openConnection(error);
        if (!m_connection) {
            return false;
        }
    }

    std::string sql = "SELECT ";
    for (std::size_t i = 0; i < entity->attributes().size(); ++i) {
        sql += (i ? ", " : "") + entity->attributes()[i].column;
    }
    sql += " FROM " + entity->table();
    const auto& predicate = request.predicate();
    if (predicate) {
        std::string condition;
        if (!predicate->sqlCondition(*entity, condition, error)) {
            return false;
        }
        sql += " WHERE " + condition;
    }

    auto statement = m_connection->prepare(sql);
    if (!statement) {
        error = m_connection->lastErrorMessage();
        return false;
    }
    if (predicate) {
        int index = 1;
        for (const auto& argument : predicate->arguments()) {
            if (!bindValue(*statement, index++, argument)) {
                error = statement->lastErrorMessage();
                return false;
            }
        }
    }
    const auto& attributes = entity->attributes();
    for (;;) {
        switch (statement->step()) {
        case sqlite::StepResult::Row: {
            std::vector<Value> values;
            values.reserve(attributes.size());
            for (std::size_t i = 0; i < attributes.size(); ++i) {
                values.push_back(readValue(*statement, static_cast<int>(i), attributes[i].type));
            }
            row(std::move(values));
            break;
        }
        case sqlite::StepResult::Done:
            return true;
        case sqlite::StepResult::Error:
            error = statement->lastErrorMessage();
            return false;
        }
    }
}

void Context::closeConnection() {
    assert(m_queue->isCurrent() && "a context is used on its own queue only");
    m_connection.reset();
}

bool Context::hasChanges() const {
    assert(m_queue->isCurrent() && "a context is used on its own queue only");
    return false;
}

bool Context::save(std::string&) {
    assert(m_queue->isCurrent() && "a context is used on its own queue only");
    return true;
}

} // namespace persistence
