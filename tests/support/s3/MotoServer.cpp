#include "tests/support/s3/MotoServer.h"

#include "platform/storage/Endpoint.h"
#include "platform/storage/Transfer.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <curl/curl.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <pugixml.hpp>
#include <random>
#include <stdexcept>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace testsupport {
namespace {

using namespace std::chrono_literals;

// Make the user, give it its policy, make its key: the calls moto lets through unsigned.
constexpr int setUpCallCount = 3;
// How long the server is given to end after SIGTERM before it is killed.
constexpr std::chrono::milliseconds stopGrace = 5s;
// The set-up calls carry a signature only so that moto routes them to IAM; it checks none of
// the first setUpCallCount calls, so any key pair will do for them.
const storage::StaticCredentials routingOnly{"AKIAROUTINGONLY00000",
                                             storage::Secret{"routing-only"}};
constexpr const char* userName = "transmitter-finder-test";
constexpr const char* s3Policy =
    R"({"Version":"2012-10-17","Statement":[{"Effect":"Allow","Action":"s3:*","Resource":"*"}]})";

[[noreturn]] void fail(const std::string& what) {
    throw std::runtime_error{"moto_server: " + what};
}

struct Answer {
    long status{0};
    std::string body{};
};

std::size_t collect(char* data, std::size_t size, std::size_t count, void* context) {
    static_cast<std::string*>(context)->append(data, size * count);
    return size * count;
}

// One request signed with SigV4 for `scope` ("aws:amz:<region>:<service>").
Answer send(const std::string& method, const std::string& url, const std::string& scope,
            const storage::StaticCredentials& credentials, const std::string& body,
            const std::string& contentType) {
    if (!storage::initialiseHttpLibrary()) {
        fail("the HTTP library could not be started");
    }
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> handle{curl_easy_init(),
                                                               &curl_easy_cleanup};
    if (!handle) {
        fail("no HTTP handle");
    }
    curl_slist* headers = nullptr;
    // S3 accepts a body that is not part of the signature when it says so.
    for (const std::string& header :
         {std::string{"x-amz-content-sha256: UNSIGNED-PAYLOAD"}, "Content-Type: " + contentType}) {
        curl_slist* longer = curl_slist_append(headers, header.c_str());
        if (longer == nullptr) {
            curl_slist_free_all(headers);
            fail("no header list");
        }
        headers = longer;
    }
    std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headerList{headers,
                                                                           &curl_slist_free_all};
    const std::string secret{credentials.secretAccessKey.reveal()};
    Answer answer;
    CURLcode setup = CURLE_OK;
    const auto set = [&](CURLoption option, auto value) {
        if (setup == CURLE_OK) {
            setup = curl_easy_setopt(handle.get(), option, value);
        }
    };
    set(CURLOPT_URL, url.c_str());
    set(CURLOPT_NOSIGNAL, 1L);
    set(CURLOPT_TIMEOUT, 30L);
    set(CURLOPT_CUSTOMREQUEST, method.c_str());
    if (!body.empty()) {
        set(CURLOPT_POSTFIELDS, body.c_str());
        set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    }
    set(CURLOPT_AWS_SIGV4, scope.c_str());
    set(CURLOPT_USERNAME, credentials.accessKeyId.c_str());
    set(CURLOPT_PASSWORD, secret.c_str());
    set(CURLOPT_HTTPHEADER, headerList.get());
    set(CURLOPT_WRITEFUNCTION, &collect);
    set(CURLOPT_WRITEDATA, &answer.body);
    if (setup != CURLE_OK) {
        fail(std::string{"request not set up: "} + curl_easy_strerror(setup));
    }
    const CURLcode code = curl_easy_perform(handle.get());
    if (code != CURLE_OK) {
        fail(method + " " + url + ": " + curl_easy_strerror(code));
    }
    if (curl_easy_getinfo(handle.get(), CURLINFO_RESPONSE_CODE, &answer.status) != CURLE_OK) {
        fail("no status for " + method + " " + url);
    }
    return answer;
}

std::string escaped(const std::string& text) {
    char* escaped = curl_easy_escape(nullptr, text.c_str(), static_cast<int>(text.size()));
    if (escaped == nullptr) {
        fail("cannot escape a form value");
    }
    std::string result{escaped};
    curl_free(escaped);
    return result;
}

// A loopback address of this server's own, 127.a.b.c at random: test programs run side by side,
// and a port picked on 127.0.0.1 could be handed to two of them in the moment before moto binds
// it, after which one set-up would talk to the other's server.
std::uint32_t ownLoopbackAddress() {
    std::random_device random;
    std::uniform_int_distribution<std::uint32_t> part{1, 254};
    return (127u << 24) | (part(random) << 16) | (part(random) << 8) | part(random);
}

std::string dotted(std::uint32_t host) {
    return std::to_string(host >> 24) + "." + std::to_string((host >> 16) & 0xff) + "." +
           std::to_string((host >> 8) & 0xff) + "." + std::to_string(host & 0xff);
}

// A port of that address that was free a moment ago; moto binds it itself, so another process
// may still win it in between: launch() then tries again.
int freeLoopbackPort(std::uint32_t host) {
    const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(host);
    socklen_t length = sizeof address;
    const bool bound = socket >= 0 &&
                       ::bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                       ::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length) == 0;
    if (socket >= 0) {
        ::close(socket);
    }
    if (!bound) {
        fail(std::string{"no free loopback port: "} + std::strerror(errno));
    }
    return ntohs(address.sin_port);
}

bool accepts(std::uint32_t host, int port) {
    const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socket < 0) {
        return false;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(host);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    const bool connected =
        ::connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(socket);
    return connected;
}

bool isExecutable(const std::filesystem::path& file) {
    return ::access(file.c_str(), X_OK) == 0 && !std::filesystem::is_directory(file);
}

} // namespace

std::filesystem::path findMotoServer() {
    std::vector<std::filesystem::path> folders;
    if (const char* path = std::getenv("PATH")) {
        std::string_view rest{path};
        while (!rest.empty()) {
            const auto colon = rest.find(':');
            folders.emplace_back(rest.substr(0, colon));
            rest = colon == std::string_view::npos ? std::string_view{} : rest.substr(colon + 1);
        }
    }
    if (const char* home = std::getenv("HOME")) {
        folders.emplace_back(std::filesystem::path{home} / ".pyenv/shims");
    }
    folders.emplace_back("/root/.pyenv/shims");
    for (const auto& folder : folders) {
        if (!folder.empty() && isExecutable(folder / "moto_server")) {
            return folder / "moto_server";
        }
    }
    return {};
}

std::unique_ptr<MotoServer> MotoServer::start() {
    auto server = launch(false);
    server->makeUserWithKey();
    return server;
}

std::unique_ptr<MotoServer> MotoServer::startWithSelfSignedTls() {
    return launch(true);
}

std::unique_ptr<MotoServer> MotoServer::launch(bool tls) {
    const auto program = findMotoServer();
    if (program.empty()) {
        fail("not found on PATH, in ~/.pyenv/shims or in /root/.pyenv/shims; the S3 tests need "
             "it (pip install 'moto[server]')");
    }
    std::string lastLog;
    for (int attempt = 0; attempt < 3; ++attempt) {
        const std::uint32_t host = ownLoopbackAddress();
        const std::string port = std::to_string(freeLoopbackPort(host));
        std::vector<std::string> arguments{program.string(), "-H", dotted(host), "-p", port};
        if (tls) {
            arguments.emplace_back("-s");
        }
        std::vector<std::string> environment;
        for (auto& entry : environmentOfThisProcess()) {
            if (!entry.starts_with("INITIAL_NO_AUTH_ACTION_COUNT=")) {
                environment.push_back(std::move(entry));
            }
        }
        if (!tls) {
            environment.push_back("INITIAL_NO_AUTH_ACTION_COUNT=" + std::to_string(setUpCallCount));
        }

        // Read once the server is up or gone; the server goes on writing into it, unnamed.
        char logName[] = "/tmp/tf-moto-log-XXXXXX";
        const int log = ::mkostemp(logName, O_CLOEXEC);
        if (log < 0) {
            fail(std::string{"no log file: "} + std::strerror(errno));
        }
        ::close(log);
        auto process =
            std::make_unique<Process>(std::move(arguments), environment, logName, logName, true);
        if (!process->started()) {
            ::unlink(logName);
            fail(process->startError());
        }

        const auto deadline = std::chrono::steady_clock::now() + 30s;
        bool exited = false;
        bool ready = false;
        while (!ready && !exited && std::chrono::steady_clock::now() < deadline) {
            exited = process->ended();
            ready = !exited && accepts(host, std::stoi(port));
            if (!ready && !exited) {
                std::this_thread::sleep_for(20ms);
            }
        }
        lastLog = fileText(logName);
        ::unlink(logName);
        if (ready) {
            return std::unique_ptr<MotoServer>{
                new MotoServer{std::move(process), dotted(host), std::stoi(port), tls}};
        }
        if (!exited) {
            process->stop(stopGrace);
            fail("did not accept connections within 30 s; its output:\n" + lastLog);
        }
        if (lastLog.find("in use") == std::string::npos) {
            break; // not a lost race for the port: trying again would fail the same way
        }
    }
    fail("exited at start; its output:\n" + lastLog);
}

MotoServer::~MotoServer() {
    m_process->stop(stopGrace);
}

std::string MotoServer::endpoint() const {
    return (m_tls ? "https://" : "http://") + m_host + ":" + std::to_string(m_port);
}

void MotoServer::makeUserWithKey() {
    const std::string iam = endpoint() + "/";
    const std::string scope = "aws:amz:us-east-1:iam";
    const std::string form = "application/x-www-form-urlencoded";
    const std::string user = std::string{"&UserName="} + userName + "&Version=2010-05-08";
    const std::string calls[setUpCallCount] = {
        "Action=CreateUser" + user,
        "Action=PutUserPolicy" + user + "&PolicyName=s3-all&PolicyDocument=" + escaped(s3Policy),
        "Action=CreateAccessKey" + user,
    };
    Answer answer;
    for (const auto& call : calls) {
        answer = send("POST", iam, scope, routingOnly, call, form);
        if (answer.status != 200) {
            fail("the IAM set-up call \"" + call.substr(0, call.find('&')) + "\" answered " +
                 std::to_string(answer.status) + ": " + answer.body);
        }
    }
    pugi::xml_document document;
    document.load_buffer(answer.body.data(), answer.body.size());
    const auto key =
        document.child("CreateAccessKeyResponse").child("CreateAccessKeyResult").child("AccessKey");
    m_credentials =
        storage::StaticCredentials{key.child("AccessKeyId").text().get(),
                                   storage::Secret{key.child("SecretAccessKey").text().get()}};
    if (m_credentials.accessKeyId.empty() || m_credentials.secretAccessKey.empty()) {
        fail("CreateAccessKey gave no key pair");
    }
}

namespace {

std::string objectUrl(const std::string& endpoint, const std::string& bucket,
                      const std::string& key) {
    const auto parsed = storage::Endpoint::parse(endpoint);
    if (!parsed.succeeded()) {
        fail(parsed.error()->message);
    }
    return parsed.result().url(bucket, key);
}

void expectStatus(const Answer& answer, const std::string& what) {
    if (answer.status < 200 || answer.status > 299) {
        fail(what + " answered " + std::to_string(answer.status) + ": " + answer.body);
    }
}

} // namespace

void MotoServer::createBucket(const std::string& bucket) {
    const std::string configuration =
        R"(<CreateBucketConfiguration xmlns="http://s3.amazonaws.com/doc/2006-03-01/">)"
        "<LocationConstraint>eu-west-1</LocationConstraint></CreateBucketConfiguration>";
    expectStatus(send("PUT", objectUrl(endpoint(), bucket, ""), "aws:amz:eu-west-1:s3",
                      m_credentials, configuration, "application/xml"),
                 "CreateBucket " + bucket);
}

void MotoServer::putObject(const std::string& bucket, const std::string& key,
                           const std::string& content) {
    expectStatus(send("PUT", objectUrl(endpoint(), bucket, key), "aws:amz:eu-west-1:s3",
                      m_credentials, content, "application/octet-stream"),
                 "PutObject " + key);
}

void MotoServer::deleteObject(const std::string& bucket, const std::string& key) {
    expectStatus(send("DELETE", objectUrl(endpoint(), bucket, key), "aws:amz:eu-west-1:s3",
                      m_credentials, "", "application/octet-stream"),
                 "DeleteObject " + key);
}

std::vector<storage::ObjectSummary> MotoServer::listObjects(const std::string& bucket) {
    const auto answer = send("GET", objectUrl(endpoint(), bucket, ""), "aws:amz:eu-west-1:s3",
                             m_credentials, "", "application/octet-stream");
    expectStatus(answer, "ListObjects " + bucket);
    const auto listing = storage::parseListObjects(answer.body);
    if (!listing.succeeded()) {
        fail(listing.error()->message);
    }
    return listing.result().contents;
}

} // namespace testsupport
