/*
 * Streams one HTTPS reply straight into a local file and reports how it ended. download_to_file
 * opens the file, points a Sink at it and runs a blocking libcurl transfer, during which
 * write_chunk checks and stores the body and on_progress watches the stop flag and the deadline.
 * Both callbacks can only abort the transfer, so they leave the reason in the Sink. After the
 * transfer the reasons are tested from the most specific to the most general, and ok is set only
 * when every test has passed.
 */
#include "engine/services/web_download.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <optional>

namespace tovi::web {
namespace {

// State shared by the two callbacks and download_to_file for one transfer. The file, the handle,
// the stop flag and the progress function are borrowed, so they must outlive the transfer.
struct Sink {
    std::FILE* file = nullptr;
    CURL* curl = nullptr;
    bool require_length = true;
    std::size_t max_bytes = 0;
    unsigned long long written = 0;
    bool checked = false;
    std::optional<long long> length;
    std::string failure;
    std::chrono::steady_clock::time_point deadline;
    const std::atomic<bool>* stop = nullptr;
    const Progress* progress = nullptr;
    bool late = false;
    bool stopped = false;
};

// A nonzero return makes libcurl abort. libcurl also calls this while no data arrives, so a silent
// server cannot delay a stop or the deadline until the next chunk.
int on_progress(void* user, curl_off_t total, curl_off_t now, curl_off_t, curl_off_t) {
    auto* s = static_cast<Sink*>(user);
    if (s->stop && s->stop->load()) {
        s->stopped = true;
        return 1;
    }
    if (std::chrono::steady_clock::now() >= s->deadline) {
        s->late = true;
        return 1;
    }
    // An empty progress function is skipped, and an unknown total is reported as 0.
    if (*s->progress && now > 0)
        (*s->progress)(static_cast<std::uint64_t>(now), static_cast<std::uint64_t>(std::max<curl_off_t>(total, 0)));
    return 0;
}

// The local file, created or emptied; a link in its place is removed first,
// so the body never goes where a link points.
std::FILE* open_local(const std::string& path) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
    // With O_NOFOLLOW a symbolic link at the path fails with ELOOP. After removing it, O_EXCL
    // makes the second open fail if anything has appeared there in the meantime.
    if (fd < 0 && errno == ELOOP && ::unlink(path.c_str()) == 0)
        fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) return nullptr;
    std::FILE* f = ::fdopen(fd, "wb");
    // When fdopen fails it has not taken over the descriptor, which would otherwise leak.
    if (!f) ::close(fd);
    return f;
}

size_t write_chunk(char* data, size_t size, size_t count, void* user) {
    auto* s = static_cast<Sink*>(user);
    const size_t n = size * count;
    // The header checks run once, on the first chunk, before anything is written.
    if (!s->checked) {
        s->checked = true;
        long status = 0;
        curl_easy_getinfo(s->curl, CURLINFO_RESPONSE_CODE, &status);
        if (status < 200 || status >= 300) return n;  // the body of an error status is dropped
        curl_off_t length = -1;
        curl_easy_getinfo(s->curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
        if (length >= 0) s->length = length;
        if (s->require_length && (!s->length || *s->length <= 0)) {
            s->failure = "HTTP 서버의 파일 크기가 0이거나 알 수 없습니다.";
            return 0;
        }
        if (s->length && static_cast<unsigned long long>(*s->length) > s->max_bytes) {
            s->failure = "응답이 너무 큼";
            return 0;
        }
    }
    long status = 0;
    curl_easy_getinfo(s->curl, CURLINFO_RESPONSE_CODE, &status);
    // Claims the chunk as consumed so that the transfer ends normally and the caller sees "HTTP
    // 404" rather than a write error.
    if (status < 200 || status >= 300) return n;
    if (n == 0) return 0;
    // Needed even after the length check, since a reply may carry no length when require_length is
    // off.
    if (s->written + n > s->max_bytes) {
        s->failure = "응답이 너무 큼";
        return 0;
    }
    if (std::fwrite(data, 1, n, s->file) != n) {
        s->failure = "로컬 파일에 쓸 수 없습니다";
        return 0;
    }
    s->written += n;
    return n;
}

}  // namespace

DownloadResult download_to_file(const DownloadRequest& req) {
    DownloadResult r;
    if (req.url.rfind("https://", 0) != 0) {
        r.error = "https 주소가 아님";
        return r;
    }
    // Opening empties an existing file at once, so its old content is gone even if the transfer
    // then fails.
    std::FILE* file = open_local(req.local_path);
    if (!file) {
        r.error = "로컬 파일을 만들 수 없습니다: " + req.local_path;
        return r;
    }
    CURL* c = curl_easy_init();
    if (!c) {
        std::fclose(file);
        r.error = "curl_easy_init failed";
        return r;
    }
    Sink sink;
    sink.file = file;
    sink.curl = c;
    sink.require_length = req.require_length;
    sink.max_bytes = req.max_bytes;
    sink.deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(req.total_timeout_ms);
    sink.stop = req.stop;
    sink.progress = &req.progress;
    char errbuf[CURL_ERROR_SIZE] = {0};
    curl_easy_setopt(c, CURLOPT_URL, req.url.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!req.ca_bundle.empty()) curl_easy_setopt(c, CURLOPT_CAINFO, req.ca_bundle.c_str());
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, req.connect_timeout_ms);
    // A read that moves nothing for the read time-out ends the transfer.
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    // libcurl counts whole seconds here: 30000 ms gives 30, while 500 ms would give 0, which turns
    // the check off, and is raised to 1.
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, std::max(1L, req.read_timeout_ms / 1000));
    curl_easy_setopt(c, CURLOPT_BUFFERSIZE, static_cast<long>(kDownloadChunk));
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, write_chunk);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &sink);
    // The progress check ends the call at the deadline; libcurl's own limit,
    // a second later, only backs it up.
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, req.total_timeout_ms + 1000);
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, on_progress);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &sink);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errbuf);
    const CURLcode rc = curl_easy_perform(c);
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &r.status);
    curl_easy_cleanup(c);
    // Closing flushes buffered data, so a full disk may show up only now; the result is kept for
    // the check further down.
    const bool closed = std::fclose(file) == 0;
    r.written = sink.written;
    if (sink.stopped) {
        r.stopped = true;
        r.error = "다운로드를 취소했습니다";
        return r;
    }
    // Connect, low-speed and total limits share one libcurl code. The clock tells them apart: past
    // the deadline it was the whole call, otherwise the later branch reports a wait for the
    // server.
    if (sink.late || (rc == CURLE_OPERATION_TIMEDOUT && std::chrono::steady_clock::now() >= sink.deadline)) {
        r.error = "다운로드 시간 초과 (" + std::to_string(req.total_timeout_ms / 1000) + "초)";
        return r;
    }
    if (!sink.failure.empty()) {
        r.error = sink.failure;
        return r;
    }
    // The connection closed early, for example after 600 of 1000 announced bytes; both numbers go
    // into the message.
    if (rc == CURLE_PARTIAL_FILE && sink.length) {
        r.error = "다운로드 크기 불일치 (예상: " + std::to_string(*sink.length) +
                  ", 실제: " + std::to_string(sink.written) + ")";
        return r;
    }
    if (rc == CURLE_OPERATION_TIMEDOUT) {
        r.error = "응답 대기 시간 초과";
        return r;
    }
    if (rc != CURLE_OK) {
        r.error = errbuf[0] ? errbuf : curl_easy_strerror(rc);
        return r;
    }
    if (r.status < 200 || r.status >= 300) {
        r.error = "HTTP " + std::to_string(r.status);
        return r;
    }
    if (!closed) {
        r.error = "로컬 파일에 쓸 수 없습니다: " + req.local_path;
        return r;
    }
    // Without require_length an empty body is accepted and leaves an empty file.
    if (!sink.checked && req.require_length) {
        // An empty body never reached the writer.
        r.error = "HTTP 서버의 파일 크기가 0이거나 알 수 없습니다.";
        return r;
    }
    if (sink.length && static_cast<unsigned long long>(*sink.length) != sink.written) {
        r.error = "다운로드 크기 불일치 (예상: " + std::to_string(*sink.length) +
                  ", 실제: " + std::to_string(sink.written) + ")";
        return r;
    }
    r.ok = true;
    return r;
}

}  // namespace tovi::web
