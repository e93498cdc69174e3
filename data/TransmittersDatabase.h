#pragma once

#include "data/Transmitters.h"
#include "platform/dispatch/Queue.h"
#include "platform/location/Coordinate2D.h"
#include "platform/persistence/Context.h"
#include "platform/persistence/Sqlite.h"
#include "platform/ui/AlertView.h"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class TransmitterList;

// The process's one way to the transmitter store: the queue "myQ" that every query runs on,
// the two queries, and the import of the CSV transmitter list, which writes the store's file
// through a connection of its own. It is the delegate of the import's alerts, and does
// nothing when they are dismissed.
class TransmittersDatabase final : public ui::AlertViewDelegate,
                                   public std::enable_shared_from_this<TransmittersDatabase> {
public:
    // The shared instance, from any thread.
    static std::shared_ptr<TransmittersDatabase> transmittersDatabase();

    // The serial queue "myQ"; main thread only.
    std::shared_ptr<dispatch::Queue> getQueue();

    // Both queries run in blocks on "myQ" only, read the table as it stands, and end the
    // process when the store fails them. Rows come in the store's order.
    std::vector<std::shared_ptr<Transmitters>> getAllTransmitters();
    // The same rows, each handed to visit as it is read; the store lets go of a row once visit
    // returns, so that a caller that keeps only what it makes of the rows never holds them all.
    using RowVisitor = std::function<void(std::shared_ptr<Transmitters>)>;
    void getAllTransmitters(const RowVisitor& visit);
    // The rows within 0.2 degrees of latitude and 0.3 degrees of longitude of the position,
    // the bounds included; the box is not wrapped at 180 degrees.
    std::vector<std::shared_ptr<Transmitters>>
    getTransmittersAroundLocation(location::Coordinate2D location);

    const std::shared_ptr<persistence::Context>& context() const { return m_context; }
    // Set by the launch, before any query.
    void setContext(std::shared_ptr<persistence::Context> context) {
        m_context = std::move(context);
    }

    // Replaces the table's rows with those of Documents/coordinates.csv, in one transaction,
    // on the calling thread, and posts "loadingDataFinished" once, whatever happens. Clears
    // "databaseNeedsUpdate", before the post, only when the list's rows are in the store; a
    // missing or unreadable list, or a store that refuses the rows, leaves the old rows in
    // place. What fails inside is told on the console ("Error = ..."), a store that cannot
    // take the rows with a DATABASE ERROR alert too; only what an observer of the post throws
    // comes out, once the flag and the post are done.
    void updateTransmitters();

    // The import's steps. Degrees, minutes and seconds separated by single blanks, as decimal
    // degrees in single precision; 0, with an alert, for fewer than three parts or a value
    // beyond single precision. Past the first ten of an import, the alert waits for its end.
    float convertCordsWithName(std::string_view cords, std::string_view name);
    // One row on the import's connection; false, with an alert, when the store refused it.
    bool insertDataWithAttitiudeAndLongitiudeAboveGroundAndRange(std::string_view name,
                                                                 float latitude, float longitude,
                                                                 std::string_view height,
                                                                 std::string_view range);
    // Deletes every row on the import's connection; false, with an alert, when it failed.
    bool cleanAllData();

private:
    TransmittersDatabase() = default;

    // A request for every transmitter; the process ends when there is no context yet.
    persistence::FetchRequest transmittersRequest() const;
    std::vector<std::shared_ptr<Transmitters>> fetch(const persistence::FetchRequest& request);
    void fetch(const persistence::FetchRequest& request, const RowVisitor& visit);
    // Drops the table's indexes, handing back the statements that make them again.
    bool dropIndexes(persistence::sqlite::Connection& connection,
                     std::vector<std::string>& indexes);
    // The import between its start and its post: whether the list's rows are now the table's.
    bool importList();
    bool replaceRowsWithList(TransmitterList& list, const std::filesystem::path& listPath);
    void showAlert(std::string title, std::string message);

    std::shared_ptr<persistence::Context> m_context;
    std::shared_ptr<dispatch::Queue> m_queue;

    // One import at a time owns the import's connection and its insert statement; the lock
    // is not held while "loadingDataFinished" is posted, so its observers may start another.
    std::mutex m_importMutex;
    std::unique_ptr<persistence::sqlite::Connection> m_importConnection;
    std::optional<persistence::sqlite::Statement> m_insertStatement;
    // This import's bad coordinates: those with an alert of their own, those without, and the
    // lines that hold one of the latter.
    std::size_t m_csvAlertsSent{0};
    std::size_t m_untoldCords{0};
    std::size_t m_linesWithUntoldCords{0};
};
