/*
 * Gets a job's OCR result into the server's store by one of two routes. The web host is asked
 * first, and its reply is reduced to either success or a StoreRefusal. A refusal is handed to the
 * caller's callback, after which the result is downloaded here, spooled to a temporary file and
 * uploaded by SFTP. Errors of the second route are thrown to the caller, while a refusal by itself
 * is not an error.
 */
#include "engine/workers/result_store.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <optional>

#include "engine/services/files.h"
#include "engine/services/web_forms.h"
#include "platform/error/error.h"
#include "platform/log/process_log.h"

namespace tovi {

namespace {

// The fall-back download gets at most a minute, whatever the client allows.
constexpr long kFallbackDownloadMs = 60000;

// The web host's answer to the store request; nothing when it stored the result.
std::optional<StoreRefusal> refusal_of(const web::Response& reply, std::optional<Json>& file_size) {
    // Status and body are filled in before the checks, so a refusal carries them whatever its
    // reason. The checks run from transport to content, and the first one that fails decides why.
    StoreRefusal r;
    r.status = reply.status;
    r.body = reply.body;
    if (!reply.ok) {
        r.why = StoreRefusal::Why::no_reply;
        r.transport = reply.error;
        return r;
    }
    if (reply.status != 200) {
        r.why = StoreRefusal::Why::status;
        return r;
    }
    Json answer;
    try {
        answer = parse_json(reply.body);
    } catch (const std::exception&) {
        r.why = StoreRefusal::Why::not_json;
        return r;
    }
    if (!(answer.is_object() && answer.contains("success") && answer["success"] == true)) {
        r.why = StoreRefusal::Why::not_stored;
        if (answer.is_object() && answer.contains("error")) r.error = answer["error"];
        return r;
    }
    // Set on success alone; a reply without the field leaves file_size empty, which the caller
    // must tell apart from a size of 0.
    if (answer.contains("file_size")) file_size = answer["file_size"];
    return std::nullopt;
}

}  // namespace

bool ResultStore::stored_already(const std::string& pdfid) const {
    const std::string address = clients_.web->url("/json/" + web::path_segment(pdfid) + ".json");
    const web::HeadResponse head = web::head(address, clients_.web->settings().ca_bundle, 5000);
    std::string type = head.content_type;
    // Media types are case-insensitive, so "Application/JSON" has to match as well.
    std::transform(type.begin(), type.end(), type.begin(), [](unsigned char c) { return std::tolower(c); });
    return head.ok && type == "application/json";
}

Stored ResultStore::store(const std::string& pdfid, const std::function<void(const StoreRefusal&)>& refused,
                          const std::function<SftpPlace()>& place) const {
    const OcrSettings& ocr = clients_.ocr->settings();
    Stored stored;
    const web::Response reply =
        clients_.web->save_json_data({pdfid, ocr.url, pdfid + ".json", ocr.app_id, ocr.app_key});
    const std::optional<StoreRefusal> refusal = refusal_of(reply, stored.file_size);
    if (!refusal) {
        stored.on_server = true;
        return stored;
    }
    // An empty callback is allowed; the fall-back runs either way.
    if (refused) refused(*refusal);
    stored.bytes = upload_by_sftp(pdfid, place);
    return stored;
}

long long ResultStore::upload_by_sftp(const std::string& pdfid, const std::function<SftpPlace()>& place) const {
    // The id names the remote file and the OCR address.
    if (!valid_pdf_id(pdfid)) throw Error(ErrorKind::outside_input, "작업 ID를 파일 이름으로 쓸 수 없습니다");
    const OcrService* ocr = clients_.ocr.get();
    // Declared outside the if because ocr may point into it until the download is done.
    std::optional<OcrService> limited;
    // A limit of zero or less is replaced as well as one that is too long: 30000 stays, while 0
    // and 120000 both become 60000.
    if (ocr->settings().result_timeout_ms <= 0 || ocr->settings().result_timeout_ms > kFallbackDownloadMs) {
        OcrSettings minute = ocr->settings();
        minute.result_timeout_ms = kFallbackDownloadMs;
        ocr = &limited.emplace(minute);
    }
    const web::Response res = ocr->result(pdfid);
    if (!res.ok) throw Error(ErrorKind::peer, res.error);
    if (!res.success()) throw Error(ErrorKind::peer, "결과 요청 실패 (상태코드: " + std::to_string(res.status) + ")");

    std::error_code ec;
    std::string temp = (std::filesystem::temp_directory_path(ec) / "tovi_result_XXXXXX.json").string();
    // The 5 is the length of ".json", the part after the X's that mkstemps must keep.
    const int fd = ::mkstemps(temp.data(), 5);
    if (fd < 0) throw Error(ErrorKind::file_system, "임시 파일을 만들 수 없습니다");
    // From here on the destructor deletes the file on each way out, including the throws below and
    // a failed upload.
    struct Remove {
        std::string path;
        ~Remove() { remove_file_if_exists(path); }
    } remove{temp};
    size_t written = 0;
    // write may accept part of the data, so the loop continues from what was taken. An error or a
    // zero count stops it, and the size comparison after the close turns that into a failure.
    while (written < res.body.size()) {
        const ssize_t n = ::write(fd, res.body.data() + written, res.body.size() - written);
        if (n <= 0) break;
        written += static_cast<size_t>(n);
    }
    ::close(fd);
    if (written != res.body.size()) throw Error(ErrorKind::file_system, "임시 파일에 결과를 쓸 수 없습니다");

    // The destination is read once the result is on disk, so a failed download does not touch the
    // settings.
    SftpPlace at;
    try {
        at = place();
    } catch (const std::exception& e) {
        log::error(std::string("SFTP 설정 로딩 오류: ") + e.what());
        throw Error(ErrorKind::outside_input, "SFTP 설정을 불러올 수 없습니다.");
    }
    clients_.sftp->upload(temp, pdfid + ".json", at.host, at.port, at.user, at.password, at.folder);
    return static_cast<long long>(res.body.size());
}

}  // namespace tovi
