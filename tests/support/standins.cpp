#include "tests/support/standins.h"

#include <curl/curl.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <stdexcept>

namespace tovi::test {
namespace {

// libcurl may deliver one reply in several pieces, so each is appended. Returning any count other
// than the bytes received would abort the transfer.
size_t on_body(char* data, size_t size, size_t n, void* user) {
    static_cast<std::string*>(user)->append(data, size * n);
    return size * n;
}

// Removes sh quoting in one pass; quoted and bare parts that touch are joined. For example a'b
// c'"d" gives ab cd. A quote that is never closed runs to the end of the value.
std::string unquote(const std::string& raw) {
    std::string out;
    for (std::size_t i = 0; i < raw.size();) {
        const char c = raw[i];
        if (c == '\'') {
            const auto end = raw.find('\'', i + 1);
            out += raw.substr(i + 1, end == std::string::npos ? std::string::npos : end - i - 1);
            i = end == std::string::npos ? raw.size() : end + 1;
        } else if (c == '"') {
            ++i;
            while (i < raw.size() && raw[i] != '"') {
                // Skipping the backslash first means that an escaped quote is copied as text
                // instead of ending the quoted part.
                if (raw[i] == '\\' && i + 1 < raw.size()) ++i;
                out += raw[i++];
            }
            ++i;
        } else if (c == '\\' && i + 1 < raw.size()) {
            out += raw[i + 1];
            i += 2;
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

}  // namespace

std::map<std::string, std::string> parse_env_text(const std::string& text) {
    std::map<std::string, std::string> vars;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        const auto start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line[start] == '#') continue;
        line = line.substr(start);
        // The prefix is seven characters long, so `export A=1` goes on as `A=1`; lines without it
        // are read as well.
        if (line.rfind("export ", 0) == 0) line = line.substr(7);
        const auto eq = line.find('=');
        // Skips lines with no equals sign or with no name before it.
        if (eq == std::string::npos || eq == 0) continue;
        // Only the first equals sign splits the line, so a value may contain more of them.
        // Trailing blanks and carriage returns go before unquoting, which keeps blanks inside
        // quotes: in 'a ' the last character is the quote.
        std::string value = line.substr(eq + 1);
        while (!value.empty() && (value.back() == '\r' || value.back() == ' ')) value.pop_back();
        // When a name occurs twice, the later line wins.
        vars[line.substr(0, eq)] = unquote(value);
    }
    return vars;
}

HttpReply http(const std::string& method, const std::string& url, const std::string& body, long timeout_ms) {
    // The global libcurl setup must run once before any handle is made, even when several threads
    // call in.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    HttpReply reply;
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> c(curl_easy_init(), &curl_easy_cleanup);
    if (!c) {
        reply.error = "curl_easy_init failed";
        return reply;
    }
    curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/json");
    curl_easy_setopt(c.get(), CURLOPT_URL, url.c_str());
    // Keeps libcurl from using signals for its timeouts, which matters in a program with several
    // threads.
    curl_easy_setopt(c.get(), CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c.get(), CURLOPT_TIMEOUT_MS, timeout_ms);
    curl_easy_setopt(c.get(), CURLOPT_WRITEFUNCTION, on_body);
    curl_easy_setopt(c.get(), CURLOPT_WRITEDATA, &reply.body);
    curl_easy_setopt(c.get(), CURLOPT_HTTPHEADER, headers);
    // Only POST sends the body. The explicit size lets it contain zero bytes, and libcurl reads it
    // from the caller's string, which must stay unchanged until the transfer ends.
    if (method == "POST") {
        curl_easy_setopt(c.get(), CURLOPT_POST, 1L);
        curl_easy_setopt(c.get(), CURLOPT_POSTFIELDS, body.c_str());
        curl_easy_setopt(c.get(), CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    } else if (method != "GET") {
        curl_easy_setopt(c.get(), CURLOPT_CUSTOMREQUEST, method.c_str());
    }
    const CURLcode rc = curl_easy_perform(c.get());
    // The header list has to outlive the transfer, and freeing it here covers both the failed and
    // the successful return.
    curl_slist_free_all(headers);
    // A failed transfer leaves the status at 0 and sets the error text; an HTTP error status such
    // as 500 still counts as a completed exchange.
    if (rc != CURLE_OK) {
        reply.error = curl_easy_strerror(rc);
        return reply;
    }
    curl_easy_getinfo(c.get(), CURLINFO_RESPONSE_CODE, &reply.status);
    return reply;
}

const Standins* Standins::running() {
    // The first call decides for the whole process: a null result is kept too, so setting the
    // variable later changes nothing.
    static const std::unique_ptr<Standins> found = []() -> std::unique_ptr<Standins> {
        const char* path = std::getenv("TOVI_STANDIN_ENV");
        if (!path || !*path) return nullptr;
        std::ifstream in(path);
        if (!in) return nullptr;
        std::stringstream text;
        text << in.rdbuf();
        return std::make_unique<Standins>(parse_env_text(text.str()));
    }();
    return found.get();
}

std::string Standins::var(const std::string& name) const {
    const auto it = vars_.find(name);
    return it == vars_.end() ? std::string() : it->second;
}

nlohmann::json Standins::control(const std::string& method, const std::string& path, const nlohmann::json& body) const {
    const std::string url = var("TOVI_CONTROL_URL") + path;
    // A null body is sent as an empty string, not as the JSON text null.
    const HttpReply r = http(method, url, body.is_null() ? std::string() : body.dump());
    if (r.status < 200 || r.status >= 300)
        throw std::runtime_error("stand-in control " + method + " " + path + " failed: " +
                                 (r.error.empty() ? "status " + std::to_string(r.status) + " " + r.body : r.error));
    if (r.body.empty()) return nullptr;
    // Parsing without exceptions gives a discarded JSON value when the reply is not JSON, so a 2xx
    // reply never throws here for its content.
    return nlohmann::json::parse(r.body, nullptr, false);
}

void Standins::reset() const { control("POST", "/reset"); }
void Standins::reseed() const { control("POST", "/db/reseed"); }
void Standins::mode(const nlohmann::json& body) const { control("POST", "/mode", body); }
nlohmann::json Standins::requests(const std::string& service) const {
    return control("GET", "/requests?service=" + service);
}

}  // namespace tovi::test
