#pragma once
// The product's SFTP store: one upload per session, the host key pinned.

#include <string>

#include "engine/services/sftp_client.h"

namespace tovi {

// Where a file goes: the store's address, its account and the folder.
struct SftpPlace {
    std::string host;
    int port = 22;
    std::string user;
    std::string password;
    std::string folder;
};

struct SftpSettings {
    std::string host_key;  // SFTP_HOST_KEY: "SHA256:<base64>" as OpenSSH prints it
    sftp::Limits limits;
};

class SftpStore {
public:
    explicit SftpStore(SftpSettings settings) : settings_(std::move(settings)) {}
    virtual ~SftpStore() = default;

    const SftpSettings& settings() const { return settings_; }

    // Uploads `local_path` into folder `sftp_dir` under `remote_path` (taken
    // inside `sftp_dir` unless absolute), replacing a remote file of that
    // name. The server's host key must match the pinned key before the
    // password is sent; with no key pinned nothing is connected. The channel
    // and the connection are closed in every case. Every failure is thrown
    // (sftp::Error) with its text, which never holds the password.
    virtual void upload(const std::string& local_path, const std::string& remote_path, const std::string& sftp_host,
                        int sftp_port, const std::string& sftp_user, const std::string& sftp_pass,
                        const std::string& sftp_dir) const;

    // Removes `remote_path` from folder `sftp_dir`, under the same host-key
    // and close rules as upload; a file already gone counts as removed.
    virtual void remove(const std::string& remote_path, const std::string& sftp_host, int sftp_port,
                        const std::string& sftp_user, const std::string& sftp_pass, const std::string& sftp_dir) const;

private:
    SftpSettings settings_;
};

}  // namespace tovi
