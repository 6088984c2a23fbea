#pragma once
// Blocking HTTPS exchanges for the engine's workers (libcurl underneath).
//
// Every request verifies the server against the CA bundle it names (the
// clients pass the one chosen at load); nothing here turns verification off. Redirects are followed only to https on
// the same host, at most five times. Safe to call from several threads at once; each call blocks its thread for the
// whole exchange.

#include <string>
#include <utility>
#include <vector>

namespace tovi::web {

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
    long timeout_ms = 5000;            // whole exchange; 0 means no limit
    long connect_timeout_ms = 5000;    // connection and TLS handshake
    long stall_timeout_ms = 0;         // gives up when no data moved for this long; 0 means off
    std::string ca_bundle;             // the CA bundle to verify against; "" for libcurl's built-in default store
};

Response perform(const Request& request);
Response get(const std::string& url, const std::string& ca_bundle, long timeout_ms = 5000);

// "name=value&..." with each name and value percent-encoded, in the order
// given (application/x-www-form-urlencoded).
std::string form_encode(const std::vector<std::pair<std::string, std::string>>& fields);

// "https://" + host + path, for settings that hold a bare host name.
std::string host_url(const std::string& host, const std::string& path);

// Percent-encodes one path segment, so that an id taken from outside (a job
// id, a file name) can never add path parts or a query to an address.
std::string path_segment(const std::string& text);

}  // namespace tovi::web
