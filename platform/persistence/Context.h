#pragma once

#include "platform/dispatch/Queue.h"
#include "platform/persistence/FetchRequest.h"
#include "platform/persistence/ManagedObject.h"
#include "platform/persistence/Sqlite.h"
#include "platform/persistence/StoreCoordinator.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace persistence {

// The place where stored objects are fetched. It belongs to one queue: it is made by a block
// running on that queue, and it and the objects it returns are used only by blocks on it.
class Context {
public:
    static std::shared_ptr<Context> create(std::shared_ptr<dispatch::Queue> queue);

    const std::shared_ptr<dispatch::Queue>& queue() const { return m_queue; }
    const std::shared_ptr<StoreCoordinator>& persistentStoreCoordinator() const {
        return m_coordinator;
    }
    void setPersistentStoreCoordinator(std::shared_ptr<StoreCoordinator> coordinator);

    // The entity of the coordinator's model, or nothing.
    std::shared_ptr<const Entity> entityForName(std::string_view name) const;

    // The rows that match, read from the table as it stands now and made into new objects of
    // the class for the entity: nothing is kept from earlier fetches. Nothing when the fetch
    // fails; the reason is in error.
    template <class Object>
    std::optional<std::vector<std::shared_ptr<Object>>>
    executeFetchRequest(const FetchRequest& request, std::string& error) {
        std::vector<std::shared_ptr<Object>> objects;
        const auto made =
            executeFetchRequest<Object>(request, error, [&](std::shared_ptr<Object> object) {
                objects.push_back(std::move(object));
            });
        if (!made) {
            return std::nullopt;
        }
        return objects;
    }

    // The same rows, each made into its object as it is read and handed to visit, in the
    // table's order; the context lets go of it once visit returns. A caller that keeps only
    // what it draws from the objects thus never holds them all at once. False when the fetch
    // fails, the reason in error; the rows read before the failure have been visited.
    template <class Object, class Visit>
    bool executeFetchRequest(const FetchRequest& request, std::string& error, Visit&& visit) {
        static_assert(std::is_base_of_v<ManagedObject, Object>);
        return fetchRows(request, error, [&](std::vector<Value> values) {
            visit(std::make_shared<Object>(request.entity(), std::move(values)));
        });
    }

    // Closes the context's connection to the store; the next fetch opens another. SQLite
    // folds the write-ahead log into the store and removes it, with its index, when the last
    // connection to the store closes.
    void closeConnection();

    // Objects are only ever read through a context, so there is never anything to save.
    bool hasChanges() const;
    bool save(std::string& error);

private:
    explicit Context(std::shared_ptr<dispatch::Queue> queue) : m_queue{std::move(queue)} {}

    bool fetchRows(const FetchRequest& request, std::string& error,
                   const std::function<void(std::vector<Value>)>& row);

    std::shared_ptr<dispatch::Queue> m_queue;
    std::shared_ptr<StoreCoordinator> m_coordinator;
    std::unique_ptr<sqlite::Connection> m_connection;
};

} // namespace persistence
