#include "data/TransmittersDatabase.h"

#include "data/TransmitterList.h"
#include "platform/foundation/AppHome.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fcntl.h>
#include <system_error>
#include <unistd.h>

namespace {

using persistence::sqlite::StepResult;

constexpr const char* loadingDataFinished = "loadingDataFinished";
constexpr const char* databaseNeedsUpdate = "databaseNeedsUpdate";
constexpr const char* listFileName = "coordinates.csv";
constexpr const char* entityName = "Transmitters";
// Bad coordinates of one import that get an alert of their own.
constexpr std::size_t csvAlertLimit = 10;

constexpr std::string_view insertSql =
    "INSERT INTO ZTRANSMITTERS (ZRANGE, ZALTITUDE, ZLATITUDE, ZLONGITUDE, ZNAME, Z_ENT, Z_OPT) "
    "VALUES (?, ?, ?, ?, ?, ?, ?)";

// Reads a file from its start, retrying a read that a signal broke off.
TransmitterList::Source readerOf(int file) {
    return [file](char* buffer, std::size_t size) -> long {
        for (;;) {
            const ssize_t got = ::read(file, buffer, size);
            if (got >= 0 || errno != EINTR) {
                return static_cast<long>(got);
            }
        }
    };
}

std::string describe(int error) {
    return std::generic_category().message(error);
}

// The list is read as ASCII text only when every byte of it is one: the whole file is checked
// before the store is touched, chunk by chunk, and the file is then read again from its start.
bool isAsciiText(int file, const std::filesystem::path& path, std::string& error) {
    char buffer[1 << 16];
    const auto read = readerOf(file);
    for (std::uint64_t offset = 0;;) {
        const long got = read(buffer, sizeof buffer);
        if (got < 0) {
            error = "The file \"" + path.filename().string() +
                    "\" couldn't be read: " + describe(errno);
            return false;
        }
        if (got == 0) {
            break;
        }
        for (long i = 0; i < got; ++i) {
            if (static_cast<unsigned char>(buffer[i]) > 127) {
                char detail[80];
                std::snprintf(
                    detail, sizeof detail, " (byte 0x%02X at offset %llu)",
                    static_cast<unsigned char>(buffer[i]),
                    static_cast<unsigned long long>(offset + static_cast<std::uint64_t>(i)));
                error = "The file \"" + path.filename().string() +
                        "\" couldn't be read as ASCII text" + detail;
                return false;
            }
        }
        offset += static_cast<std::uint64_t>(got);
    }
    if (::lseek(file, 0, SEEK_SET) != 0) {
        error =
            "The file \"" + path.filename().string() + "\" couldn't be read: " + describe(errno);
        return false;
    }
    return true;
}

// Whether the list was read to its end; a read error is told and the import given up.
bool readToTheEnd(const TransmitterList& list, const std::filesystem::path& path) {
    if (list.error() == 0) {
        return true;
    }
    std::fprintf(stderr, "Error = The file \"%s\" couldn't be read: %s\n", path.filename().c_str(),
                 describe(list.error()).c_str());
    return false;
}

// Closes the list's file on every way out of the import.
class OpenFile {
public:
    explicit OpenFile(const std::filesystem::path& path)
        : m_file{::open(path.c_str(), O_RDONLY | O_CLOEXEC)} {}
    ~OpenFile() {
        if (m_file >= 0) {
            ::close(m_file);
        }
    }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    int get() const { return m_file; }

private:
    int m_file{-1};
};

// The alert steps, sent to the main queue by the import without waiting.
void showCsvErrorAlert(const std::shared_ptr<TransmittersDatabase>& database,
                       const std::string& name, const std::string& cords) {
    ui::AlertView::create(
        "CSV ERROR", "CSV error for city: " + name + "\nCord with error: " + cords, database, "OK")
        ->show();
}

void showDatabaseAlert(const std::shared_ptr<TransmittersDatabase>& database,
                       const std::string& title, const std::string& message) {
    ui::AlertView::create(title, message, database, "OK")->show();
}

} // namespace

std::shared_ptr<TransmittersDatabase> TransmittersDatabase::transmittersDatabase() {
    // Never destroyed: blocks on "myQ" and the storage client's threads may still use it
    // while the process exits.
    static dispatch::Once once;
    static std::shared_ptr<TransmittersDatabase>* shared = nullptr;
    once([] { shared = new std::shared_ptr<TransmittersDatabase>{new TransmittersDatabase}; });
    return *shared;
}

std::shared_ptr<dispatch::Queue> TransmittersDatabase::getQueue() {
    if (!m_queue) {
        m_queue = dispatch::createSerialQueue("myQ");
    }
    return m_queue;
}

void TransmittersDatabase::fetch(const persistence::FetchRequest& request,
                                 const RowVisitor& visit) {
    std::string error;
    if (!m_context->executeFetchRequest<Transmitters>(request, error, visit)) {
        // The store the context reads names the file: a full disk fails a query too.
        const auto& coordinator = m_context->persistentStoreCoordinator();
        const auto& store = coordinator ? coordinator->store() : nullptr;
        if (store) {
            error = "cannot read " + store->path().string() + ": " + error;
        }
        std::fprintf(stderr, "Error = %s\n", error.c_str());
        std::fflush(stderr);
        std::abort();
    }
}

std::vector<std::shared_ptr<Transmitters>>
TransmittersDatabase::fetch(const persistence::FetchRequest& request) {
    std::vector<std::shared_ptr<Transmitters>> rows;
    fetch(request, [&rows](std::shared_ptr<Transmitters> row) { rows.push_back(std::move(row)); });
    return rows;
}

persistence::FetchRequest TransmittersDatabase::transmittersRequest() const {
    if (!m_context) {
        std::abort();
    }
    persistence::FetchRequest request;
    request.setEntity(m_context->entityForName(entityName));
    return request;
}

std::vector<std::shared_ptr<Transmitters>> TransmittersDatabase::getAllTransmitters() {
    return fetch(transmittersRequest());
}

void TransmittersDatabase::getAllTransmitters(const RowVisitor& visit) {
    fetch(transmittersRequest(), visit);
}

std::vector<std::shared_ptr<Transmitters>>
TransmittersDatabase::getTransmittersAroundLocation(location::Coordinate2D location) {
    persistence::FetchRequest request = transmittersRequest();
    const double lowerLatitude = location.latitude - 0.2;
    const double upperLatitude = location.latitude + 0.2;
    const double lowerLongitude = location.longitude - 0.3;
    const double upperLongitude = location.longitude + 0.3;
    request.setPredicate(persistence::Predicate::withFormat(
        "latitude >=%f and latitude <= %f and longitude >= %f and longitude <= %f",
        {lowerLatitude, upperLatitude, lowerLongitude, upperLongitude}));
    return fetch(request);
}

void TransmittersDatabase::updateTransmitters() {
    // Whatever fails on the way (a failed allocation included), the import ends with its one
    // post, and only a list that is in the store clears the flag.
    bool replaced = false;
    try {
        replaced = importList();
    } catch (const std::exception& exception) {
        std::fprintf(stderr, "Error = %s\n", exception.what());
    } catch (...) {
        std::fprintf(stderr, "Error = the import failed\n");
    }
    // The flag is cleared before the post: an observer may end the process at the post (a
    // script that quits once the check is over), and a flag left set would import the whole
    // list again at the next start.
    if (replaced) {
        try {
            auto& defaults = foundation::UserDefaults::standardUserDefaults();
            defaults.setBoolForKey(false, databaseNeedsUpdate);
            defaults.synchronize();
        } catch (const std::exception& exception) {
            std::fprintf(stderr, "Error = %s\n", exception.what());
        }
    }
    foundation::NotificationCenter::defaultCenter().post(loadingDataFinished);
}

bool TransmittersDatabase::importList() {
    const auto listPath = foundation::AppHome::documentsDirectory() / listFileName;
    if (!foundation::FileManager::defaultManager().fileExistsAtPath(listPath)) {
        return false;
    }
    const OpenFile file{listPath};
    std::string error;
    if (file.get() < 0) {
        error = "The file \"" + listPath.filename().string() +
                "\" couldn't be opened: " + describe(errno);
    }
    if (!error.empty() || !isAsciiText(file.get(), listPath, error)) {
        std::fprintf(stderr, "Error = %s\n", error.c_str());
        return false;
    }
    TransmitterList list{readerOf(file.get())};
    return replaceRowsWithList(list, listPath);
}

bool TransmittersDatabase::replaceRowsWithList(TransmitterList& list,
                                               const std::filesystem::path& listPath) {
    std::lock_guard lock{m_importMutex};
    std::string error;
    // Through the store's coordinator, which knows whether the store can be written.
    const auto& coordinator = m_context ? m_context->persistentStoreCoordinator() : nullptr;
    if (coordinator) {
        m_importConnection = coordinator->openConnection(error);
    } else {
        error = "the store is not open";
    }
    m_csvAlertsSent = 0;
    m_untoldCords = 0;
    m_linesWithUntoldCords = 0;
    // The connection and its statement last for this import only, whatever way it ends; the
    // lines whose bad coordinates had no alert of their own are told in one more.
    struct Release {
        TransmittersDatabase& database;
        ~Release() {
            database.m_insertStatement.reset();
            database.m_importConnection.reset();
            if (database.m_linesWithUntoldCords == 0) {
                return;
            }
            try {
                database.showAlert("CSV ERROR",
                                   "CSV errors in " +
                                       std::to_string(database.m_linesWithUntoldCords) +
                                       " more lines: each coordinate with an error was stored "
                                       "as 0");
            } catch (const std::exception& exception) {
                // Not even the alert could be queued; the console is all that is left.
                std::fprintf(stderr, "Error = %s\n", exception.what());
            }
        }
    } release{*this};
    if (!m_importConnection) {
        showAlert("DATABASE ERROR", "Database clean error: " + error);
        return false;
    }
    auto& connection = *m_importConnection;
    // A store that cannot be written (in a read-only home) is open for reading only, and would
    // fail only at the first write, with a reason of its own that for a store read without its
    // log is not the real one.
    if (connection.isReadOnly()) {
        showAlert("DATABASE ERROR",
                  "Database clean error: " + coordinator->store()->path().string() +
                      " cannot be written");
        return false;
    }
    // The store keeps a write-ahead log: a commit there is all or nothing, and readers keep
    // their snapshot, without a sync to disk at every commit (the log is still synced before
    // it is copied into the store). The rows go in in key order and the indexes are sorted in
    // at the end, so a small page cache serves both, and the import's memory stays within
    // bounds for a list of any length (longer ones spill to SQLite's temporary files).
    if (!connection.execute("PRAGMA synchronous = NORMAL; PRAGMA cache_size = -16384")) {
        showAlert("DATABASE ERROR", "Database clean error: " + connection.lastErrorMessage());
        return false;
    }
    persistence::sqlite::Transaction transaction{connection};
    if (!transaction.began()) {
        showAlert("DATABASE ERROR", "Database clean error: " + connection.lastErrorMessage());
        return false;
    }
    // Rows of the list must never be mixed with the rows they were to replace.
    if (!cleanAllData()) {
        return false;
    }
    // The table's indexes are built again after the rows are in: one sort, instead of an index
    // entry put in its place for every row, which for a long list costs more than the rows.
    std::vector<std::string> indexes;
    if (!dropIndexes(connection, indexes)) {
        return false;
    }
    m_insertStatement = connection.prepare(insertSql);
    if (!m_insertStatement) {
        showAlert("DATABASE ERROR", "Insert to database error: " + connection.lastErrorMessage());
        return false;
    }
    TransmitterList::Fields fields;
    while (list.nextFields(fields)) {
        const auto& [name, latitudeText, longitudeText, height, range] = fields;
        const auto untoldBefore = m_untoldCords;
        const float latitude = convertCordsWithName(latitudeText, name);
        const float longitude = convertCordsWithName(longitudeText, name);
        if (m_untoldCords != untoldBefore) {
            ++m_linesWithUntoldCords;
        }
        if (!insertDataWithAttitiudeAndLongitiudeAboveGroundAndRange(name, latitude, longitude,
                                                                     height, range) &&
            !connection.inTransaction()) {
            // SQLite gave the whole transaction up (a full disk, an I/O error): the old rows
            // are back, and the rest of the list must not be added to them.
            std::fprintf(stderr, "Error = %s\n", connection.lastErrorMessage().c_str());
            return false;
        }
    }
    if (!readToTheEnd(list, listPath)) {
        return false;
    }
    for (const auto& index : indexes) {
        if (!connection.execute(index)) {
            showAlert("DATABASE ERROR",
                      "Insert to database error: " + connection.lastErrorMessage());
            return false;
        }
    }
    // A full disk mostly shows here: the rows wait in memory until the commit writes them.
    if (!transaction.commit()) {
        showAlert("DATABASE ERROR", "Insert to database error: " + connection.lastErrorMessage());
        return false;
    }
    return true;
}

bool TransmittersDatabase::dropIndexes(persistence::sqlite::Connection& connection,
                                       std::vector<std::string>& indexes) {
    // Only the table's own indexes (SQLite's automatic ones have no statement); a unique one
    // stays, as it must refuse a duplicate row by row.
    auto query = connection.prepare(
        "SELECT name, sql FROM sqlite_master WHERE type = 'index' AND tbl_name = 'ZTRANSMITTERS' "
        "AND sql IS NOT NULL AND sql NOT LIKE 'CREATE UNIQUE%'");
    std::vector<std::string> names;
    StepResult step = StepResult::Error;
    while (query && (step = query->step()) == StepResult::Row) {
        names.emplace_back(query->columnText(0));
        indexes.emplace_back(query->columnText(1));
    }
    if (!query || step != StepResult::Done) {
        showAlert("DATABASE ERROR", "Database clean error: " + connection.lastErrorMessage());
        return false;
    }
    for (auto name : names) {
        for (std::size_t at = name.find('"'); at != std::string::npos;
             at = name.find('"', at + 2)) {
            name.insert(at, 1, '"');
        }
        if (!connection.execute("DROP INDEX \"" + name + "\"")) {
            showAlert("DATABASE ERROR", "Database clean error: " + connection.lastErrorMessage());
            return false;
        }
    }
    return true;
}

bool TransmittersDatabase::cleanAllData() {
    if (!m_importConnection || !m_importConnection->execute("DELETE FROM ZTRANSMITTERS")) {
        showAlert("DATABASE ERROR",
                  "Database clean error: " + (m_importConnection
                                                  ? m_importConnection->lastErrorMessage()
                                                  : std::string{"the store is not open"}));
        return false;
    }
    return true;
}

bool TransmittersDatabase::insertDataWithAttitiudeAndLongitiudeAboveGroundAndRange(
    std::string_view name, float latitude, float longitude, std::string_view height,
    std::string_view range) {
    if (!m_insertStatement) {
        showAlert("DATABASE ERROR", "Insert to database error: the store is not open");
        return false;
    }
    // The texts are bound without a copy: they stay put until the reset below.
    char latitudeText[64];
    char longitudeText[64];
    auto& insert = *m_insertStatement;
    const bool inserted =
        insert.bindTextNoCopy(1, range) && insert.bindTextNoCopy(2, height) &&
        insert.bindTextNoCopy(3, TransmitterList::sixDecimals(latitude, latitudeText)) &&
        insert.bindTextNoCopy(4, TransmitterList::sixDecimals(longitude, longitudeText)) &&
        insert.bindTextNoCopy(5, name) && insert.bindInt64(6, 1) && insert.bindInt64(7, 1) &&
        insert.step() == StepResult::Done;
    if (!inserted) {
        showAlert("DATABASE ERROR",
                  "Insert to database error: " + m_importConnection->lastErrorMessage());
    }
    insert.reset();
    return inserted;
}

float TransmittersDatabase::convertCordsWithName(std::string_view cords, std::string_view name) {
    if (const auto degrees = TransmitterList::decimalDegrees(cords)) {
        return *degrees;
    }
    // A hostile list may hold millions of bad coordinates: only the first of an import have an
    // alert of their own, and the lines of the others are told in one alert at its end.
    if (m_csvAlertsSent >= csvAlertLimit) {
        ++m_untoldCords;
        return 0.0f;
    }
    ++m_csvAlertsSent;
    dispatch::mainQueue().async(
        [database = shared_from_this(), name = std::string{name}, cords = std::string{cords}] {
            showCsvErrorAlert(database, name, cords);
        });
    return 0.0f;
}

void TransmittersDatabase::showAlert(std::string title, std::string message) {
    dispatch::mainQueue().async(
        [database = shared_from_this(), title = std::move(title), message = std::move(message)] {
            showDatabaseAlert(database, title, message);
        });
}
