#include "tests/support/StoreRows.h"

#include "platform/persistence/Sqlite.h"

#include <optional>
#include <string>

namespace testsupport {

std::int64_t rowCount(const std::filesystem::path& store) {
    std::string error;
    auto connection = persistence::sqlite::Connection::open(
        store, persistence::sqlite::OpenMode::ReadWrite, error);
    auto count =
        connection ? connection->prepare("SELECT count(*) FROM ZTRANSMITTERS") : std::nullopt;
    if (!count || count->step() != persistence::sqlite::StepResult::Row) {
        return -1;
    }
    return count->columnInt64(0);
}

} // namespace testsupport
