#include "engine/services/web_client.h"

#include <curl/curl.h>

#include <chrono>
#include <mutex>

namespace tovi::web {
namespace {

void global_init() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

size_t on_body(char* data, size_t size, size_t n, void* user) {
    static_cast<std::string*>(user)->append(data, size * n);
    return size * n;
}

std::string host_of(const std::string& url) {
    CURLU* u = curl_url();
    std::string host;
    if (curl_url_set(u, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK) {
        char* h = nullptr;
        if (curl_url_get(u, CURLUPART_HOST, &h, 0) == CURLUE_OK && h) host = h;
        char* p = nullptr;
        if (curl_url_get(u, CURLUPART_PORT, &p, CURLU_DEFAULT_PORT) == CURLUE_OK && p) {
            host += ':';
            host += p;
        }
        curl_free(h);
        curl_free(p);
    }
    curl_url_cleanup(u);
    return host;
}

// Follows the transfer so that a server which stops sending is given up
// after the stall time, however long the exchange as a whole takes.
struct StallWatch {
    long limit_ms = 0;
    curl_off_t last_down = -1;
    curl_off_t last_up = -1;
    std::chrono::steady_clock::time_point last_move = std::chrono::steady_clock::now();
    bool stalled = false;
};

int on_progress(void* user, curl_off_t, curl_off_t down, curl_off_t, curl_off_t up) {
    auto* w = static_cast<StallWatch*>(user);
    const auto now = std::chrono::steady_clock::now();
    if (down != w->last_down || up != w->last_up) {
        w->last_down = down;
        w->last_up = up;
        w->last_move = now;
        return 0;
    }
    if (now - w->last_move >= std::chrono::milliseconds(w->limit_ms)) {
        w->stalled = true;
        return 1;
    }
    return 0;
}

bool is_https(const std::string& url) { return url.rfind("https://", 0) == 0 || url.rfind("HTTPS://", 0) == 0; }

}  // namespace

std::string host_url(const std::string& host, const std::string& path) { return "https://" + host + path; }

std::string form_encode(const std::vector<std::pair<std::string, std::string>>& fields) {
    global_init();
    std::string out;
    for (const auto& [name, value] : fields) {
        if (!out.empty()) out += '&';
        for (const std::string* text : {&name, &value}) {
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
    const std::string first_host = host_of(url);
    const std::string& bundle = req.ca_bundle;
    for (int hop = 0; hop <= 5; ++hop) {
        CURL* c = curl_easy_init();
        if (!c) {
            res.error = res.kind = "curl_easy_init failed";
            return res;
        }
        std::string body;
        char errbuf[CURL_ERROR_SIZE] = {0};
        curl_slist* headers = nullptr;
        for (const auto& h : req.headers) headers = curl_slist_append(headers, h.c_str());
        curl_easy_setopt(c, CURLOPT_URL, url.c_str());
        curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "https");
        curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
        if (!bundle.empty()) curl_easy_setopt(c, CURLOPT_CAINFO, bundle.c_str());
        curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
        curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, req.timeout_ms);
        curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, req.connect_timeout_ms);
        StallWatch watch;
        watch.limit_ms = req.stall_timeout_ms;
        if (req.stall_timeout_ms > 0) {
            curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
            curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, on_progress);
            curl_easy_setopt(c, CURLOPT_XFERINFODATA, &watch);
        }
        curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, on_body);
        curl_easy_setopt(c, CURLOPT_WRITEDATA, &body);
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
                    curl_mime_filename(part, f.file_name.c_str());
                } else {
                    curl_mime_data(part, f.data.data(), f.data.size());
                }
                if (!f.content_type.empty()) curl_mime_type(part, f.content_type.c_str());
            }
            curl_easy_setopt(c, CURLOPT_MIMEPOST, mime);
        } else if (req.method == "POST") {
            curl_easy_setopt(c, CURLOPT_POST, 1L);
            curl_easy_setopt(c, CURLOPT_POSTFIELDS, req.body.data());
            curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(req.body.size()));
        }
        const CURLcode rc = curl_easy_perform(c);
        long status = 0;
        char* location = nullptr;
        std::string next;
        if (rc == CURLE_OK) {
            curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
            if (curl_easy_getinfo(c, CURLINFO_REDIRECT_URL, &location) == CURLE_OK && location) next = location;
        }
        curl_slist_free_all(headers);
        curl_easy_cleanup(c);
        curl_mime_free(mime);
        if (rc != CURLE_OK) {
            res.ok = false;
            res.status = 0;
            if (watch.stalled) {
                res.error = res.kind = "응답 대기 시간 초과";
            } else {
                res.error = errbuf[0] ? errbuf : curl_easy_strerror(rc);
                res.kind = curl_easy_strerror(rc);
            }
            return res;
        }
        const bool redirect = (status == 301 || status == 302 || status == 303 || status == 307 || status == 308);
        if (!redirect || next.empty()) {
            res.ok = true;
            res.status = status;
            res.body = std::move(body);
            return res;
        }
        if (!is_https(next) || host_of(next) != first_host) {
            res.ok = false;
            res.status = status;
            res.error = "다른 호스트나 https가 아닌 주소로의 전환을 따르지 않습니다: " + next;
            res.kind = "허용되지 않는 전환";
            return res;
        }
        url = next;
    }
    res.ok = false;
    res.error = "전환이 너무 많습니다: " + req.url;
    res.kind = "전환이 너무 많음";
    return res;
}

Response get(const std::string& url, const std::string& ca_bundle, long timeout_ms) {
    Request r;
    r.url = url;
    r.timeout_ms = timeout_ms;
    r.ca_bundle = ca_bundle;
    return perform(r);
}

}  // namespace tovi::web
