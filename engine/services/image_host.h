#pragma once
// The image host that serves the OCR service's page pictures and their cut
// regions. One GET per call, the body streamed into a file in pieces of
// 8192 bytes; https only, the server verified against the process CA
// bundle, redirects followed to https on the same host (at most five), a
// time-out of 10 s for connecting and for each read, and a whole-call limit
// of 60 s over every redirect, so that a server sending a byte now and then
// cannot hold a conversion. Safe to use from several threads.

#include <string>
#include <utility>

#include "engine/services/web_client.h"
#include "platform/error/error.h"

namespace tovi {

// Any failure of the exchange: a bad address, no connection, a certificate
// that does not verify, a time-out, a status of 400 or above, a body that
// breaks off. what() may name the address.
class DownloadError : public Error {
public:
    explicit DownloadError(const std::string& text) : Error(ErrorKind::peer, text) {}
};

struct ImageHostSettings {
    std::string ca_bundle;  // "" for the default store
    long connect_timeout_ms = 10000;
    long read_timeout_ms = 10000;
    long total_timeout_ms = web::kDownloadTotalMs;  // the whole call, redirects included
    // A body larger than this is a download failure (no picture is that big).
    long long max_bytes = 64LL << 20;
};

class ImageHost {
public:
    explicit ImageHost(ImageHostSettings settings = {}) : settings_(std::move(settings)) {}
    virtual ~ImageHost() = default;
    const ImageHostSettings& settings() const { return settings_; }

    // Writes the body of `url` into `path` (created, or emptied first).
    // Throws DownloadError for a failed exchange, an Error of kind
    // file_system when the file cannot be written.
    virtual void download(const std::string& url, const std::string& path) const;
    // Short name of the HTTP client, for the log.
    virtual std::string client_name() const { return "libcurl"; }

private:
    ImageHostSettings settings_;
};

}  // namespace tovi
