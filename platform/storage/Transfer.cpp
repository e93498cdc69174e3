#include "platform/storage/Transfer.h"

#include "platform/foundation/TemporaryFile.h"
#include "platform/storage/Console.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <curl/curl.h>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <pugixml.hpp>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace storage {
namespace {

// S3 refuses a signature whose payload hash is not given; every request here has no body.
constexpr const char* emptyPayloadHashHeader =
    "x-amz-content-sha256: e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";
// One page holds at most a thousand entries, far below this.
constexpr std::size_t listingLimit = 16 * 1024 * 1024;
// Enough of an error answer for its code and message.
constexpr std::size_t errorBodyLimit = 64 * 1024;

// Where an answer's body goes: a 200 body of a download into the file, anything else into text.
struct Body {
    CURL* handle{nullptr};
    int file{-1};
    std::string text{};
    std::uint64_t received{0};
    bool tooLarge{false};
    int writeError{0};
    // The answer's Last-Modified, in seconds since 1970; -1 when it has none.
    curl_off_t lastModified{-1};
};

std::size_t receive(char* data, std::size_t size, std::size_t count, void* context) {
    auto& body = *static_cast<Body*>(context);
    const std::size_t length = size * count;
    long status = 0;
    if (curl_easy_getinfo(body.handle, CURLINFO_RESPONSE_CODE, &status) != CURLE_OK) {
        status = 0;
    }
    if (status == 200 && body.file >= 0) {
        std::size_t written = 0;
        while (written < length) {
            const ssize_t now = ::write(body.file, data + written, length - written);
            if (now < 0) {
                if (errno == EINTR) {
                    continue;
                }
                body.writeError = errno;
                return 0;
            }
            written += static_cast<std::size_t>(now);
        }
    } else if (status == 200) {
        if (body.text.size() + length > listingLimit) {
            body.tooLarge = true;
            return 0;
        }
        body.text.append(data, length);
    } else {
        const std::size_t room = errorBodyLimit - std::min(errorBodyLimit, body.text.size());
        body.text.append(data, std::min(length, room));
    }
    body.received += length;
    return length;
}

int onProgress(void* context, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<const std::atomic<bool>*>(context)->load() ? 1 : 0;
}

// Thread-safe, unlike strerror.
std::string describe(int error) {
    return std::generic_category().message(error);
}

bool isTransient(CURLcode code) {
    switch (code) {
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
    case CURLE_HTTP2:
    case CURLE_PARTIAL_FILE:
    case CURLE_OPERATION_TIMEDOUT:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_HTTP2_STREAM:
        return true;
    default:
        return false;
    }
}

// Server text in our messages: printable ASCII only, and not too long.
std::string printable(std::string_view text, std::size_t limit = 300) {
    std::string result;
    for (const unsigned char c : text.substr(0, limit)) {
        result.push_back(c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '?');
    }
    return result;
}

// " (Code: Message)" from an S3 error document, or nothing.
std::string describeErrorAnswer(const std::string& text) {
    pugi::xml_document document;
    if (!document.load_buffer(text.data(), text.size())) {
        return {};
    }
    const auto root = document.child("Error");
    const std::string code = root.child("Code").text().get();
    const std::string message = root.child("Message").text().get();
    if (code.empty() && message.empty()) {
        return {};
    }
    return " (" + printable(code) + (message.empty() ? "" : ": " + printable(message)) + ")";
}

// The result of one attempt. A transient error is worth one more attempt.
struct Exchange {
    std::optional<Error> error{};
    bool transient{false};
};

Exchange failed(ErrorKind kind, std::string message, bool transient = false, long status = 0) {
    return Exchange{Error{kind, std::move(message), status}, transient};
}

Exchange exchange(const TransferSettings& settings, const std::string& url, Body& body,
                  const std::atomic<bool>& stopping, const std::string& what) {
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> handle{curl_easy_init(),
                                                               &curl_easy_cleanup};
    std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headers{
        curl_slist_append(nullptr, emptyPayloadHashHeader), &curl_slist_free_all};
    if (!handle || !headers) {
        return failed(ErrorKind::Configuration, what + " failed: no HTTP request could be made");
    }
    body.handle = handle.get();

    const std::string signing = "aws:amz:" + settings.region + ":s3";
    const std::string secret{settings.credentials.secretAccessKey.reveal()};
    const long idleSeconds =
        std::max<long>(1, static_cast<long>((settings.requestTimeout.count() + 999) / 1000));
    char detail[CURL_ERROR_SIZE] = {};
    CURLcode setup = CURLE_OK;
    const auto set = [&](CURLoption option, auto value) {
        if (setup == CURLE_OK) {
            setup = curl_easy_setopt(handle.get(), option, value);
        }
    };
    set(CURLOPT_ERRORBUFFER, detail);
    set(CURLOPT_URL, url.c_str());
    set(CURLOPT_PROTOCOLS_STR, "http,https");
    set(CURLOPT_NOSIGNAL, 1L);
    // A key's "." and ".." segments are part of its name, not steps in a path.
    set(CURLOPT_PATH_AS_IS, 1L);
    if (settings.endpoint.isLoopback()) {
        // An empty proxy overrides the proxy variables of the environment.
        set(CURLOPT_PROXY, "");
    }
    set(CURLOPT_SSL_VERIFYPEER, 1L);
    set(CURLOPT_SSL_VERIFYHOST, 2L);
    set(CURLOPT_AWS_SIGV4, signing.c_str());
    set(CURLOPT_USERNAME, settings.credentials.accessKeyId.c_str());
    set(CURLOPT_PASSWORD, secret.c_str());
    set(CURLOPT_HTTPHEADER, headers.get());
    set(CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(settings.requestTimeout.count()));
    set(CURLOPT_LOW_SPEED_LIMIT, 1L);
    set(CURLOPT_LOW_SPEED_TIME, idleSeconds);
    set(CURLOPT_TIMEOUT_MS, static_cast<long>(settings.resourceTimeout.count()));
    set(CURLOPT_WRITEFUNCTION, &receive);
    set(CURLOPT_WRITEDATA, &body);
    set(CURLOPT_NOPROGRESS, 0L);
    set(CURLOPT_XFERINFOFUNCTION, &onProgress);
    set(CURLOPT_XFERINFODATA, const_cast<std::atomic<bool>*>(&stopping));
    set(CURLOPT_FILETIME, 1L);
    if (setup != CURLE_OK) {
        return failed(ErrorKind::Configuration,
                      what + " failed: the HTTP library refused a setting (" +
                          curl_easy_strerror(setup) + ")");
    }

    const CURLcode code = curl_easy_perform(handle.get());
    const std::string reason = detail[0] != '\0' ? detail : curl_easy_strerror(code);
    if (code == CURLE_ABORTED_BY_CALLBACK && stopping) {
        return failed(ErrorKind::Cancelled, what + " was cancelled: the client was shut down");
    }
    if (code == CURLE_WRITE_ERROR && body.writeError != 0) {
        return failed(ErrorKind::File, what + " failed: the file could not be written (" +
                                           describe(body.writeError) + ")");
    }
    if (code == CURLE_WRITE_ERROR && body.tooLarge) {
        return failed(ErrorKind::Response, what + " failed: the answer is larger than " +
                                               std::to_string(listingLimit) + " bytes");
    }
    if (code == CURLE_OPERATION_TIMEDOUT) {
        return failed(ErrorKind::Timeout, what + " timed out: " + reason, true);
    }
    if (code != CURLE_OK) {
        return failed(ErrorKind::Network, what + " failed: " + reason, isTransient(code));
    }

    long status = 0;
    curl_off_t announced = -1;
    if (curl_easy_getinfo(handle.get(), CURLINFO_RESPONSE_CODE, &status) != CURLE_OK ||
        curl_easy_getinfo(handle.get(), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced) !=
            CURLE_OK ||
        curl_easy_getinfo(handle.get(), CURLINFO_FILETIME_T, &body.lastModified) != CURLE_OK) {
        return failed(ErrorKind::Network, what + " failed: the answer's status cannot be read");
    }
    if (status != 200) {
        return failed(ErrorKind::Http,
                      what + " failed: the server answered HTTP " + std::to_string(status) +
                          describeErrorAnswer(body.text),
                      status >= 500, status);
    }
    if (announced >= 0 && body.received != static_cast<std::uint64_t>(announced)) {
        return failed(ErrorKind::Network,
                      what + " failed: the answer was cut off after " +
                          std::to_string(body.received) + " of " + std::to_string(announced) +
                          " bytes",
                      true);
    }
    return {};
}

Error cancelled(const std::string& what) {
    return Error{ErrorKind::Cancelled, what + " was cancelled: the client was shut down"};
}

// The name of an unfinished download beside its target: "." + the target's name (shortened so
// that the whole stays within the name limit) + ".part-" + six characters.
constexpr std::string_view partMarker = ".part-";

std::filesystem::path folderOf(const std::filesystem::path& target) {
    return target.parent_path().empty() ? std::filesystem::path{"."} : target.parent_path();
}

std::string partPattern(const std::filesystem::path& target) {
    return folderOf(target) /
           ('.' + target.filename().string().substr(0, 200) + std::string{partMarker} + "XXXXXX");
}

bool isPartName(const std::string& name) {
    const auto marker = name.rfind(partMarker);
    return name.size() > 1 && name.front() == '.' && marker != std::string::npos && marker > 1 &&
           name.size() == marker + partMarker.size() + 6;
}

struct Attempt {
    DownloadOutcome outcome;
    bool transient{false};
};

Attempt downloadOnce(const TransferSettings& settings, const DownloadRequest& request,
                     const std::string& url, const std::atomic<bool>& stopping,
                     const std::string& what) {
    int error = 0;
    // Where the file system gives unfinished files no name, the hidden name is only the
    // moment of the rename.
    auto temporary =
        foundation::TemporaryFile::beside(request.target, partPattern(request.target), error);
    if (!temporary) {
        return {Error{ErrorKind::File, what + " failed: no file can be made beside " +
                                           request.target.string() + " (" + describe(error) + ")"}};
    }
    Body body;
    body.file = temporary->file();
    auto result = exchange(settings, url, body, stopping, what);
    if (result.error) {
        return {std::move(*result.error), result.transient};
    }
    // The file carries the object's date, not the device's: a check compares the two, and a
    // server whose clock runs ahead would otherwise have the object fetched at every check.
    if (body.lastModified >= 0) {
        const timespec times[2] = {{0, UTIME_OMIT}, {static_cast<time_t>(body.lastModified), 0}};
        if (::futimens(temporary->file(), times) != 0) {
            return {Error{ErrorKind::File, what + " failed: " + request.target.string() +
                                               " could not be dated (" + describe(errno) + ")"}};
        }
    }
    if (const int failure = temporary->replace(request.target); failure != 0) {
        return {Error{ErrorKind::File, what + " failed: " + request.target.string() +
                                           " could not be replaced (" + describe(failure) + ")"}};
    }
    return {DownloadResult{request.target, body.received}};
}

} // namespace

ListObjectsOutcome runListObjects(const TransferSettings& settings,
                                  const ListObjectsRequest& request,
                                  const std::atomic<bool>& stopping) {
    const std::string what = "the listing of bucket " + printable(request.bucket);
    const std::string url = settings.endpoint.url(request.bucket, "");
    for (int attempt = 0;; ++attempt) {
        if (stopping) {
            return cancelled(what);
        }
        Body body;
        auto result = exchange(settings, url, body, stopping, what);
        if (!result.error) {
            return parseListObjects(body.text);
        }
        if (!result.transient || attempt >= settings.maxRetryCount) {
            return std::move(*result.error);
        }
    }
}

DownloadOutcome runDownload(const TransferSettings& settings, const DownloadRequest& request,
                            const std::atomic<bool>& stopping) {
    const std::string what = "the download of " + printable(request.key);
    const std::string url = settings.endpoint.url(request.bucket, request.key);
    for (int attempt = 0;; ++attempt) {
        if (stopping) {
            return cancelled(what);
        }
        auto result = downloadOnce(settings, request, url, stopping, what);
        if (result.outcome.succeeded() || !result.transient || attempt >= settings.maxRetryCount) {
            return std::move(result.outcome);
        }
    }
}

void removeUnfinishedDownloads(const std::filesystem::path& folder) {
    std::error_code error;
    std::filesystem::recursive_directory_iterator entries{folder, error};
    for (const auto end = std::filesystem::recursive_directory_iterator{}; !error && entries != end;
         entries.increment(error)) {
        if (!entries->is_regular_file(error) || !isPartName(entries->path().filename().string())) {
            continue;
        }
        std::error_code removal;
        if (!std::filesystem::remove(entries->path(), removal)) {
            consoleLine("an unfinished download " + entries->path().string() +
                        " cannot be removed: " + removal.message());
        }
    }
    if (error) {
        consoleLine("unfinished downloads in " + folder.string() +
                    " cannot be looked for: " + error.message());
    }
}

bool initialiseHttpLibrary() {
    static const bool ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    return ready;
}

} // namespace storage
