/*
 * Sends HEAD requests and form posts on top of the helpers in web_client.h. head runs its own
 * redirect loop with a new curl handle per hop and one deadline for all hops, keeping the status
 * and content type of the latest reply. post_form only fills in a Request and leaves the transfer,
 * the redirects and the error texts to perform.
 */
#include "engine/services/web_forms.h"

#include <curl/curl.h>

#include <chrono>

namespace tovi::web {

namespace {
bool https(const std::string& url) { return url.rfind("https://", 0) == 0 || url.rfind("HTTPS://", 0) == 0; }
// Reports every byte as consumed; any other count would make libcurl end the transfer with a write
// error.
size_t discard(char*, size_t size, size_t n, void*) { return size * n; }
}  // namespace

// On a failure after a redirect, status and content_type still hold the redirect's values, so
// callers must look at ok first.
HeadResponse head(const std::string& first_url, const std::string& ca_bundle, long timeout_ms) {
    HeadResponse res;
    // form_encode sets libcurl up once for the process.
    (void)form_encode({});
    std::string url = first_url;
    if (!https(url)) {
        res.error = "https 주소가 아닙니다";
        return res;
    }
    const std::string first_host = host_and_port(url);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    for (int hop = 0; hop <= 5; ++hop) {
        const long left = static_cast<long>(
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count());
        // Unlike in perform, a timeout_ms of 0 does not mean unlimited: it fails here before
        // anything is sent.
        if (left <= 0) {
            res.ok = false;
            res.error = "응답 대기 시간 초과";
            return res;
        }
        CURL* c = curl_easy_init();
        if (!c) {
            res.error = "curl_easy_init failed";
            return res;
        }
        curl_easy_setopt(c, CURLOPT_URL, url.c_str());
        curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "https");
        curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
        if (!ca_bundle.empty()) curl_easy_setopt(c, CURLOPT_CAINFO, ca_bundle.c_str());
        curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(c, CURLOPT_NOBODY, 1L);
        curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
        curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, left);
        curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, left);
        curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, discard);
        const CURLcode rc = curl_easy_perform(c);
        std::string next;
        if (rc == CURLE_OK) {
            curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &res.status);
            char* type = nullptr;
            // Drops the type of the previous hop, so a final reply without one does not inherit
            // it.
            res.content_type.clear();
            if (curl_easy_getinfo(c, CURLINFO_CONTENT_TYPE, &type) == CURLE_OK && type) res.content_type = type;
            char* location = nullptr;
            // Both strings belong to the handle and vanish with its cleanup, so they are copied
            // first.
            if (curl_easy_getinfo(c, CURLINFO_REDIRECT_URL, &location) == CURLE_OK && location) next = location;
        } else {
            res.error = curl_easy_strerror(rc);
        }
        curl_easy_cleanup(c);
        if (rc != CURLE_OK) {
            res.ok = false;
            return res;
        }
        const long s = res.status;
        const bool redirect = s == 301 || s == 302 || s == 303 || s == 307 || s == 308;
        if (!redirect || next.empty()) {
            res.ok = true;
            return res;
        }
        // The port counts as part of the host, and the comparison is with the first address, not
        // the previous hop.
        if (!https(next) || host_and_port(next) != first_host) {
            res.ok = false;
            res.error = "허용되지 않는 전환";
            return res;
        }
        url = next;
    }
    res.ok = false;
    res.error = "전환이 너무 많음";
    return res;
}

Response post_form(const std::string& url, const std::vector<std::pair<std::string, std::string>>& fields,
                   const std::string& ca_bundle, long timeout_ms) {
    Request r;
    r.url = url;
    r.method = "POST";
    r.body = form_encode(fields);
    r.headers = {"Content-Type: application/x-www-form-urlencoded; charset=UTF-8"};
    r.timeout_ms = timeout_ms;
    // Replaces the default of 5000 ms, which would otherwise cut off a slow connection before a
    // longer timeout_ms.
    r.connect_timeout_ms = timeout_ms;
    r.ca_bundle = ca_bundle;
    return perform(r);
}

}  // namespace tovi::web
