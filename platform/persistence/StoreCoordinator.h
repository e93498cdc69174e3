#pragma once

#include "platform/persistence/Model.h"
#include "platform/persistence/Sqlite.h"

#include <filesystem>
#include <memory>
#include <string>

namespace persistence {

// A store of a model: one SQLite file holding a table per entity and the bookkeeping tables
// Z_PRIMARYKEY (an entity's number, name, parent and highest key) and Z_METADATA (the store's
// identifier and the model it was made for).
class PersistentStore {
public:
    PersistentStore(std::filesystem::path path, std::string identifier)
        : m_path{std::move(path)}, m_identifier{std::move(identifier)} {}

    const std::filesystem::path& path() const { return m_path; }
    // A UUID given to the store when it was made.
    const std::string& identifier() const { return m_identifier; }

private:
    std::filesystem::path m_path;
    std::string m_identifier;
};

// Joins a model to its store; contexts reach the store through it.
class StoreCoordinator {
public:
    static std::shared_ptr<StoreCoordinator> create(std::shared_ptr<const Model> model);

    const std::shared_ptr<const Model>& model() const { return m_model; }
    const std::shared_ptr<PersistentStore>& store() const { return m_store; }

    // Opens the file as the coordinator's one store. An absent file, or a database without
    // tables, becomes a new empty store of the model. Nothing, with the reason, when the file
    // is not a store of the model: not SQLite, without the model's tables and columns, or
    // made for another model. A file made here that could not be given the layout (a full
    // disk) is removed again. The store keeps its journal in a write-ahead log, so that
    // readers go on reading while another connection writes. A file that cannot be written
    // (in a read-only home) is only read, and keeps the journal it has.
    std::shared_ptr<PersistentStore> addSqliteStore(const std::filesystem::path& path,
                                                    std::string& error);

    // A new connection to the store, for a context or a writer; for reading only when the
    // store cannot be written.
    std::unique_ptr<sqlite::Connection> openConnection(std::string& error) const;

private:
    explicit StoreCoordinator(std::shared_ptr<const Model> model) : m_model{std::move(model)} {}

    std::shared_ptr<const Model> m_model;
    std::shared_ptr<PersistentStore> m_store;
    sqlite::OpenMode m_connectionMode{sqlite::OpenMode::ReadWrite};
};

} // namespace persistence
