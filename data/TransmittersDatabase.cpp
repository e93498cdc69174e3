#include "data/TransmittersDatabase.h"

#include "platform/foundation/AppHome.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"

#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

using persistence::sqlite::StepResult;

constexpr const char* loadingDataFinished = "loadingDataFinished";
constexpr const char* databaseNeedsUpdate = "databaseNeedsUpdate";
constexpr const char* listFileName = "coordinates.csv";
constexpr const char* storeFileName = "TransmittersDB.sqlite";
constexpr const char* entityName = "Transmitters";

constexpr std::string_view insertSql =
    "INSERT INTO ZTRANSMITTERS (ZRANGE, ZALTITUDE, ZLATITUDE, ZLONGITUDE, ZNAME, Z_ENT, Z_OPT) "
    "VALUES (?, ?, ?, ?, ?, ?, ?)";

// Every part between separators, empty ones included: "a;;b" gives three.
std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    for (std::size_t start = 0;;) {
        const auto end = text.find(separator, start);
        parts.push_back(text.substr(start, end - start));
        if (end == std::string_view::npos) {
            return parts;
        }
        start = end + 1;
    }
}

// A transmitter line has exactly five fields, separated by ';'.
bool splitFiveFields(std::string_view line, std::array<std::string_view, 5>& fields) {
    std::size_t count = 0;
    for (std::size_t start = 0;;) {
        const auto end = line.find(';', start);
        if (count == fields.size()) {
            return false;
        }
        fields[count++] = line.substr(start, end - start);
        if (end == std::string_view::npos) {
            return count == fields.size();
        }
        start = end + 1;
    }
}

bool readAsciiText(const std::filesystem::path& path, std::string& text, std::string& error) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        error = "The file \"" + path.filename().string() +
                "\" couldn't be opened: " + std::strerror(errno);
        return false;
    }
    char buffer[1 << 16];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
        text.append(buffer, got);
    }
    const bool failed = std::ferror(file);
    const int reason = errno;
    std::fclose(file);
    if (failed) {
        error = "The file \"" + path.filename().string() +
                "\" couldn't be read: " + std::strerror(reason);
        return false;
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (static_cast<unsigned char>(text[i]) > 127) {
            char detail[64];
            std::snprintf(detail, sizeof detail, " (byte 0x%02X at offset %zu)",
                          static_cast<unsigned char>(text[i]), i);
            error = "The file \"" + path.filename().string() + "\" couldn't be read as ASCII text" +
                    detail;
            return false;
        }
    }
    return true;
}

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// The number a text starts with, as single precision, the way a text's float value reads:
// leading blanks skipped, then the longest decimal number (sign, digits, point, exponent),
// 0 when there is none, and the infinity or zero of its sign beyond the float range. The
// decimal point is always '.', whatever the locale.
float floatValue(std::string_view text) {
    std::size_t at = 0;
    while (at < text.size() && isBlank(text[at])) {
        ++at;
    }
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        negative = text[at] == '-';
        ++at;
    }
    const auto start = at;
    std::size_t digits = 0;
    for (; at < text.size() && isDigit(text[at]); ++at) {
        ++digits;
    }
    if (at < text.size() && text[at] == '.') {
        for (++at; at < text.size() && isDigit(text[at]); ++at) {
            ++digits;
        }
    }
    if (digits == 0) {
        return 0.0f;
    }
    bool negativeExponent = false;
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
        auto exponent = at + 1;
        if (exponent < text.size() && (text[exponent] == '+' || text[exponent] == '-')) {
            negativeExponent = text[exponent] == '-';
            ++exponent;
        }
        if (exponent < text.size() && isDigit(text[exponent])) {
            while (exponent < text.size() && isDigit(text[exponent])) {
                ++exponent;
            }
            at = exponent;
        } else {
            negativeExponent = false;
        }
    }
    const char* first = text.data() + start;
    const char* last = text.data() + at;
    float value = 0.0f;
    if (std::from_chars(first, last, value).ec == std::errc::result_out_of_range) {
        // Beyond the float range, or below its smallest normal value.
        double wide = 0.0;
        if (std::from_chars(first, last, wide).ec == std::errc{}) {
            value = std::fabs(wide) > std::numeric_limits<float>::max()
                        ? std::numeric_limits<float>::infinity()
                        : static_cast<float>(wide);
        } else {
            value = negativeExponent ? 0.0f : std::numeric_limits<float>::infinity();
        }
    }
    return negative ? -value : value;
}

// The "%f" form of a single-precision value: six decimals, '.' whatever the locale.
std::string_view sixDecimals(float value, char (&buffer)[64]) {
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, static_cast<double>(value),
                                      std::chars_format::fixed, 6);
    return {buffer, static_cast<std::size_t>(result.ptr - buffer)};
}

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

std::vector<std::shared_ptr<Transmitters>>
TransmittersDatabase::fetch(const persistence::FetchRequest& request) {
    std::string error;
    auto objects = m_context->executeFetchRequest<Transmitters>(request, error);
    if (!objects) {
        std::fprintf(stderr, "Error = %s\n", error.c_str());
        std::fflush(stderr);
        std::abort();
    }
    return std::move(*objects);
}

std::vector<std::shared_ptr<Transmitters>> TransmittersDatabase::getAllTransmitters() {
    if (!m_context) {
        std::abort();
    }
    persistence::FetchRequest request;
    request.setEntity(m_context->entityForName(entityName));
    return fetch(request);
}

std::vector<std::shared_ptr<Transmitters>>
TransmittersDatabase::getTransmittersAroundLocation(location::Coordinate2D location) {
    if (!m_context) {
        std::abort();
    }
    const double lowerLatitude = location.latitude - 0.2;
    const double upperLatitude = location.latitude + 0.2;
    const double lowerLongitude = location.longitude - 0.3;
    const double upperLongitude = location.longitude + 0.3;
    persistence::FetchRequest request;
    request.setEntity(m_context->entityForName(entityName));
    request.setPredicate(persistence::Predicate::withFormat(
        "latitude >=%f and latitude <= %f and longitude >= %f and longitude <= %f",
        {lowerLatitude, upperLatitude, lowerLongitude, upperLongitude}));
    return fetch(request);
}

void TransmittersDatabase::updateTransmitters() {
    auto& center = foundation::NotificationCenter::defaultCenter();
    const auto listPath = foundation::AppHome::documentsDirectory() / listFileName;
    if (!foundation::FileManager::defaultManager().fileExistsAtPath(listPath)) {
        center.post(loadingDataFinished);
        return;
    }
    std::string text;
    std::string error;
    if (!readAsciiText(listPath, text, error)) {
        std::fprintf(stderr, "Error = %s\n", error.c_str());
        center.post(loadingDataFinished);
        return;
    }
    const bool replaced = replaceRowsWithLines(split(text, '\n'));
    center.post(loadingDataFinished);
    if (replaced) {
        auto& defaults = foundation::UserDefaults::standardUserDefaults();
        defaults.setBoolForKey(false, databaseNeedsUpdate);
        defaults.synchronize();
    }
}

bool TransmittersDatabase::replaceRowsWithLines(const std::vector<std::string_view>& lines) {
    using persistence::sqlite::Connection;
    std::lock_guard lock{m_importMutex};
    std::string error;
    m_importConnection = Connection::open(foundation::AppHome::documentsDirectory() / storeFileName,
                                          persistence::sqlite::OpenMode::ReadWrite, error);
    // The connection and its statement last for this import only, whatever way it ends.
    struct Release {
        TransmittersDatabase& database;
        ~Release() {
            database.m_insertStatement.reset();
            database.m_importConnection.reset();
        }
    } release{*this};
    if (!m_importConnection) {
        showAlert("DATABASE ERROR", "Database clean error: " + error);
        return false;
    }
    auto& connection = *m_importConnection;
    // The store keeps a write-ahead log: a commit there is all or nothing, and readers keep
    // their snapshot, without a sync to disk at every commit (the log is still synced before
    // it is copied into the store). Up to 64 MiB of the store's pages stay in memory for the
    // transaction, so that a long list writes each page once instead of spilling pages and
    // reading them back; a list of the usual size needs a few.
    if (!connection.execute("PRAGMA synchronous = NORMAL; PRAGMA cache_size = -65536")) {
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
    m_insertStatement = connection.prepare(insertSql);
    if (!m_insertStatement) {
        showAlert("DATABASE ERROR", "Insert to database error: " + connection.lastErrorMessage());
        return false;
    }
    for (std::size_t i = 1; i < lines.size(); ++i) {
        std::array<std::string_view, 5> fields;
        if (!splitFiveFields(lines[i], fields)) {
            continue;
        }
        const float latitude = convertCordsWithName(fields[1], fields[0]);
        const float longitude = convertCordsWithName(fields[2], fields[0]);
        if (!insertDataWithAttitiudeAndLongitiudeAboveGroundAndRange(fields[0], latitude, longitude,
                                                                     fields[3], fields[4]) &&
            !connection.inTransaction()) {
            // SQLite gave the whole transaction up (a full disk, an I/O error): the old rows
            // are back, and the rest of the list must not be added to them.
            std::fprintf(stderr, "Error = %s\n", connection.lastErrorMessage().c_str());
            return false;
        }
    }
    if (!transaction.commit()) {
        std::fprintf(stderr, "Error = %s\n", connection.lastErrorMessage().c_str());
        return false;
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
    const bool inserted = insert.bindTextNoCopy(1, range) && insert.bindTextNoCopy(2, height) &&
                          insert.bindTextNoCopy(3, sixDecimals(latitude, latitudeText)) &&
                          insert.bindTextNoCopy(4, sixDecimals(longitude, longitudeText)) &&
                          insert.bindTextNoCopy(5, name) && insert.bindInt64(6, 1) &&
                          insert.bindInt64(7, 1) && insert.step() == StepResult::Done;
    if (!inserted) {
        showAlert("DATABASE ERROR",
                  "Insert to database error: " + m_importConnection->lastErrorMessage());
    }
    insert.reset();
    return inserted;
}

float TransmittersDatabase::convertCordsWithName(std::string_view cords, std::string_view name) {
    std::string_view parts[3];
    std::size_t count = 0;
    for (std::size_t start = 0;;) {
        const auto blank = cords.find(' ', start);
        if (count < 3) {
            parts[count] = cords.substr(start, blank - start);
        }
        ++count;
        if (blank == std::string_view::npos) {
            break;
        }
        start = blank + 1;
    }
    if (count < 3) {
        dispatch::mainQueue().async(
            [database = shared_from_this(), name = std::string{name}, cords = std::string{cords}] {
                showCsvErrorAlert(database, name, cords);
            });
        return 0.0f;
    }
    const float degrees = floatValue(parts[0]);
    const float minutes = floatValue(parts[1]);
    const float seconds = floatValue(parts[2]);
    return (degrees + minutes / 60.0f) + seconds / 3600.0f;
}

void TransmittersDatabase::showAlert(std::string title, std::string message) {
    dispatch::mainQueue().async(
        [database = shared_from_this(), title = std::move(title), message = std::move(message)] {
            showDatabaseAlert(database, title, message);
        });
}
