#pragma once
// One SFTP session on libssh with a pinned host key and password login.
//
// Construction connects (time-out `connect`), checks the server's host key
// against Target::host_key before any password is sent, logs in and opens the
// SFTP channel; any failure throws Error and leaves nothing open. A Target
// without a host key throws before connecting. From construction on, the
// whole session is bounded by `session`: when that time has passed, or when
// the stop flag is set, the connection is cut and the running step fails.
// The destructor closes the SFTP channel, then the connection, in every case.
//
// A session belongs to the thread that uses it; several sessions may run on
// different threads at once. Error texts never hold the password.

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include "platform/error/error.h"

namespace tovi::sftp {

// A failed session step: the store refused, failed or did not answer.
class Error : public tovi::Error {
public:
    explicit Error(const std::string& text) : tovi::Error(ErrorKind::peer, text) {}
};

struct Target {
    std::string host;
    int port = 22;
    std::string user;
    std::string password;
    // The server's expected host key as OpenSSH prints it: "SHA256:<base64>"
    // (padding optional).
    std::string host_key;
};

struct Limits {
    std::chrono::milliseconds connect{20000};   // connection, greeting, key exchange and each reply wait
    std::chrono::milliseconds session{300000};  // everything from connect to close
    const std::atomic<bool>* stop = nullptr;    // set: cut the session (looked at every 50 ms)
};

// "SHA256:<base64 without padding>" from `text`, or "" when `text` is not of
// that form.
std::string normalise_fingerprint(const std::string& text);

// Throws Error unless `name` names a file in the current folder: not empty,
// no "/" or "\\", no NUL, and not "." or "..".
void check_remote_name(const std::string& name);

class Session {
public:
    explicit Session(const Target& target, Limits limits = {});
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Makes `dir` the folder that relative remote paths start from. A folder
    // that does not exist (or is no folder) throws. An empty text changes
    // nothing.
    void chdir(const std::string& dir);

    // Uploads `local_path` to the file `remote_name` in the current folder,
    // replacing a remote file of that name, and checks the remote size
    // afterwards. A name that could leave the folder throws first (see
    // check_remote_name).
    void put(const std::string& local_path, const std::string& remote_name);
    // Removes the file `remote_name` of the current folder; a file that is
    // not there counts as removed. Same name check as put.
    void remove(const std::string& remote_name);

    // What the server says of `remote_name` in the current folder: whether
    // it is a regular file, and its size. A name that does not exist throws.
    struct Entry {
        bool regular_file = false;
        unsigned long long size = 0;
    };
    Entry stat(const std::string& remote_name);

    // Downloads the file `remote_name` of the current folder into
    // `local_path` (created or emptied; a link there is replaced, never
    // written through) and returns the bytes written. More than `max_bytes`
    // throws. `progress`, when set, gets the bytes so far after each read. A
    // read failure throws and leaves the partial local file for the caller
    // to remove.
    unsigned long long get(const std::string& remote_name, const std::string& local_path,
                           unsigned long long max_bytes = ~0ULL,
                           const std::function<void(unsigned long long done)>& progress = {});

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace tovi::sftp
