#include "platform/persistence/StoreCoordinator.h"

#include <cstdio>
#include <random>
#include <set>
#include <sstream>
#include <unistd.h>

namespace persistence {

namespace {

using sqlite::Connection;
using sqlite::StepResult;

constexpr std::int64_t metadataVersion = 1;

std::string columnTypeFor(AttributeType type) {
    switch (type) {
    case AttributeType::String:
        return "VARCHAR";
    case AttributeType::Integer32:
        return "INTEGER";
    case AttributeType::Double:
        return "FLOAT";
    }
    return "VARCHAR";
}

// What Z_METADATA records of the model: enough to tell it from any other.
std::string modelRecord(const Model& model) {
    return "model " + model.name() + "\nversionHash " + model.versionHash() + "\n";
}

std::string recordedVersionHash(std::string_view record) {
    std::istringstream in{std::string{record}};
    for (std::string line; std::getline(in, line);) {
        constexpr std::string_view key = "versionHash ";
        if (line.starts_with(key)) {
            return line.substr(key.size());
        }
    }
    return {};
}

std::string newUuid() {
    std::random_device device;
    std::mt19937_64 random{(static_cast<std::uint64_t>(device()) << 32) ^ device()};
    const auto high = random();
    const auto low = random();
    unsigned char bytes[16];
    for (int i = 0; i < 8; ++i) {
        bytes[i] = static_cast<unsigned char>(high >> (56 - 8 * i));
        bytes[8 + i] = static_cast<unsigned char>(low >> (56 - 8 * i));
    }
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0f) | 0x40);
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3f) | 0x80);
    char text[37];
    std::snprintf(text, sizeof text,
                  "%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X", bytes[0],
                  bytes[1], bytes[2], bytes[3], bytes[4], bytes[5], bytes[6], bytes[7], bytes[8],
                  bytes[9], bytes[10], bytes[11], bytes[12], bytes[13], bytes[14], bytes[15]);
    return text;
}

bool readTableNames(Connection& connection, std::set<std::string>& names, std::string& error) {
    auto statement = connection.prepare("SELECT name FROM sqlite_master WHERE type = 'table'");
    if (!statement) {
        error = connection.lastErrorMessage();
        return false;
    }
    for (;;) {
        switch (statement->step()) {
        case StepResult::Row:
            names.emplace(statement->columnText(0));
            break;
        case StepResult::Done:
            return true;
        case StepResult::Error:
            error = statement->lastErrorMessage();
            return false;
        }
    }
}

bool createLayout(Connection& connection, const Model& model, const std::string& identifier,
                  std::string& error) {
    sqlite::Transaction transaction{connection};
    auto failed = [&] {
        error = connection.lastErrorMessage();
        return false;
    };
    if (!transaction.began()) {
        return failed();
    }
    for (const auto& entity : model.entities()) {
        std::string sql = "CREATE TABLE " + entity->table() +
                          " (Z_PK INTEGER PRIMARY KEY, Z_ENT INTEGER, Z_OPT INTEGER";
        for (const auto& attribute : entity->attributes()) {
            sql += ", " + attribute.column + " " + columnTypeFor(attribute.type);
        }
        sql += ")";
        if (!connection.execute(sql)) {
            return failed();
        }
    }
    if (!connection.execute("CREATE TABLE Z_PRIMARYKEY (Z_ENT INTEGER PRIMARY KEY, Z_NAME "
                            "VARCHAR, Z_SUPER INTEGER, Z_MAX INTEGER)") ||
        !connection.execute("CREATE TABLE Z_METADATA (Z_VERSION INTEGER PRIMARY KEY, Z_UUID "
                            "VARCHAR(255), Z_PLIST BLOB)")) {
        return failed();
    }
    auto entityRow = connection.prepare(
        "INSERT INTO Z_PRIMARYKEY (Z_ENT, Z_NAME, Z_SUPER, Z_MAX) VALUES (?, ?, 0, 0)");
    if (!entityRow) {
        return failed();
    }
    for (const auto& entity : model.entities()) {
        if (!entityRow->bindInt64(1, entity->number()) || !entityRow->bindText(2, entity->name()) ||
            entityRow->step() != StepResult::Done) {
            return failed();
        }
        entityRow->reset();
    }
    auto metadata =
        connection.prepare("INSERT INTO Z_METADATA (Z_VERSION, Z_UUID, Z_PLIST) VALUES (?, ?, ?)");
    if (!metadata || !metadata->bindInt64(1, metadataVersion) ||
        !metadata->bindText(2, identifier) || !metadata->bindText(3, modelRecord(model)) ||
        metadata->step() != StepResult::Done) {
        return failed();
    }
    if (!transaction.commit()) {
        return failed();
    }
    return true;
}

bool checkColumns(Connection& connection, const Entity& entity, std::string& error) {
    // A table name cannot be bound; it comes from the model, which admits identifiers only.
    auto statement = connection.prepare("PRAGMA table_info(" + entity.table() + ")");
    if (!statement) {
        error = connection.lastErrorMessage();
        return false;
    }
    std::set<std::string> columns;
    for (;;) {
        const auto step = statement->step();
        if (step == StepResult::Error) {
            error = statement->lastErrorMessage();
            return false;
        }
        if (step == StepResult::Done) {
            break;
        }
        columns.emplace(statement->columnText(1));
    }
    std::vector<std::string> wanted{"Z_PK", "Z_ENT", "Z_OPT"};
    for (const auto& attribute : entity.attributes()) {
        wanted.push_back(attribute.column);
    }
    for (const auto& column : wanted) {
        if (!columns.contains(column)) {
            error = "table " + entity.table() + " has no column " + column;
            return false;
        }
    }
    return true;
}

bool checkLayout(Connection& connection, const Model& model, const std::set<std::string>& tables,
                 std::string& identifier, std::string& error) {
    std::vector<std::string> wanted{"Z_METADATA", "Z_PRIMARYKEY"};
    for (const auto& entity : model.entities()) {
        wanted.push_back(entity->table());
    }
    for (const auto& table : wanted) {
        if (!tables.contains(table)) {
            error = "it has no table " + table;
            return false;
        }
    }
    auto metadata =
        connection.prepare("SELECT Z_UUID, Z_PLIST FROM Z_METADATA WHERE Z_VERSION = ?");
    if (!metadata || !metadata->bindInt64(1, metadataVersion)) {
        error = connection.lastErrorMessage();
        return false;
    }
    switch (metadata->step()) {
    case StepResult::Row:
        break;
    case StepResult::Done:
        error = "it has no metadata";
        return false;
    case StepResult::Error:
        error = metadata->lastErrorMessage();
        return false;
    }
    identifier = metadata->columnText(0);
    if (recordedVersionHash(metadata->columnText(1)) != model.versionHash()) {
        error = "it was made for another model";
        return false;
    }
    for (const auto& entity : model.entities()) {
        if (!checkColumns(connection, *entity, error)) {
            return false;
        }
    }
    return true;
}

bool useWriteAheadLog(Connection& connection, std::string& error) {
    auto statement = connection.prepare("PRAGMA journal_mode = WAL");
    if (!statement || statement->step() != StepResult::Row) {
        error = connection.lastErrorMessage();
        return false;
    }
    if (statement->columnText(0) != "wal") {
        error = "the store cannot keep a write-ahead log";
        return false;
    }
    return true;
}

bool isBesideIt(const std::filesystem::path& path, const char* suffix) {
    std::error_code failure;
    const auto status = std::filesystem::symlink_status(path.string() + suffix, failure);
    // A file that cannot be looked for counts as there: its absence is not known.
    return status.type() != std::filesystem::file_type::not_found;
}

// Whether files can be made in the store's folder. A store that can be written may still lie
// in a folder without write permission (an unprivileged user's read-only home), where no log
// can be made beside it.
bool canMakeFilesBeside(const std::filesystem::path& path) {
    const auto folder = path.has_parent_path() ? path.parent_path() : std::filesystem::path{"."};
    return ::access(folder.c_str(), W_OK | X_OK) == 0;
}

// Opens the file, giving it the model's layout when it has no tables; its connection is closed
// on return. The mode is the one the store's other connections are to be opened in.
bool openStore(const std::filesystem::path& path, const Model& model, std::string& identifier,
               sqlite::OpenMode& mode, std::string& error) {
    auto connection = Connection::open(path, sqlite::OpenMode::ReadWriteCreate, error);
    if (!connection) {
        return false;
    }
    mode = sqlite::OpenMode::ReadWrite;
    // SQLite reads a store that keeps a write-ahead log only through the log and its index
    // beside it, and cannot make them in a folder that cannot be written (a read-only home).
    // A store without a log or journal beside it holds all of its rows in the file itself, and
    // one that cannot be written is changed by nothing here: it is read as unchanging. A store
    // whose log is there is read through it, as the log may hold rows the file does not.
    const bool readOnly = connection->isReadOnly() || !canMakeFilesBeside(path);
    if (readOnly && !isBesideIt(path, "-wal") && !isBesideIt(path, "-journal")) {
        mode = sqlite::OpenMode::ReadOnlyImmutable;
        connection = Connection::open(path, mode, error);
        if (!connection) {
            return false;
        }
    }
    std::set<std::string> tables;
    if (!readTableNames(*connection, tables, error)) {
        // SQLite would only say that it cannot open the file.
        if (readOnly && isBesideIt(path, "-wal") && !isBesideIt(path, "-shm")) {
            error = "its write-ahead log cannot be read without the log's index " + path.string() +
                    "-shm, which cannot be made in a folder that cannot be written";
        }
        return false;
    }
    if (tables.empty()) {
        identifier = newUuid();
        if (!createLayout(*connection, model, identifier, error)) {
            return false;
        }
    } else if (!checkLayout(*connection, model, tables, identifier, error)) {
        return false;
    }
    // A store that cannot be written keeps the journal it has.
    return readOnly || useWriteAheadLog(*connection, error);
}

} // namespace

std::shared_ptr<StoreCoordinator> StoreCoordinator::create(std::shared_ptr<const Model> model) {
    return std::shared_ptr<StoreCoordinator>{new StoreCoordinator{std::move(model)}};
}

std::shared_ptr<PersistentStore> StoreCoordinator::addSqliteStore(const std::filesystem::path& path,
                                                                  std::string& error) {
    if (!m_model) {
        error = "a coordinator without a model";
        return nullptr;
    }
    if (m_store) {
        error = "the coordinator has a store already";
        return nullptr;
    }
    // A file that SQLite makes here and that then fails (a full disk gives it no room for the
    // layout) would pass for a store at the next start: it goes, with what SQLite put beside it.
    std::error_code ignored;
    const bool existed = std::filesystem::exists(std::filesystem::symlink_status(path, ignored));
    std::string identifier;
    auto mode = sqlite::OpenMode::ReadWrite;
    if (!openStore(path, *m_model, identifier, mode, error)) {
        if (!existed) {
            for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
                std::filesystem::remove(path.string() + suffix, ignored);
            }
        }
        error = "cannot open " + path.string() + " as a store of the model " + m_model->name() +
                ": " + error;
        return nullptr;
    }
    m_store = std::make_shared<PersistentStore>(path, std::move(identifier));
    m_connectionMode = mode;
    return m_store;
}

std::unique_ptr<sqlite::Connection> StoreCoordinator::openConnection(std::string& error) const {
    if (!m_store) {
        error = "the coordinator has no store";
        return nullptr;
    }
    return Connection::open(m_store->path(), m_connectionMode, error);
}

} // namespace persistence
