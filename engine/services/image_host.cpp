/*
 * Fetches one picture over https into a local file with libcurl. download follows redirects
 * itself, one pass of its loop per request, each with a fresh file, handle and Sink, while a
 * single deadline spans them all. During a transfer libcurl calls on_body for data and on_progress
 * for the clock; they stop it through their return value and leave the reason in the Sink.
 * download reads those flags after curl_easy_perform and turns them into the matching exception.
 */
#include "engine/services/image_host.h"

#include <curl/curl.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <mutex>

#include "engine/services/web_client.h"

namespace tovi {
namespace {

struct Sink {
    std::FILE* file = nullptr;
    bool write_failed = false;
    long long written = 0;
    long long max_bytes = 0;
    bool too_big = false;
    long long limit_ms = 0;
    std::chrono::steady_clock::time_point last = std::chrono::steady_clock::now();
    std::chrono::steady_clock::time_point deadline;
    // Starts at -1 so that the first progress call, even with 0 bytes received, counts as movement
    // and starts the stall clock there.
    curl_off_t seen = -1;
    bool stalled = false;
    bool late = false;
};

// Returning fewer bytes than offered makes libcurl end the transfer. The total is tested before
// writing, so the file never grows past max_bytes: with a limit of 100, 90 bytes written and a
// piece of 20, nothing of that piece is stored.
size_t on_body(char* data, size_t size, size_t n, void* user) {
    auto* s = static_cast<Sink*>(user);
    s->written += static_cast<long long>(size * n);
    if (s->written > s->max_bytes) {
        s->too_big = true;
        return 0;
    }
    if (std::fwrite(data, size, n, s->file) != n) {
        s->write_failed = true;
        return 0;
    }
    return size * n;
}

// A read that brings nothing for the read time-out ends the transfer.
int on_progress(void* user, curl_off_t, curl_off_t down, curl_off_t, curl_off_t) {
    auto* s = static_cast<Sink*>(user);
    const auto now = std::chrono::steady_clock::now();
    // Tested ahead of movement, since a server that keeps sending a few bytes would otherwise
    // return early below and never meet the deadline.
    if (now >= s->deadline) {
        s->late = true;
        return 1;
    }
    if (down != s->seen) {
        s->seen = down;
        s->last = now;
        return 0;
    }
    if (now - s->last >= std::chrono::milliseconds(s->limit_ms)) {
        s->stalled = true;
        return 1;
    }
    return 0;
}

}  // namespace

void ImageHost::download(const std::string& first_url, const std::string& path) const {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    if (first_url.rfind("https://", 0) != 0) throw DownloadError("https 주소가 아닙니다: " + first_url);
    const std::string host = web::host_and_port(first_url);
    const std::string& bundle = settings_.ca_bundle;
    std::string url = first_url;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(settings_.total_timeout_ms);
    // Hops 0 to 5 allow six requests, so five redirects; a redirect in answer to the sixth request
    // leaves the loop for the throw after it.
    for (int hop = 0; hop <= 5; ++hop) {
        std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "wb"), &std::fclose);
        if (!file) throw Error(ErrorKind::file_system, "그림 파일을 쓸 수 없습니다: " + path);
        std::unique_ptr<CURL, void (*)(CURL*)> c(curl_easy_init(), &curl_easy_cleanup);
        if (!c) throw DownloadError("curl_easy_init failed");
        Sink sink;
        sink.file = file.get();
        sink.limit_ms = settings_.read_timeout_ms;
        sink.max_bytes = settings_.max_bytes;
        sink.deadline = deadline;
        const long left_ms = static_cast<long>(
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count());
        if (left_ms <= 0) throw DownloadError("다운로드 시간 초과: " + url);
        char err[CURL_ERROR_SIZE] = {0};
        CURL* h = c.get();
        curl_easy_setopt(h, CURLOPT_URL, url.c_str());
        curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "https");
        curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
        if (!bundle.empty()) curl_easy_setopt(h, CURLOPT_CAINFO, bundle.c_str());
        curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
        curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, settings_.connect_timeout_ms);
        // The progress check ends the call at the deadline; libcurl's own
        // limit, a second later, only backs it up.
        curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, left_ms + 1000);
        curl_easy_setopt(h, CURLOPT_BUFFERSIZE, 8192L);
        curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, on_body);
        curl_easy_setopt(h, CURLOPT_WRITEDATA, &sink);
        curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, on_progress);
        curl_easy_setopt(h, CURLOPT_XFERINFODATA, &sink);
        curl_easy_setopt(h, CURLOPT_ERRORBUFFER, err);
        const CURLcode rc = curl_easy_perform(h);
        // The flags come before rc, which for a stopped callback holds only a general write or
        // abort code.
        if (sink.write_failed) throw Error(ErrorKind::file_system, "그림 파일을 쓸 수 없습니다: " + path);
        // A libcurl time-out before the deadline comes from the connect limit and falls through to
        // the rc report.
        if (sink.late || (rc == CURLE_OPERATION_TIMEDOUT && std::chrono::steady_clock::now() >= deadline))
            throw DownloadError("다운로드 시간 초과: " + url);
        if (sink.stalled) throw DownloadError("읽기 시간 초과: " + url);
        if (sink.too_big)
            throw DownloadError("그림이 너무 큽니다 (" + std::to_string(sink.max_bytes) + "바이트 초과): " + url);
        if (rc != CURLE_OK) throw DownloadError(std::string(err[0] ? err : curl_easy_strerror(rc)) + ": " + url);
        long status = 0;
        curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
        if (status >= 300 && status < 400) {
            char* next = nullptr;
            // With following off, libcurl still works out the absolute target. The pointer belongs
            // to the handle, which is freed at continue, hence the copy; a null target becomes
            // text that fails the https test.
            curl_easy_getinfo(h, CURLINFO_REDIRECT_URL, &next);
            const std::string to = next ? next : "";
            if (to.rfind("https://", 0) != 0 || web::host_and_port(to) != host) {
                throw DownloadError("다른 곳으로의 넘겨주기를 따르지 않습니다: " + url);
            }
            url = to;
            continue;
        }
        if (status >= 400 || status == 0) throw DownloadError("HTTP " + std::to_string(status) + ": " + url);
        return;
    }
    throw DownloadError("넘겨주기가 너무 많습니다: " + first_url);
}

}  // namespace tovi
