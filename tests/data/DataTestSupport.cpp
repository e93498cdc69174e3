#include "tests/data/DataTestSupport.h"

#include "platform/dispatch/Queue.h"
#include "platform/foundation/AppHome.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Application.h"

#include <charconv>
#include <fstream>
#include <gtest/gtest.h>

namespace datatest {

using persistence::sqlite::Connection;
using persistence::sqlite::StepResult;

std::ostream& operator<<(std::ostream& out, const StoredRow& row) {
    return out << "{" << row.key << " \"" << row.name << "\" " << row.latitude << " "
               << row.longitude << " " << row.altitude << " " << row.range << " (" << row.rangeType
               << ") ent " << row.entity << " opt " << row.opt << "}";
}

std::filesystem::path storePath() {
    return foundation::AppHome::documentsDirectory() / "TransmittersDB.sqlite";
}

std::filesystem::path listPath() {
    return foundation::AppHome::documentsDirectory() / "coordinates.csv";
}

std::unique_ptr<Connection> openStore() {
    std::string error;
    auto connection =
        Connection::open(storePath(), persistence::sqlite::OpenMode::ReadWrite, error);
    EXPECT_TRUE(connection) << error;
    return connection;
}

void executeOnStore(const std::string& sql) {
    auto connection = openStore();
    ASSERT_TRUE(connection);
    ASSERT_TRUE(connection->execute(sql)) << sql << ": " << connection->lastErrorMessage();
}

std::vector<StoredRow> storedRows() {
    auto connection = openStore();
    if (!connection) {
        return {};
    }
    auto statement = connection->prepare("SELECT Z_PK, ZNAME, ZLATITUDE, ZLONGITUDE, ZALTITUDE, "
                                         "ZRANGE, Z_ENT, Z_OPT, typeof(ZRANGE) FROM ZTRANSMITTERS "
                                         "ORDER BY Z_PK");
    EXPECT_TRUE(statement) << connection->lastErrorMessage();
    std::vector<StoredRow> rows;
    while (statement && statement->step() == StepResult::Row) {
        rows.push_back({statement->columnInt64(0), std::string{statement->columnText(1)},
                        statement->columnDouble(2), statement->columnDouble(3),
                        statement->columnDouble(4), statement->columnInt64(5),
                        statement->columnInt64(6), statement->columnInt64(7),
                        std::string{statement->columnText(8)}});
    }
    return rows;
}

void writeList(const std::string& text) {
    std::ofstream out{listPath(), std::ios::binary | std::ios::trunc};
    out << text;
    ASSERT_TRUE(out.good());
}

std::vector<StoredRow> seedListRows() {
    std::ifstream in{TF_SEED_ROWS};
    EXPECT_TRUE(in) << "cannot read " << TF_SEED_ROWS;
    std::vector<StoredRow> rows;
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line)) {
        std::vector<std::string> fields;
        for (std::size_t start = 0;;) {
            const auto end = line.find(';', start);
            fields.push_back(line.substr(start, end - start));
            if (end == std::string::npos) {
                break;
            }
            start = end + 1;
        }
        if (fields.size() != 5) {
            ADD_FAILURE() << "seed line without five fields: " << line;
            continue;
        }
        StoredRow row;
        row.key = static_cast<std::int64_t>(rows.size()) + 1;
        row.name = fields[0];
        row.latitude = std::stod(fields[1]);
        row.longitude = std::stod(fields[2]);
        row.altitude = std::stod(fields[3]);
        row.range = std::stoll(fields[4]);
        row.entity = 1;
        row.opt = 1;
        row.rangeType = "integer";
        rows.push_back(row);
    }
    return rows;
}

void onMyQ(const std::function<void()>& block) {
    TransmittersDatabase::transmittersDatabase()->getQueue()->sync(block);
}

std::vector<std::string> names(const std::vector<std::shared_ptr<Transmitters>>& rows) {
    std::vector<std::string> result;
    for (const auto& row : rows) {
        result.push_back(row->name());
    }
    return result;
}

NotificationCounter::NotificationCounter(std::string name) {
    foundation::NotificationCenter::defaultCenter().addObserver(
        this, std::move(name), [this](const foundation::Notification&) { ++m_count; });
}

NotificationCounter::~NotificationCounter() {
    foundation::NotificationCenter::defaultCenter().removeObserver(this);
}

LaunchedApp::LaunchedApp() : m_delegate{std::make_shared<AppDelegate>()} {
    dispatch::claimMainThread();
    dispatch::mainQueue().drain();
    ui::clearShownAlerts();
}

LaunchedApp::~LaunchedApp() {
    // The context, and with it its connection, goes on its own queue.
    onMyQ([this] {
        TransmittersDatabase::transmittersDatabase()->setContext(nullptr);
        m_delegate.reset();
    });
    dispatch::mainQueue().drain();
    ui::clearShownAlerts();
}

std::shared_ptr<TransmittersDatabase> LaunchedApp::database() const {
    return TransmittersDatabase::transmittersDatabase();
}

bool LaunchedApp::launch() {
    return m_delegate->applicationDidFinishLaunchingWithOptions(
        ui::Application::sharedApplication(), {});
}

std::vector<std::shared_ptr<ui::AlertView>> alertsShown() {
    dispatch::mainQueue().drain();
    return ui::shownAlerts();
}

} // namespace datatest
