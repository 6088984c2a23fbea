#pragma once
// The math OCR service's client: upload, status and result exchanges.
//
// Every exchange carries the headers "app_id" and "app_key" and verifies the
// server against the CA bundle. The service's address is the setting MATH_AP;
// a document's status is at MATH_AP + id and its result at MATH_AP + id +
// ".lines.mmd.json". Every exchange is bounded in time. Calls block their
// thread; several threads may call at once.

#include <string>

#include "engine/services/web_client.h"

namespace tovi {

struct OcrSettings {
    std::string url;        // MATH_AP
    std::string app_id;     // APID
    std::string app_key;    // APPKEY
    std::string ca_bundle;  // "" for the default store
    // An upload may take this long, plus a second for every
    // upload_bytes_per_second of the file: a slow line still sends a big
    // PDF, while a server that reads or answers a byte now and then cannot
    // hold the upload for long.
    long upload_timeout_ms = 60000;
    long long upload_bytes_per_second = 64 * 1024;
    long status_timeout_ms = 30000;
    long result_timeout_ms = 120000;
    // An upload or result download that moves no data for this long is given up.
    long stall_timeout_ms = 60000;
};

// True for a document id in the service's character set (letters, digits,
// "_" and "-", at most 200 characters): only such ids go into addresses,
// file names and job rows.
bool valid_pdf_id(const std::string& id);

class OcrService {
public:
    explicit OcrService(OcrSettings settings) : settings_(std::move(settings)) {}
    virtual ~OcrService() = default;

    const OcrSettings& settings() const { return settings_; }

    // POST to MATH_AP of a multipart body: the field "options_json", then the
    // file at `file_path` as the part "file" under its last path component,
    // within upload_time_limit_ms of the file's size. A file that cannot be
    // opened gives a failed response without a request.
    virtual web::Response upload(const std::string& options_json, const std::string& file_path) const;
    // GET of MATH_AP + `pdf_id`.
    virtual web::Response status(const std::string& pdf_id) const;
    // GET of MATH_AP + `pdf_id` + ".lines.mmd.json".
    virtual web::Response result(const std::string& pdf_id) const;

    // The whole-call limit of an upload of `bytes`.
    long upload_time_limit_ms(unsigned long long bytes) const;

private:
    web::Request request(const std::string& url, long timeout_ms) const;
    OcrSettings settings_;
};

}  // namespace tovi
