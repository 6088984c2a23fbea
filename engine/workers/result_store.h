#pragma once
// Storing a job's OCR result on the product's server: the web host is asked
// to fetch and keep it (save_json_data); when it does not, the result is
// fetched from the OCR service here and uploaded into the server's SFTP
// store as "<job id>.json". The poller stores every job that has just been
// read; the conversion start stores a job whose result the web host lacks.
// Each words the failures in its own log lines, from the facts given here.
//
// Threads: blocking, on the caller's thread (the poller's worker thread, the
// GUI thread at a start); a store shares nothing with another. The fall-back
// download is bounded by a minute, the upload by the SFTP client's limits.

#include <functional>
#include <optional>
#include <string>

#include "engine/core/json.h"
#include "engine/services/clients.h"

namespace tovi {

// Why the web host did not store the result.
struct StoreRefusal {
    enum class Why {
        no_reply,    // nothing came back: `transport` says what failed
        status,      // a status other than 200
        not_json,    // a body that is no JSON
        not_stored,  // JSON whose "success" is not true
    };
    Why why = Why::no_reply;
    std::string transport;
    long status = 0;
    std::string body;
    std::optional<Json> error;  // not_stored: the reply's "error", when it has one
};

// A result that is stored.
struct Stored {
    bool on_server = false;         // the web host stored it; otherwise the fall-back did
    std::optional<Json> file_size;  // on_server: the reply's "file_size", when it has one
    long long bytes = 0;            // after the fall-back: the size of the file uploaded
};

class ResultStore {
public:
    // Uses the clients' web host, OCR service and SFTP store.
    explicit ResultStore(Clients clients) : clients_(std::move(clients)) {}

    // True when the web host serves "/json/<job id>.json" as JSON already
    // (a HEAD request, 5 s).
    bool stored_already(const std::string& pdfid) const;

    // `place()`, where the fall-back puts the file, is asked for only when
    // the fall-back runs.
    // Asks the web host to store the result of `pdfid`; when it does not,
    // tells `refused` why and then falls back: the result fetched from the OCR
    // service, written to a temporary file, `place()` read (a failure there is
    // logged as "SFTP 설정 로딩 오류: " and fails as "SFTP 설정을 불러올 수
    // 없습니다.") and the file uploaded. The temporary file is gone when the
    // call returns. A failed fall-back throws Error with its reason.
    Stored store(const std::string& pdfid, const std::function<void(const StoreRefusal&)>& refused,
                 const std::function<SftpPlace()>& place) const;

private:
    long long upload_by_sftp(const std::string& pdfid, const std::function<SftpPlace()>& place) const;

    Clients clients_;
};

}  // namespace tovi
