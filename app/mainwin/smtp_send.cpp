/*
 * Sends one finished message through libcurl's blocking easy interface. While curl_easy_perform()
 * runs, libcurl pulls the message piece by piece through read_message(), with a Reader keeping the
 * position. A failed transfer is thrown only after the recipient list and the handle are freed.
 */
#include "app/mainwin/smtp_send.h"

#include <curl/curl.h>

#include <cstring>

namespace tovi::app {
namespace {

struct Reader {
    const std::string* text;
    std::size_t at = 0;
};

// Returning 0 ends the message. 20000 bytes read through a 16384-byte buffer go out as 16384, then
// 3616, then 0.
size_t read_message(char* buffer, size_t size, size_t count, void* user) {
    auto* r = static_cast<Reader*>(user);
    const std::size_t n = std::min(size * count, r->text->size() - r->at);
    std::memcpy(buffer, r->text->data() + r->at, n);
    r->at += n;
    return n;
}

}  // namespace

void smtp_send(const SmtpTarget& t, const std::string& from, const std::string& to, const std::string& message) {
    CURL* c = curl_easy_init();
    if (!c) throw std::runtime_error("curl_easy_init failed");
    char errbuf[CURL_ERROR_SIZE] = {0};
    Reader reader{&message};
    const std::string url = "smtp://" + t.host + ":" + std::to_string(t.port);
    const std::string mail_from = "<" + from + ">";
    // curl_slist_append() copies the string, so the temporary may go, but the list itself must
    // last until the transfer is over.
    curl_slist* rcpt = curl_slist_append(nullptr, ("<" + to + ">").c_str());
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "smtp");
    curl_easy_setopt(c, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!t.ca_bundle.empty()) curl_easy_setopt(c, CURLOPT_CAINFO, t.ca_bundle.c_str());
    curl_easy_setopt(c, CURLOPT_USERNAME, t.user.c_str());
    curl_easy_setopt(c, CURLOPT_PASSWORD, t.password.c_str());
    curl_easy_setopt(c, CURLOPT_MAIL_FROM, mail_from.c_str());
    curl_easy_setopt(c, CURLOPT_MAIL_RCPT, rcpt);
    curl_easy_setopt(c, CURLOPT_READFUNCTION, read_message);
    curl_easy_setopt(c, CURLOPT_READDATA, &reader);
    curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
    // With the default 20000 ms, connecting may take 20 s and the whole delivery 60 s.
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, t.timeout_ms);
    // The whole exchange, so that a server that stops answering cannot hold the thread.
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, t.timeout_ms * 3);
    // Keeps libcurl from using signals for time-outs, which do not mix with several threads.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errbuf);
    const CURLcode rc = curl_easy_perform(c);
    curl_slist_free_all(rcpt);
    curl_easy_cleanup(c);
    // errbuf starts zeroed and may stay empty; the general text for rc is used then.
    if (rc != CURLE_OK) throw std::runtime_error(errbuf[0] ? errbuf : curl_easy_strerror(rc));
}

}  // namespace tovi::app
