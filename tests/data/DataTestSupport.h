#pragma once

#include "data/AppDelegate.h"
#include "data/TransmittersDatabase.h"
#include "platform/persistence/Sqlite.h"
#include "tests/support/ScopedHome.h"

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace datatest {

// A row of ZTRANSMITTERS as SQLite holds it, read past the store stack.
struct StoredRow {
    std::int64_t key{0};
    std::string name;
    double latitude{0.0};
    double longitude{0.0};
    double altitude{0.0};
    std::int64_t range{0};
    std::int64_t entity{0};
    std::int64_t opt{0};
    std::string rangeType;

    friend bool operator==(const StoredRow&, const StoredRow&) = default;
};

std::ostream& operator<<(std::ostream& out, const StoredRow& row);

std::filesystem::path storePath();
std::filesystem::path listPath();

// Opens the store's file on a connection of the test's own.
std::unique_ptr<persistence::sqlite::Connection> openStore();
// Runs SQL on the store past the stack; fails the test when it does not run.
void executeOnStore(const std::string& sql);
std::vector<StoredRow> storedRows();

void writeList(const std::string& text);

// The rows of the seed list in resources/, as the seed store should hold them.
std::vector<StoredRow> seedListRows();

// Runs the block on "myQ" and waits for it.
void onMyQ(const std::function<void()>& block);
std::vector<std::string> names(const std::vector<std::shared_ptr<Transmitters>>& rows);

// Counts the notifications of one name, on whatever thread they are posted.
class NotificationCounter {
public:
    explicit NotificationCounter(std::string name);
    ~NotificationCounter();
    NotificationCounter(const NotificationCounter&) = delete;
    NotificationCounter& operator=(const NotificationCounter&) = delete;

    int count() const { return m_count.load(); }

private:
    std::atomic<int> m_count{0};
};

// A scoped home with a launched app: the store reset from the seed, the context made on
// "myQ" and handed to TransmittersDatabase. The shared TransmittersDatabase and its queue
// live on from test to test; each test gets a new home, a new stack and a new context, and
// the context is let go on "myQ" before the home goes.
class LaunchedApp {
public:
    LaunchedApp();
    ~LaunchedApp();

    AppDelegate& delegate() { return *m_delegate; }
    std::shared_ptr<TransmittersDatabase> database() const;
    bool launch();

private:
    testsupport::ScopedHome m_home;
    std::shared_ptr<AppDelegate> m_delegate;
};

// Shows the alerts the main queue holds and returns those shown so far.
std::vector<std::shared_ptr<ui::AlertView>> alertsShown();

} // namespace datatest
