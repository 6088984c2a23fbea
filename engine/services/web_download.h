#pragma once
// A streamed HTTPS download into a file (libcurl underneath), for the
// installer and the self-test's transfer file.
//
// The server is verified against the CA bundle named; only https is
// accepted and redirects are not followed. The connection and every read
// wait are bounded (a read that moves no byte for read_timeout_ms fails),
// and so is the whole call (total_timeout_ms), so that a server dripping a
// byte now and then cannot hold the caller. A set stop flag ends the
// transfer within a fraction of a second. The body is written in chunks of
// at most 8192 bytes as it arrives; a link at the local path is replaced by
// the file, never written through. With `require_length`, a reply without a
// "content-length" above 0 fails before a byte is written, and at the end
// the bytes written must equal it. Any thread; blocks it for the transfer,
// and `progress` is called on it.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "engine/services/web_client.h"

namespace tovi::web {

inline constexpr std::size_t kDownloadChunk = 8192;
// The installer's whole download, both ways together.
inline constexpr long kInstallerTotalMs = 300000;

// Bytes received so far and the announced total (0 when unknown).
using Progress = std::function<void(std::uint64_t done, std::uint64_t total)>;

struct DownloadRequest {
    std::string url;
    std::string ca_bundle;   // "" for the default store
    std::string local_path;  // created or replaced
    long connect_timeout_ms = 30000;
    long read_timeout_ms = 30000;
    long total_timeout_ms = kInstallerTotalMs;
    bool require_length = true;
    std::size_t max_bytes = kInstallerCap;
    const std::atomic<bool>* stop = nullptr;  // set: give up
    Progress progress;
};

struct DownloadResult {
    bool ok = false;
    long status = 0;
    unsigned long long written = 0;
    std::string error;     // why it failed (Korean texts for the length rules); never a secret
    bool stopped = false;  // ended by the stop flag
};

// The partial file stays on failure; the caller removes it.
DownloadResult download_to_file(const DownloadRequest& request);

}  // namespace tovi::web
