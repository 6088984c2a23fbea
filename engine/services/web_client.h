#pragma once
// Blocking HTTPS exchanges for the engine's workers (libcurl underneath).
//
// Every request verifies the server against the CA bundle it names (the
// clients pass the one chosen at load); nothing here turns verification off.
// Redirects are followed only to https on the same host, at most five times.
// Safe to call from several threads at once; each call blocks its thread for
// the whole exchange.
//
// Every call is bounded in time (the whole exchange, redirects included, ends
// by timeout_ms) and in memory (a body beyond max_body_bytes fails the call
// as soon as it is announced or reached), so that a slow or hostile server
// can hold neither a thread nor the memory.

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace tovi::web {

// Body caps per kind of reply, far above any real one.
inline constexpr std::size_t kMiB = 1024 * 1024;
inline constexpr std::size_t kGatewayReplyCap = 32 * kMiB;
inline constexpr std::size_t kResultFileCap = 128 * kMiB;
inline constexpr std::size_t kRuleSetCap = 16 * kMiB;
inline constexpr std::size_t kPictureCap = 64 * kMiB;
inline constexpr std::size_t kInstallerCap = 512 * kMiB;

// Whole-exchange limits per kind of request, in milliseconds.
inline constexpr long kGatewayExtraMs = 3000;  // gateway: its wait limit plus this
inline constexpr long kRuleSetTotalMs = 5000;
inline constexpr long kDownloadTotalMs = 60000;  // result files and pictures

struct Response {
    bool ok = false;    // transport succeeded (any status)
    long status = 0;    // HTTP status, 0 when no reply came
    std::string body;   // raw reply bytes
    std::string error;  // transport failure text when !ok (may name the address)
    std::string kind;   // short failure kind without any address, safe to log
    // True for a reply with status below 400.
    bool success() const { return ok && status > 0 && status < 400; }
};

// One part of a multipart/form-data body: a field with `data`, or, when
// `file_path` is set, a file read from that path and sent under `file_name`.
struct FormPart {
    std::string name;
    std::string data;
    std::string file_path;
    std::string file_name;
    std::string content_type;  // "" leaves libcurl's default
};

struct Request {
    std::string url;
    std::string method = "GET";  // "GET" or "POST"
    std::string body;
    // When not empty, a POST sends these parts as multipart/form-data in
    // this order (with its boundary) instead of `body`.
    std::vector<FormPart> form;
    std::vector<std::string> headers;  // "Name: value"
    long timeout_ms = 5000;            // whole exchange, every redirect included; 0 means no limit
    long connect_timeout_ms = 5000;    // connection and TLS handshake
    // Gives up when less than one byte a second moved (either way) over this
    // long; 0 means off.
    long stall_timeout_ms = 0;
    std::size_t max_body_bytes = kGatewayReplyCap;  // a longer reply fails with kind "응답이 너무 큼"
    std::string ca_bundle;  // the CA bundle to verify against; "" for libcurl's built-in default store
};

Response perform(const Request& request);
Response get(const std::string& url, const std::string& ca_bundle, long timeout_ms = 5000,
             std::size_t max_body_bytes = kGatewayReplyCap);

// "host:port" of an address (the scheme's port when it names none); "" for
// an address that does not parse.
std::string host_and_port(const std::string& url);

// "name=value&..." with each name and value percent-encoded, in the order
// given (application/x-www-form-urlencoded).
std::string form_encode(const std::vector<std::pair<std::string, std::string>>& fields);

// "https://" + host + path, for settings that hold a bare host name.
std::string host_url(const std::string& host, const std::string& path);

// Percent-encodes one path segment, so that an id taken from outside (a job
// id, a file name) can never add path parts or a query to an address.
std::string path_segment(const std::string& text);

}  // namespace tovi::web
