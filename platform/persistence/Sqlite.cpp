#include "platform/persistence/Sqlite.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <sqlite3.h>
#include <system_error>
#include <thread>
#include <utility>

namespace persistence::sqlite {

namespace {

// Called by SQLite each time a lock held by another connection stops a call. Waiting a
// little longer each time keeps short waits short without spinning through long ones; it
// never gives up, since a lock is only ever held for one transaction.
extern "C" int waitWhileBusy(void*, int attempts) {
    const auto pause = std::chrono::microseconds{50L << std::min(attempts, 7)};
    std::this_thread::sleep_for(pause);
    return 1;
}

// SQLite's words, and for a failure of the file system the system's reason too: "disk I/O
// error" alone does not tell a full disk from a failing one.
std::string describe(sqlite3* db) {
    std::string message = sqlite3_errmsg(db);
    const int code = sqlite3_extended_errcode(db) & 0xff;
    const int system = sqlite3_system_errno(db);
    if ((code == SQLITE_IOERR || code == SQLITE_CANTOPEN) && system != 0) {
        message += " (" + std::generic_category().message(system) + ")";
    }
    return message;
}

// The file as a URI that asks for it to be read as unchanging. Every byte that a URI could give
// a meaning of its own is escaped; an absolute path follows an empty authority, so that one
// beginning with two slashes is not taken for a host.
std::string immutableUri(const std::filesystem::path& path) {
    std::string uri = path.is_absolute() ? "file://" : "file:";
    for (const char c : path.string()) {
        // ASCII letters and digits whatever the locale.
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           (c >= '0' && c <= '9') ||
                           std::string_view{"/.-_~"}.find(c) != std::string_view::npos;
        if (plain) {
            uri += c;
        } else {
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", static_cast<unsigned char>(c));
            uri += escaped;
        }
    }
    return uri + "?immutable=1";
}

} // namespace

std::unique_ptr<Connection> Connection::open(const std::filesystem::path& path, OpenMode mode,
                                             std::string& error) {
    int flags = SQLITE_OPEN_NOMUTEX;
    std::string name = path.string();
    switch (mode) {
    case OpenMode::ReadWrite:
        flags |= SQLITE_OPEN_READWRITE;
        break;
    case OpenMode::ReadWriteCreate:
        flags |= SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
        break;
    case OpenMode::ReadOnlyImmutable:
        flags |= SQLITE_OPEN_READONLY | SQLITE_OPEN_URI;
        name = immutableUri(path);
        break;
    }
    sqlite3* db = nullptr;
    const int opened = sqlite3_open_v2(name.c_str(), &db, flags, nullptr);
    if (opened != SQLITE_OK) {
        error = db ? describe(db) : sqlite3_errstr(opened);
        sqlite3_close_v2(db);
        return nullptr;
    }
    if (sqlite3_busy_handler(db, waitWhileBusy, nullptr) != SQLITE_OK) {
        error = describe(db);
        sqlite3_close_v2(db);
        return nullptr;
    }
    return std::unique_ptr<Connection>{new Connection{db}};
}

Connection::~Connection() {
    // close_v2 defers the close until the last statement has been finalised, so it only
    // fails on a handle that is not a connection.
    if (sqlite3_close_v2(m_db) != SQLITE_OK) {
        std::fprintf(stderr, "SQLite connection not closed: %s\n", sqlite3_errmsg(m_db));
    }
}

bool Connection::execute(const std::string& sql) {
    return sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
}

std::optional<Statement> Connection::prepare(std::string_view sql) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(m_db, sql.data(), static_cast<int>(sql.size()), &statement, nullptr) !=
        SQLITE_OK) {
        sqlite3_finalize(statement);
        return std::nullopt;
    }
    if (!statement) {
        // Only blanks or comments: there is nothing to run, which no caller means to do.
        return std::nullopt;
    }
    return Statement{statement};
}

std::string Connection::lastErrorMessage() const {
    return describe(m_db);
}

bool Connection::isReadOnly() const {
    return sqlite3_db_readonly(m_db, "main") == 1;
}

bool Connection::inTransaction() const {
    return sqlite3_get_autocommit(m_db) == 0;
}

Statement::Statement(Statement&& other) noexcept
    : m_statement{std::exchange(other.m_statement, nullptr)} {}

Statement& Statement::operator=(Statement&& other) noexcept {
    if (this != &other) {
        sqlite3_finalize(m_statement);
        m_statement = std::exchange(other.m_statement, nullptr);
    }
    return *this;
}

Statement::~Statement() {
    // finalize repeats the error of the statement's last failed step, if any; that failure
    // was reported when it happened.
    sqlite3_finalize(m_statement);
}

bool Statement::bindText(int index, std::string_view text) {
    return sqlite3_bind_text(m_statement, index, text.data(), static_cast<int>(text.size()),
                             SQLITE_TRANSIENT) == SQLITE_OK;
}

bool Statement::bindTextNoCopy(int index, std::string_view text) {
    return sqlite3_bind_text(m_statement, index, text.data(), static_cast<int>(text.size()),
                             SQLITE_STATIC) == SQLITE_OK;
}

bool Statement::bindInt64(int index, std::int64_t value) {
    return sqlite3_bind_int64(m_statement, index, value) == SQLITE_OK;
}

bool Statement::bindDouble(int index, double value) {
    return sqlite3_bind_double(m_statement, index, value) == SQLITE_OK;
}

bool Statement::bindNull(int index) {
    return sqlite3_bind_null(m_statement, index) == SQLITE_OK;
}

StepResult Statement::step() {
    switch (sqlite3_step(m_statement)) {
    case SQLITE_ROW:
        return StepResult::Row;
    case SQLITE_DONE:
        return StepResult::Done;
    default:
        return StepResult::Error;
    }
}

void Statement::reset() {
    sqlite3_reset(m_statement);
}

int Statement::columnCount() const {
    return sqlite3_column_count(m_statement);
}

ColumnType Statement::columnType(int column) const {
    switch (sqlite3_column_type(m_statement, column)) {
    case SQLITE_INTEGER:
        return ColumnType::Integer;
    case SQLITE_FLOAT:
        return ColumnType::Float;
    case SQLITE_TEXT:
        return ColumnType::Text;
    case SQLITE_BLOB:
        return ColumnType::Blob;
    default:
        return ColumnType::Null;
    }
}

std::int64_t Statement::columnInt64(int column) const {
    return sqlite3_column_int64(m_statement, column);
}

double Statement::columnDouble(int column) const {
    return sqlite3_column_double(m_statement, column);
}

std::string_view Statement::columnText(int column) const {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_statement, column));
    if (!text) {
        return {};
    }
    return {text, static_cast<std::size_t>(sqlite3_column_bytes(m_statement, column))};
}

std::string Statement::lastErrorMessage() const {
    return describe(sqlite3_db_handle(m_statement));
}

Transaction::Transaction(Connection& connection) : m_connection{connection} {
    m_began = m_connection.execute("BEGIN IMMEDIATE");
    m_open = m_began;
}

Transaction::~Transaction() {
    if (m_open && !rollback()) {
        std::fprintf(stderr, "SQLite transaction not rolled back: %s\n",
                     m_connection.lastErrorMessage().c_str());
    }
}

bool Transaction::commit() {
    if (!m_open || !m_connection.execute("COMMIT")) {
        return false;
    }
    m_open = false;
    return true;
}

bool Transaction::rollback() {
    if (!m_open) {
        return true;
    }
    m_open = false;
    if (!m_connection.inTransaction()) {
        return true;
    }
    return m_connection.execute("ROLLBACK");
}

} // namespace persistence::sqlite
