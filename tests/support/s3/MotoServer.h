#pragma once

#include "platform/storage/ListObjects.h"
#include "platform/storage/StaticCredentials.h"
#include "tests/support/Process.h"

#include <filesystem>
#include <memory>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace testsupport {

// A moto_server of its own on a loopback address and port of its own, with signature checking on:
// the first three calls (make an IAM user, give it an s3:* policy, make its access key) go
// unchecked, and every later request must carry a valid SigV4 signature of that key. The server is
// stopped by its process id when this object goes (and by the system if the test process dies
// first).
//
// moto sets an object's last-modified time to the moment of its upload, in whole seconds;
// a test that needs an object older or newer than a local file dates the local file instead.
class MotoServer {
public:
    // Throws std::runtime_error, with the reason, when moto_server is not installed or does not
    // come up: a test that needs it fails, it is never skipped.
    static std::unique_ptr<MotoServer> start();
    // Serves https with a self-signed certificate, and makes no user: for showing that the
    // client refuses a certificate it cannot verify.
    static std::unique_ptr<MotoServer> startWithSelfSignedTls();
    ~MotoServer();
    MotoServer(const MotoServer&) = delete;
    MotoServer& operator=(const MotoServer&) = delete;

    // "http://127.a.b.c:<port>", on a loopback address of its own (https for the TLS server).
    std::string endpoint() const;
    // The key pair the server accepts (empty for the TLS server).
    const storage::StaticCredentials& credentials() const { return m_credentials; }
    pid_t pid() const { return m_process->pid(); }

    // Requests of our own, signed with credentials(); each throws std::runtime_error with the
    // server's answer when it fails.
    void createBucket(const std::string& bucket);
    void putObject(const std::string& bucket, const std::string& key, const std::string& content);
    void deleteObject(const std::string& bucket, const std::string& key);
    std::vector<storage::ObjectSummary> listObjects(const std::string& bucket);

private:
    MotoServer(std::unique_ptr<Process> process, std::string host, int port, bool tls)
        : m_process{std::move(process)}, m_host{std::move(host)}, m_port{port}, m_tls{tls} {}
    static std::unique_ptr<MotoServer> launch(bool tls);
    void makeUserWithKey();

    std::unique_ptr<Process> m_process;
    std::string m_host{};
    int m_port{0};
    bool m_tls{false};
    storage::StaticCredentials m_credentials{};
};

// Where moto_server is: on PATH, else in the pyenv shims of the user's or root's home. Empty
// when it is nowhere.
std::filesystem::path findMotoServer();

} // namespace testsupport
