#pragma once

#include "platform/storage/Client.h"

#include <chrono>
#include <future>
#include <memory>
#include <optional>
#include <thread>

namespace storage_test {

// A finished request as its continuation saw it, and the thread it ran on.
template <typename Outcome>
struct Finished {
    Outcome outcome;
    std::thread::id thread;
};

// Sends with `send(continuation)` and waits for the continuation; empty when it has not run
// within `limit`.
template <typename Outcome, typename Send>
std::optional<Finished<Outcome>>
waitFor(Send&& send, std::chrono::milliseconds limit = std::chrono::seconds{20}) {
    auto promise = std::make_shared<std::promise<Finished<Outcome>>>();
    auto future = promise->get_future();
    send([promise](const Outcome& outcome) {
        promise->set_value(Finished<Outcome>{outcome, std::this_thread::get_id()});
    });
    if (future.wait_for(limit) != std::future_status::ready) {
        return std::nullopt;
    }
    return future.get();
}

inline std::optional<Finished<storage::ListObjectsOutcome>>
listAndWait(storage::Client& client, std::string bucket = "kvarnelbux") {
    return waitFor<storage::ListObjectsOutcome>([&](auto continuation) {
        client.listObjects(storage::ListObjectsRequest{std::move(bucket)}, std::move(continuation));
    });
}

inline std::optional<Finished<storage::DownloadOutcome>>
downloadAndWait(storage::Client& client, std::string key, std::filesystem::path target,
                std::string bucket = "kvarnelbux") {
    return waitFor<storage::DownloadOutcome>([&](auto continuation) {
        client.download(
            storage::DownloadRequest{std::move(bucket), std::move(key), std::move(target)},
            std::move(continuation));
    });
}

} // namespace storage_test
