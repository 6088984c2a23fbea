/*
 * Uploads a batch of PDFs one at a time and writes a job row for each one the OCR service accepts.
 * upload() handles one file from preparing the copy to inserting the row, and reports the outcome
 * through upii; run() calls it for the indexes in order and then sends a closing signal. Identity,
 * version and lite flag are copied at construction, so later changes of the engine state do not
 * affect a batch. The parallel lists must agree in length, since one index picks the entry from
 * each.
 */
#include "engine/workers/upClass.h"

#include <filesystem>
#include <stdexcept>

#include "engine/services/core_state.h"
#include "engine/workers/a4_normaliser.h"
#include "platform/error/error.h"
#include "platform/log/process_log.h"

namespace tovi {
namespace {

// Both statements take the same nine values in the same order, so upload() builds one array for
// either. The job state, and 수식제외 in the lite form, are literals in the text; a new placeholder
// must be added to both and to that array.
const char* kInsertNormal =
    "INSERT INTO `태그토비토비노트작업목록` "
    "(`id`,`회원고유번호`,`pdfid`,`단`,`파일명`,`작업일`,`작업종류`,`페이지`,`경로`,`버전`) "
    "values (?,?,?,?,?,?,'해독중',?,?,?)";
const char* kInsertLite =
    "INSERT INTO `태그토비토비노트작업목록` "
    "(`id`,`회원고유번호`,`pdfid`,`단`,`파일명`,`작업일`,`작업종류`,`페이지`,`경로`,`버전`,`수식제외`) "
    "values (?,?,?,?,?,?,'해독중',?,?,?,'제외')";

std::string utf8(const QString& s) { return s.toStdString(); }

// Entry i of a list that the batch needs, or a failure that ends the batch.
const QString& entry(const QStringList& list, int i, const char* name) {
    if (i < 0 || i >= list.size())
        throw Error(ErrorKind::internal, std::string(name) + " 목록에 " + std::to_string(i) + "번 항목이 없습니다");
    return list[i];
}

// The reply's document id as text; throws when the reply has none.
std::string pdf_id_of(const std::string& body) {
    // A whole-number id is turned into its digits, 123 becoming "123". An empty text passes
    // through, because upload() gives that case its own result.
    const Json reply = parse_json(body);
    if (!reply.is_object() || !reply.contains("pdf_id")) throw Error(ErrorKind::peer, "응답에 pdf_id가 없습니다");
    const Json& id = reply["pdf_id"];
    if (id.is_string()) return id.get<std::string>();
    if (id.is_number_integer()) return id.dump();
    throw Error(ErrorKind::peer, "pdf_id가 문자열이 아닙니다");
}

}  // namespace

// rowi_ is the last index and the member holds the count: 4 gives 5 files, and -1 gives 0, so the
// loop in run() does nothing.
upClass::upClass(QStringList file_, QStringList page_, QStringList 파명_, QStringList 작업pa_, QStringList p단_,
                 int rowi_, Clients clients, WorkerClock clock)
    : file(std::move(file_)),
      page(std::move(page_)),
      파명(std::move(파명_)),
      작업pa(std::move(작업pa_)),
      p단(std::move(p단_)),
      rowi(rowi_ + 1),
      g_id(core::g_id()),
      g_고유번호(core::g_고유번호()),
      g_버전(core::g_버전()),
      g_is_lite_mode(core::g_is_lite_mode()),
      clients_(std::move(clients)),
      clock_(std::move(clock)) {}

std::string upClass::options_json(const QString& page) {
    Json o = Json::object();
    o["conversion_formats"] = {{"docx", false}, {"tex.zip", false}};
    o["math_inline_delimiters"] = Json::array({"$", "$"});
    o["enable_tables_fallback"] = true;
    o["numbers_default_to_math"] = true;
    o["rm_spaces"] = true;
    o["include_chemistry_as_image"] = true;
    o["include_smiles"] = false;
    if (!page.isEmpty()) o["page_ranges"] = utf8(page);
    return o.dump();
}

QString upClass::_scale_pdf_to_a4_if_needed(const QString& src_path) {
    return QString::fromStdString(a4::scale_pdf_to_a4_if_needed(utf8(src_path)));
}

void upClass::stop() { quit(); }

QVariant upClass::upload(int i) {
    std::string pdf_id;
    // Outside the guard on purpose of control flow: a missing page entry throws out of upload()
    // and ends the batch, whereas the failures inside the guard concern this file alone.
    const std::string options = options_json(entry(page, i, "page"));
    try {
        if (i < 0 || i >= file.size())
            throw Error(ErrorKind::internal, std::to_string(i) + "번 파일이 목록에 없습니다");
        const QString sent = _scale_pdf_to_a4_if_needed(file[i]);
        web::Response res = clients_.ocr->upload(options, utf8(sent));
        // The paths differ exactly when a temporary copy was made, so the member's own file is not
        // removed. This comes before the reply is examined, since those checks throw.
        if (sent != file[i]) {
            std::error_code ec;
            std::filesystem::remove(utf8(sent), ec);
        }
        if (!res.ok) throw Error(ErrorKind::peer, res.error);
        pdf_id = pdf_id_of(res.body);
        // An empty id skips the character check so that it reaches the branch returning 400
        // instead of being reported as an upload error.
        if (!pdf_id.empty() && !valid_pdf_id(pdf_id))
            throw Error(ErrorKind::peer, "pdf_id에 허용되지 않는 문자가 있습니다");
    } catch (const std::exception& e) {
        log::error(std::string("Math API 업로드 오류: ") + e.what());
        emit upii(QStringLiteral("실패:API 업로드 오류"), 0, i);
        return 300;
    }
    if (pdf_id.empty()) {
        log::error("Math API 업로드 실패3: " + utf8(file[i]));
        emit upii(QStringLiteral("실패:API 업로드 실패"), 0, i);
        return 400;
    }
    // The order follows the column list of the INSERT: 작업pa fills 페이지, and the path stored is that
    // of the original file, not of the A4 copy.
    const Json params = Json::array({g_id, g_고유번호, pdf_id, utf8(entry(p단, i, "p단")), utf8(entry(파명, i, "파명")),
                                     clock_.today(), utf8(entry(작업pa, i, "작업pa")), utf8(file[i]), g_버전});
    const char* sql = g_is_lite_mode ? kInsertLite : kInsertNormal;
    // The service already holds the document: a lost row would leave it
    // invisible and never charged, so the insert is checked and tried again.
    bool recorded = clients_.gateway->query(sql, params).has_value();
    if (!recorded) {
        clock_.sleep(1);
        recorded = clients_.gateway->query(sql, params).has_value();
    }
    if (!recorded) {
        log::error("작업 등록 실패: pdfid=" + pdf_id + ", 파일: " + utf8(file[i]));
        emit upii(QStringLiteral("실패:작업 등록 오류"), 0, i);
        return 500;
    }
    clock_.sleep(1);
    emit upii(QString::fromStdString(pdf_id), 1, i);
    return QStringLiteral("성공");
}

// The results of upload() are ignored, so a file reported as failed does not stop the ones after
// it. An exception that leaves upload() does stop the batch, and the closing signal is then not
// sent.
void upClass::run() {
    try {
        for (int i = 0; i < rowi; ++i) upload(i);
        emit upii(QStringLiteral("pdfid"), 1, rowi);
    } catch (const std::exception& e) {
        log::error(std::string("Math API 업로드 오류2: ") + e.what());
    }
    stop();
}

}  // namespace tovi
