/*
 * Performs blocking HTTPS requests through libcurl and turns every outcome into a Response. A call
 * to perform goes through up to six hops, each with a fresh curl handle, a fresh Sink and the time
 * left until one shared deadline. run_transfer drives the handle while on_body collects the reply
 * into the Sink, and the loop then decides whether to return, follow a redirect or refuse it. The
 * string helpers build the addresses and form bodies that callers put into a Request. The only
 * state shared between calls is the one-time libcurl setup.
 */
#include "engine/services/web_client.h"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <mutex>

namespace tovi::web {
namespace {

// call_once makes concurrent first callers wait until the setup has finished, so no thread goes on
// with a half-initialised libcurl.
void global_init() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Collects the reply body of one hop. The body never grows past cap, and on_body's subtraction
// relies on that.
struct Sink {
    std::string body;
    std::size_t cap = 0;
    bool too_big = false;
};

size_t on_body(char* data, size_t size, size_t n, void* user) {
    auto* sink = static_cast<Sink*>(user);
    const size_t bytes = size * n;
    // Comparing with the room left avoids an overflow in size plus bytes. With cap 100 and 90
    // bytes held, a chunk of 10 still fits and one of 11 is refused whole.
    if (bytes > sink->cap - sink->body.size()) {
        sink->too_big = true;
        return 0;  // libcurl ends the transfer with a write error
    }
    sink->body.append(data, bytes);
    return bytes;
}

// Runs one transfer. With a stall limit the exchange must move at least one
// byte a second on average (sent or received) over any span of that length,
// so a byte now and then keeps nothing alive while a long upload does.
// Checked every tenth of a second: libcurl's own low-speed limit looks only
// once a second and averages over a window that a small request body keeps
// above the limit for a second longer.
CURLcode run_transfer(CURL* c, long stall_ms, bool& stalled) {
    // Without a stall limit the plain blocking call is enough; the multi handle below exists only
    // so that the loop can look at the byte counters between steps.
    if (stall_ms <= 0) return curl_easy_perform(c);
    CURLM* m = curl_multi_init();
    if (!m) return CURLE_OUT_OF_MEMORY;
    curl_multi_add_handle(m, c);
    using Clock = std::chrono::steady_clock;
    const auto window = std::chrono::milliseconds(stall_ms);
    // Whole seconds of the window give the byte count: 30000 ms needs 30 bytes, while 500 ms
    // divides to 0 and is raised to 1.
    const curl_off_t need = std::max<curl_off_t>(1, stall_ms / 1000);
    const auto start = Clock::now();
    // Samples of time and total bytes moved, oldest first. The start entry gives the first
    // comparisons a base of zero bytes.
    std::deque<std::pair<Clock::time_point, curl_off_t>> seen{{start, 0}};
    CURLcode rc = CURLE_OK;
    for (int running = 1;;) {
        if (curl_multi_perform(m, &running) != CURLM_OK) {
            rc = CURLE_FAILED_INIT;
            break;
        }
        if (!running) {
            int left = 0;
            CURLMsg* msg = curl_multi_info_read(m, &left);
            // The result is copied out here because the message does not survive removing the
            // handle from the multi handle.
            rc = msg && msg->msg == CURLMSG_DONE ? msg->data.result : CURLE_RECV_ERROR;
            break;
        }
        const auto now = Clock::now();
        curl_off_t down = 0, up = 0;
        curl_easy_getinfo(c, CURLINFO_SIZE_DOWNLOAD_T, &down);
        curl_easy_getinfo(c, CURLINFO_SIZE_UPLOAD_T, &up);
        const curl_off_t moved = down + up;
        seen.emplace_back(now, moved);
        while (seen.size() > 1 && seen[1].first <= now - window) seen.pop_front();
        // The front sample is now the newest one at least a window old, so the difference is what
        // moved over about one window. Before a full window has passed the front is still the
        // start entry, and without the first condition a transfer would count as stalled on its
        // first pass. With a 3000 ms window, 2 bytes moved is a stall and 3 is not.
        if (now - start >= window && moved - seen.front().second < need) {
            stalled = true;
            rc = CURLE_OPERATION_TIMEDOUT;
            break;
        }
        // Wakes early on socket activity, so 100 ms bounds the gap between checks without slowing
        // the transfer.
        curl_multi_poll(m, nullptr, 0, 100, nullptr);
    }
    // The easy handle must leave the multi handle before that is destroyed; the caller still owns
    // it and queries it afterwards.
    curl_multi_remove_handle(m, c);
    curl_multi_cleanup(m);
    return rc;
}

// rfind with position 0 tests the start of the string only. Just the two spellings are accepted,
// so a mixed-case scheme is refused.
bool is_https(const std::string& url) { return url.rfind("https://", 0) == 0 || url.rfind("HTTPS://", 0) == 0; }

}  // namespace

std::string host_and_port(const std::string& url) {
    CURLU* u = curl_url();
    std::string host;
    if (curl_url_set(u, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK) {
        char* h = nullptr;
        if (curl_url_get(u, CURLUPART_HOST, &h, 0) == CURLUE_OK && h) host = h;
        char* p = nullptr;
        // The flag fills in the scheme's port, so an https address without a port gives ":443" and
        // compares equal to one that spells it out.
        if (curl_url_get(u, CURLUPART_PORT, &p, CURLU_DEFAULT_PORT) == CURLUE_OK && p) {
            host += ':';
            host += p;
        }
        // Both pointers start as null, so freeing them is harmless when a lookup failed.
        curl_free(h);
        curl_free(p);
    }
    curl_url_cleanup(u);
    return host;
}

std::string host_url(const std::string& host, const std::string& path) { return "https://" + host + path; }

// The pair {"a b", "1&2"} becomes "a%20b=1%262", so separators inside a value cannot split a
// field.
std::string form_encode(const std::vector<std::pair<std::string, std::string>>& fields) {
    global_init();
    std::string out;
    for (const auto& [name, value] : fields) {
        if (!out.empty()) out += '&';
        for (const std::string* text : {&name, &value}) {
            // A length of 0 makes libcurl measure the text itself; the string ends in a null byte,
            // so an empty value still yields "name=".
            char* escaped = curl_easy_escape(nullptr, text->data(), static_cast<int>(text->size()));
            if (escaped) out += escaped;
            curl_free(escaped);
            if (text == &name) out += '=';
        }
    }
    return out;
}

std::string path_segment(const std::string& text) {
    std::string out;
    static const char* hex = "0123456789ABCDEF";
    // The unsigned type keeps bytes above 127 positive, so the shift below stays within the hex
    // table: byte 0xEA gives indexes 14 and 10, hence "%EA". A slash becomes "%2F".
    for (unsigned char c : text) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                           c == '_' || c == '.' || c == '~';
        if (plain) {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 15]);
        }
    }
    // "." and ".." would still walk the path.
    if (out == "." || out == "..") {
        std::string dots;
        for (size_t i = 0; i < out.size(); ++i) dots += "%2E";
        return dots;
    }
    return out;
}

Response perform(const Request& req) {
    global_init();
    Response res;
    std::string url = req.url;
    if (!is_https(url)) {
        res.error = "https 주소가 아닙니다: " + url;
        res.kind = "https 주소가 아님";
        return res;
    }
    const std::string first_host = host_and_port(url);
    const std::string& bundle = req.ca_bundle;
    using Clock = std::chrono::steady_clock;
    // Fixed once before the loop, so redirects use up the same allowance instead of each getting a
    // new one.
    const auto deadline = Clock::now() + std::chrono::milliseconds(req.timeout_ms);
    // Hop 0 is the original request, which leaves five redirects.
    for (int hop = 0; hop <= 5; ++hop) {
        long left_ms = 0;
        if (req.timeout_ms > 0) {
            // With no limit set left_ms stays 0, which libcurl also takes as no time-out. With a
            // limit, a remainder of 0 must therefore be caught here, or the hop would run
            // unbounded.
            left_ms = static_cast<long>(
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count());
            if (left_ms <= 0) {
                res.error = res.kind = "응답 대기 시간 초과";
                return res;
            }
        }
        CURL* c = curl_easy_init();
        if (!c) {
            res.error = res.kind = "curl_easy_init failed";
            return res;
        }
        Sink sink;
        sink.cap = req.max_body_bytes;
        char errbuf[CURL_ERROR_SIZE] = {0};
        curl_slist* headers = nullptr;
        for (const auto& h : req.headers) headers = curl_slist_append(headers, h.c_str());
        curl_easy_setopt(c, CURLOPT_URL, url.c_str());
        curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "https");
        curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
        if (!bundle.empty()) curl_easy_setopt(c, CURLOPT_CAINFO, bundle.c_str());
        curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
        // Redirects are left to this loop, which checks each target before any request goes to it.
        curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
        curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, left_ms);
        curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, req.connect_timeout_ms);
        // Refuses a reply whose announced length is too large before its body is read; on_body
        // covers replies that announce no length.
        curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(req.max_body_bytes));
        curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, on_body);
        curl_easy_setopt(c, CURLOPT_WRITEDATA, &sink);
        curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errbuf);
        if (headers) curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers);
        curl_mime* mime = nullptr;
        if (req.method == "POST" && !req.form.empty()) {
            mime = curl_mime_init(c);
            for (const FormPart& f : req.form) {
                curl_mimepart* part = curl_mime_addpart(mime);
                curl_mime_name(part, f.name.c_str());
                if (!f.file_path.empty()) {
                    curl_mime_filedata(part, f.file_path.c_str());
                    // Must follow curl_mime_filedata, which sets the sent name to the local file's
                    // base name.
                    curl_mime_filename(part, f.file_name.c_str());
                } else {
                    curl_mime_data(part, f.data.data(), f.data.size());
                }
                if (!f.content_type.empty()) curl_mime_type(part, f.content_type.c_str());
            }
            curl_easy_setopt(c, CURLOPT_MIMEPOST, mime);
        } else if (req.method == "POST") {
            curl_easy_setopt(c, CURLOPT_POST, 1L);
            // libcurl keeps only the pointer, so req.body has to stay alive through the transfer.
            // The explicit size below lets the body hold null bytes or be empty.
            curl_easy_setopt(c, CURLOPT_POSTFIELDS, req.body.data());
            curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(req.body.size()));
        }
        bool stalled = false;
        const CURLcode rc = run_transfer(c, req.stall_timeout_ms, stalled);
        long status = 0;
        char* location = nullptr;
        std::string next;
        if (rc == CURLE_OK) {
            curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
            // libcurl gives the target as an absolute address in memory owned by the handle, so it
            // is copied into next before the cleanup.
            if (curl_easy_getinfo(c, CURLINFO_REDIRECT_URL, &location) == CURLE_OK && location) next = location;
        }
        curl_slist_free_all(headers);
        curl_easy_cleanup(c);
        curl_mime_free(mime);
        if (rc != CURLE_OK) {
            res.ok = false;
            res.status = 0;
            // A refusal by on_body reaches here as a plain write error; only the too_big flag
            // tells it from other failures, so it is tested first.
            if (sink.too_big || rc == CURLE_FILESIZE_EXCEEDED) {
                res.error = res.kind = "응답이 너무 큼";
            } else if (stalled || rc == CURLE_OPERATION_TIMEDOUT) {
                res.error = res.kind = "응답 대기 시간 초과";
            } else {
                res.error = errbuf[0] ? errbuf : curl_easy_strerror(rc);
                res.kind = curl_easy_strerror(rc);
            }
            return res;
        }
        const bool redirect = (status == 301 || status == 302 || status == 303 || status == 307 || status == 308);
        // Other statuses, 304 or 404 for example, and redirects that name no target go back to the
        // caller as ordinary replies with ok set.
        if (!redirect || next.empty()) {
            res.ok = true;
            res.status = status;
            res.body = std::move(sink.body);
            return res;
        }
        // Compared with the first host, port included, so a move from port 443 to 8443 is refused
        // as well.
        if (!is_https(next) || host_and_port(next) != first_host) {
            res.ok = false;
            res.status = status;
            res.error = "다른 호스트나 https가 아닌 주소로의 전환을 따르지 않습니다: " + next;
            res.kind = "허용되지 않는 전환";
            return res;
        }
        url = next;
    }
    // Reached only when the sixth reply is still a redirect that could have been followed.
    res.ok = false;
    res.error = "전환이 너무 많습니다: " + req.url;
    res.kind = "전환이 너무 많음";
    return res;
}

// The other Request defaults stay in force: connecting is limited to 5000 ms even when timeout_ms
// is longer, and there is no stall limit.
Response get(const std::string& url, const std::string& ca_bundle, long timeout_ms, std::size_t max_body_bytes) {
    Request r;
    r.url = url;
    r.timeout_ms = timeout_ms;
    r.max_body_bytes = max_body_bytes;
    r.ca_bundle = ca_bundle;
    return perform(r);
}

}  // namespace tovi::web
