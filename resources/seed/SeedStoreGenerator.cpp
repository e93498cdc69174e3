// Builds the seed store, the store that every launch starts from, out of the rows kept as
// text beside this file: seed-store-generator <model.mom> <rows.csv> <store.sqlite>.
//
// The rows file has a header line, then one transmitter per line:
//   name;latitude;longitude;height above ground (m);range (km)
// with the position in decimal degrees.

#include "platform/persistence/Model.h"
#include "platform/persistence/Sqlite.h"
#include "platform/persistence/StoreCoordinator.h"

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using persistence::sqlite::Connection;
using persistence::sqlite::StepResult;

struct Row {
    std::string name;
    double latitude{0.0};
    double longitude{0.0};
    double altitude{0.0};
    std::int64_t range{0};
};

template <class Number>
bool parseNumber(const std::string& text, Number& value) {
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    return result.ec == std::errc{} && result.ptr == text.data() + text.size();
}

bool readRows(const std::filesystem::path& file, std::vector<Row>& rows, std::string& error) {
    std::ifstream in{file};
    if (!in) {
        error = "cannot read " + file.string();
        return false;
    }
    std::string line;
    std::getline(in, line);
    for (int number = 2; std::getline(in, line); ++number) {
        if (line.empty()) {
            continue;
        }
        std::vector<std::string> fields;
        for (std::size_t start = 0;;) {
            const auto end = line.find(';', start);
            fields.push_back(line.substr(start, end - start));
            if (end == std::string::npos) {
                break;
            }
            start = end + 1;
        }
        Row row;
        if (fields.size() != 5 || fields[0].empty() || !parseNumber(fields[1], row.latitude) ||
            !parseNumber(fields[2], row.longitude) || !parseNumber(fields[3], row.altitude) ||
            !parseNumber(fields[4], row.range) || row.latitude < -90.0 || row.latitude > 90.0 ||
            row.longitude < -180.0 || row.longitude > 180.0 || row.altitude < 0.0 ||
            row.range <= 0) {
            error = file.string() + ":" + std::to_string(number) +
                    ": expected name;latitude;longitude;height;range";
            return false;
        }
        row.name = fields[0];
        rows.push_back(std::move(row));
    }
    return true;
}

bool writeRows(Connection& connection, std::int64_t entity, const std::vector<Row>& rows) {
    persistence::sqlite::Transaction transaction{connection};
    if (!transaction.began()) {
        return false;
    }
    auto insert = connection.prepare(
        "INSERT INTO ZTRANSMITTERS (Z_PK, Z_ENT, Z_OPT, ZALTITUDE, ZLATITUDE, ZLONGITUDE, ZNAME, "
        "ZRANGE) VALUES (?, ?, 1, ?, ?, ?, ?, ?)");
    if (!insert) {
        return false;
    }
    std::int64_t key = 0;
    for (const auto& row : rows) {
        if (!insert->bindInt64(1, ++key) || !insert->bindInt64(2, entity) ||
            !insert->bindDouble(3, row.altitude) || !insert->bindDouble(4, row.latitude) ||
            !insert->bindDouble(5, row.longitude) || !insert->bindText(6, row.name) ||
            !insert->bindInt64(7, row.range) || insert->step() != StepResult::Done) {
            return false;
        }
        insert->reset();
    }
    auto keys = connection.prepare("UPDATE Z_PRIMARYKEY SET Z_MAX = ? WHERE Z_ENT = ?");
    if (!keys || !keys->bindInt64(1, key) || !keys->bindInt64(2, entity) ||
        keys->step() != StepResult::Done) {
        return false;
    }
    // Lets the around-a-position query read a band of latitudes instead of the whole table.
    return connection.execute("CREATE INDEX ZTRANSMITTERS_ZLATITUDE_ZLONGITUDE_INDEX ON "
                              "ZTRANSMITTERS (ZLATITUDE, ZLONGITUDE)") &&
           transaction.commit();
}

void removeStoreFiles(const std::filesystem::path& store) {
    std::error_code ignored;
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
        std::filesystem::remove(store.string() + suffix, ignored);
    }
}

int fail(const std::string& message) {
    std::fprintf(stderr, "seed store: %s\n", message.c_str());
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        return fail("usage: seed-store-generator <model.mom> <rows.csv> <store.sqlite>");
    }
    const std::filesystem::path output{argv[3]};
    const std::filesystem::path draft{output.string() + ".draft"};
    std::string error;
    auto model = persistence::Model::load(argv[1], error);
    if (!model) {
        return fail(error);
    }
    const auto entity = model->entityNamed("Transmitters");
    if (!entity) {
        return fail("the model has no entity Transmitters");
    }
    std::vector<Row> rows;
    if (!readRows(argv[2], rows, error)) {
        return fail(error);
    }

    removeStoreFiles(draft);
    {
        auto coordinator = persistence::StoreCoordinator::create(model);
        if (!coordinator->addSqliteStore(draft, error)) {
            return fail(error);
        }
        auto connection = coordinator->openConnection(error);
        if (!connection) {
            return fail(error);
        }
        if (!writeRows(*connection, entity->number(), rows)) {
            const auto message = connection->lastErrorMessage();
            connection.reset();
            removeStoreFiles(draft);
            return fail(message);
        }
    }
    // The last connection has closed, which folds the log into the file: the one file is the
    // whole store.
    std::error_code ec;
    std::filesystem::rename(draft, output, ec);
    if (ec) {
        removeStoreFiles(draft);
        return fail("cannot write " + output.string() + ": " + ec.message());
    }
    return 0;
}
