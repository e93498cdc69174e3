#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace persistence::sqlite {

enum class OpenMode {
    // The file must exist already.
    ReadWrite,
    // An absent file is made as an empty database.
    ReadWriteCreate,
    // The file is only read, as one that nothing changes while it is open: without locks, and
    // without the journal files beside it, which are neither read nor made. For a file that
    // holds all of its content and lies in a folder that cannot be written, where SQLite could
    // not make the files it reads a write-ahead log's database through.
    ReadOnlyImmutable,
};

enum class ColumnType { Integer, Float, Text, Blob, Null };

enum class StepResult { Row, Done, Error };

class Statement;

// One connection to one SQLite file, for use on one thread at a time; closed with the object.
// Another connection's lock never fails a call: every call that meets one waits, with no time
// limit, until the lock is gone.
class Connection {
public:
    // Nothing when the file cannot be opened; the reason is in error.
    static std::unique_ptr<Connection> open(const std::filesystem::path& path, OpenMode mode,
                                            std::string& error);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Runs SQL that returns no rows (several statements may follow one another).
    bool execute(const std::string& sql);
    // Nothing when the SQL does not compile; the reason is lastErrorMessage().
    std::optional<Statement> prepare(std::string_view sql);

    // The message of the last call that failed on this connection.
    std::string lastErrorMessage() const;
    // Whether the file is open for reading only: SQLite opens a file that cannot be written so
    // even when asked to write it.
    bool isReadOnly() const;
    // Whether a transaction begun on this connection is still open. SQLite itself ends one
    // when a statement meets a full disk or an I/O error.
    bool inTransaction() const;

private:
    explicit Connection(sqlite3* db) : m_db{db} {}

    sqlite3* m_db{nullptr};
};

// A compiled statement; it must not outlive its connection. Parameters count from 1, result
// columns from 0.
class Statement {
public:
    Statement(Statement&& other) noexcept;
    Statement& operator=(Statement&& other) noexcept;
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // The text is copied, so it may go away before the statement is stepped.
    bool bindText(int index, std::string_view text);
    // The text must stay unchanged until the statement has been stepped and reset.
    bool bindTextNoCopy(int index, std::string_view text);
    bool bindInt64(int index, std::int64_t value);
    bool bindDouble(int index, double value);
    bool bindNull(int index);

    StepResult step();
    // Makes the statement ready to run again, with its bindings kept. A reset after a failed
    // step repeats that step's failure, which the caller has already heard of, so it is not
    // reported again.
    void reset();

    int columnCount() const;
    ColumnType columnType(int column) const;
    std::int64_t columnInt64(int column) const;
    double columnDouble(int column) const;
    // Valid until the next step or reset.
    std::string_view columnText(int column) const;

    std::string lastErrorMessage() const;

private:
    friend class Connection;
    explicit Statement(sqlite3_stmt* statement) : m_statement{statement} {}

    sqlite3_stmt* m_statement{nullptr};
};

// A transaction that is rolled back unless it was committed, so that no path out of a
// block leaves it open.
class Transaction {
public:
    // "BEGIN IMMEDIATE": the write lock is taken at once (waiting for another writer).
    explicit Transaction(Connection& connection);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    bool began() const { return m_began; }
    bool commit();
    // Whether the rollback went through; a transaction that SQLite has already ended counts
    // as rolled back.
    bool rollback();

private:
    Connection& m_connection;
    bool m_began{false};
    bool m_open{false};
};

} // namespace persistence::sqlite
