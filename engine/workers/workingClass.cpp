/*
 * Polls the OCR service for the member's open jobs, stores finished results and charges points for
 * them. run() waits out a recent failure and then makes one pass, in which a job goes through
 * poll(), store() and charge() in that order and drops out at the first step that does not
 * succeed. The job row's 작업종류 records progress, so a job left in its decoding state is found again
 * by the next run. The balance 포인트 is carried from job to job, and power is the flag by which
 * stop() ends the waits and loops.
 */
#include "engine/workers/workingClass.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "engine/services/core_state.h"
#include "engine/services/engine_settings.h"
#include "engine/services/files.h"
#include "engine/workers/point_tariff.h"
#include "engine/workers/result_store.h"
#include "platform/error/error.h"
#include "platform/log/process_log.h"

namespace tovi {
namespace {

// Picks the two open states. Rows set to 이미지, 오류, 보류 or pdf by the statements below no longer
// match, which is what keeps a settled job from being handled again.
const char* kJobQuery =
    "SELECT * FROM `태그토비토비노트작업목록` where `id`=?  and `회원고유번호`=? and (`작업종류`='해독중' or "
    "`작업종류`='이미지해독') ";
const char* kImageJob = "UPDATE `태그토비토비노트작업목록` SET `작업종류`='이미지' WHERE `일련`=?";
const char* kServiceError = "UPDATE `태그토비토비노트작업목록` set `작업종류`='오류',`파일명`=? where `일련`=?";
const char* kHold = "UPDATE `태그토비토비노트작업목록` set `작업종류`='보류' where `일련`=?";
// Only a row still being decoded is charged, so a second run can never
// charge the same job again.
const char* kCharge =
    "UPDATE `태그토비토비노트작업목록` set `포인트`=?, `남은포인트`=?, `작업종류`='pdf' , `페이지`=?, "
    "`한글작업수`=0 , `작업용량`=? where `일련`=?  and `작업종류`='해독중'";
const char* kChargeCheck = "SELECT `작업종류`,`포인트`,`남은포인트` FROM `태그토비토비노트작업목록` where `일련`=?";

// A failure that ends the run, also from inside a step that has its own guard.
class RunFailure : public Error {
public:
    explicit RunFailure(const std::string& text) : Error(ErrorKind::peer, text) {}
};

const char* kRunFailed = "데이터를 수신 오류입니다. 토비토비노트를 재시작 해주세요.";

// Strings are returned without the quotes that dump() would add: "12" and the number 12 both give
// 12. Objects come back as their JSON text.
std::string text_of(const Json& v) {
    if (v.is_string()) return v.get<std::string>();
    if (v.is_null()) return "";
    return v.dump();
}

// A whole number from a count the service or the server gave; throws when
// it is none.
long long whole(const Json& v, const char* what) {
    if (v.is_number_integer()) return v.get<long long>();
    if (v.is_number_float()) {
        const double d = v.get<double>();
        // Accepts 3.0 and rejects 3.5. Below 9e15 a double still represents whole numbers exactly,
        // so the cast neither rounds nor overflows.
        if (std::isfinite(d) && std::floor(d) == d && std::fabs(d) < 9e15) return static_cast<long long>(d);
    }
    throw RunFailure(std::string(what) + "가 숫자가 아닙니다: " + v.dump());
}

// Long bodies are cut in the log.
std::string clip(const std::string& body) { return body.size() > 500 ? body.substr(0, 500) + "…" : body; }

// The host part of a setting that may carry a web port ("host:port").
std::string host_only(const std::string& host) {
    // Cuts at the last colon if digits alone follow: "host:8080" gives "host", while "host:" and
    // "host:abc" stay as they are. Text with a closing bracket, as in a bracketed IPv6 address, is
    // returned whole.
    const auto colon = host.rfind(':');
    if (colon == std::string::npos || host.find(']') != std::string::npos) return host;
    const std::string port = host.substr(colon + 1);
    if (port.empty() || port.find_first_not_of("0123456789") != std::string::npos) return host;
    return host.substr(0, colon);
}

}  // namespace

// The serial is kept twice: the raw value is bound in the SQL so that it has the type the row
// gave, and the text form serves logs and signals.
struct workingClass::Job {
    Json serial;  // `일련` as the row holds it
    std::string 일련;
    std::string pdfid;
    std::string 파일명;
    std::string 작업종류;
};

// The initial status is a placeholder that differs from "completed", so a poll that got no usable
// reply is not taken for a finished job.
struct workingClass::Poll {
    std::string status = "시작";
    Json reply;  // the last status reply that could be read
};

// An empty id_ or a 고유번호_ of 0 is replaced by the engine state's value. Without a last_failure the
// poller gets a fresh one, so it starts without a pause and its failures are unknown to pollers
// that do not share it.
workingClass::workingClass(const QString& id_, long long 고유번호_, double, int 포인트_, const QString& 할인종료_,
                           Clients clients, WorkerClock clock, std::shared_ptr<FailureTime> last_failure)
    : id(id_.isEmpty() ? core::g_id() : id_.toStdString()),
      고유번호(고유번호_ == 0 ? core::g_고유번호() : 고유번호_),
      포인트(포인트_),
      할인종료(할인종료_.toStdString()),
      g_루미셈(core::g_루미셈()),
      g_is_lite_mode(core::g_is_lite_mode()),
      clients_(std::move(clients)),
      clock_(std::move(clock)),
      last_failure_(last_failure ? std::move(last_failure) : std::make_shared<FailureTime>()) {
    vault_config = [] { return settings::vault_config(); };
}

void workingClass::stop() {
    // Seen before the next job, poll or pause step. A request or a back-off sleep already under
    // way finishes first.
    power = false;
    quit();
}

void workingClass::report_error(const QString& message) {
    // Marked before the signal goes out, so a poller started in response to it already finds the
    // time and waits.
    last_failure_->mark(clock_.now());
    emit worerr(message);
}

void workingClass::pause_if_failed_recently() {
    const std::optional<double> last = last_failure_->last();
    if (!last) return;
    // With a failure at 100, a pause of 30 and a clock at 110, 20 seconds remain.
    const double remaining = *last + pause_after_failure - clock_.now();
    if (remaining <= 0) return;
    // In short steps, so that stop() is seen within a moment.
    const double step = 0.2;
    // Rounded up so the pause is not cut short: 0.5 s remaining gives 3 steps, 0.6 s in all.
    for (int n = static_cast<int>(std::ceil(remaining / step)); n > 0 && power; --n) clock_.sleep(step);
}

void workingClass::run() {
    pause_if_failed_recently();
    // Whatever escapes a step ends the whole pass here, so the remaining jobs wait for another
    // run.
    try {
        pass();
    } catch (const std::exception& e) {
        log::error(std::string("Math API 오류: ") + e.what());
        report_error(QString::fromUtf8(kRunFailed));
    }
    quit();
}

void workingClass::pass() {
    const auto rows = clients_.gateway->query(kJobQuery, Json::array({id, 고유번호}));
    // A failed query is an error, unlike an empty list, which is a normal end.
    if (!rows) throw Error(ErrorKind::peer, "작업 목록을 받지 못했습니다");
    if (rows->empty()) {
        stop();
        return;
    }
    for (const Json& row : *rows) {
        if (!power) break;
        Job job;
        // at() throws when the column is missing, which ends the run instead of working with an
        // incomplete job.
        job.serial = row.at("일련");
        job.일련 = text_of(job.serial);
        job.pdfid = text_of(row.at("pdfid"));
        job.파일명 = text_of(row.at("파일명"));
        job.작업종류 = text_of(row.at("작업종류"));
        const QString serial = QString::fromStdString(job.일련);
        // Image jobs need no polling or charge: the row moves to its next state and the balance is
        // signalled unchanged.
        if (job.작업종류 == "이미지해독") {
            clients_.gateway->query(kImageJob, Json::array({job.serial}));
            emit wor(포인트, 2, serial, QStringLiteral("이"));
            continue;
        }
        // The row is left as it is, so such a job is logged and skipped again in later runs.
        if (!valid_pdf_id(job.pdfid)) {
            log::error("작업의 pdfid 형식이 올바르지 않아 건너뜁니다: 일련=" + job.일련);
            continue;
        }
        const Poll p = poll(job);
        if (p.status != "completed") continue;
        const auto size = store(job);
        // No value means that storing failed and was already reported. The job is not charged and
        // its row keeps its state, but the pass goes on with the next job.
        if (!size) continue;
        charge(job, p.reply, *size);
    }
    // Sent once after the loop, and only if at least one charge was confirmed.
    if (charged_ > 0) emit wor(0, 9, QStringLiteral("완료"), QStringLiteral("1"));
}

// Asks for the status until the job completes, fails, is put on hold, runs out of attempts or the
// poller is stopped. The caller tells completion from the other endings by p.status alone.
workingClass::Poll workingClass::poll(const Job& job) {
    Poll p;
    int attempt = 0;
    int split_count = 0;
    double current_delay = initial_delay;
    const QString serial = QString::fromStdString(job.일련);
    while (p.status != "completed") {
        if (!power) break;
        ++attempt;
        // Failed requests and unreadable replies count as attempts too, so a service that is down
        // cannot hold the loop forever. Giving up leaves the row unchanged.
        if (attempt > max_attempts) {
            log::error("Mat API 최대 시도 횟수 초과: pdfid=" + job.pdfid + ", status=" + p.status);
            break;
        }
        try {
            const web::Response res = clients_.ocr->status(job.pdfid);
            if (!res.ok) throw Error(ErrorKind::peer, res.error);
            const Json reply = parse_json(res.body);
            // A reply without a status word says nothing about the job: it
            // counts as a failed poll, never as a finished document.
            if (!reply.is_object() || !reply.contains("status") || !reply["status"].is_string()) {
                log::error("status 파싱 오류: 응답에 status가 없습니다: " + clip(res.body));
                continue;
            }
            p.status = reply["status"].get<std::string>();
            p.reply = reply;
            // A missing percentage becomes null and falls through to the log line below; it does
            // not fail the poll.
            const Json percent = reply.contains("percent_done") ? reply["percent_done"] : Json();
            if (percent.is_number()) {
                // Clamped because converting a double outside the range of int is undefined; 1e9
                // fits.
                emit pring(serial, static_cast<int>(std::clamp(percent.get<double>(), -1e9, 1e9)));
            } else if (percent.is_string() && !percent.get<std::string>().empty() &&
                       percent.get<std::string>().size() < 10 &&
                       percent.get<std::string>().find_first_not_of("0123456789") == std::string::npos) {
                // At most nine digits get here, so the largest value, 999999999, fits an int and
                // stoi cannot throw.
                emit pring(serial, std::stoi(percent.get<std::string>()));
            } else if (p.status != "error") {
                log::error("status 파싱 오류: percent_done이 숫자가 아닙니다: " + percent.dump());
            }
            // service_error() updates the row and informs the user; the status stays "error", so
            // pass() moves on without storing or charging.
            if (p.status == "error") {
                service_error(job, reply);
                break;
            }
            // Counts the split replies of this call, whether or not they follow one another. With
            // a limit of 5, the sixth one puts the job on hold.
            if (p.status == "split" && ++split_count > max_split_attempts) {
                clients_.gateway->query(kHold, Json::array({job.serial}));
                log::warning("작업 ID " + job.일련 + " (" + job.파일명 +
                             ")가 'split' 상태에 머물러 '보류'로 변경합니다.");
                // Emitted directly and not through report_error(), so no failure time is marked
                // and the next poller does not pause because of a held job.
                emit worerr(QString::fromStdString("'" + job.파일명 +
                                                   "'파일의 해독 작업이 지연되어 '보류' 상태로 변경되었습니다.<br> "
                                                   "오류신고를 해주시면 토비토비팀에서 검토해보도록 하겠습니다."));
                break;
            }
            if (p.status != "completed") {
                // The random factor runs from 0.4 to just under 1.4, so a delay of 10 waits
                // between 4 and 14 seconds.
                clock_.sleep(current_delay * (0.4 + clock_.random()));
                // The delay grows without the random factor and stops at max_delay, so the jitter
                // does not accumulate.
                current_delay = std::min(current_delay * backoff_factor, max_delay);
            }
        } catch (const std::exception& e) {
            // Caught inside the loop so that a network or parse error costs one attempt; the last
            // known status and reply are kept.
            log::error(std::string("대기 오류 ") + e.what());
        }
    }
    return p;
}

// Sets the row to 오류 with the cause appended to the file name, and signals code 1 for a bad page
// range or 3 for other failures.
void workingClass::service_error(const Job& job, const Json& reply) {
    const QString other =
        QString::fromStdString("<br>" + job.파일명 + " 업로드에 실패하였습니다. 파일을 다시 업로드를 부탁드립니다.");
    // Either field may be absent, so this branch reads input_file only if it exists and sends an
    // empty text otherwise.
    if (!reply.contains("error") || !reply.contains("input_file")) {
        clients_.gateway->query(kServiceError, Json::array({job.파일명 + "(업로드실패)", job.serial}));
        const std::string input = reply.contains("input_file") ? text_of(reply["input_file"]) : "";
        emit wor(포인트, 3, QString::fromStdString(input), other);
        log::error("Math API 오류2: 오류 응답에 error 또는 input_file이 없습니다");
        return;
    }
    // text_of() also flattens an error given as an object, so the search below finds the phrase
    // inside its JSON text.
    const std::string error = text_of(reply["error"]);
    const QString input = QString::fromStdString(text_of(reply["input_file"]));
    if (error.find("Bad page ranges") != std::string::npos) {
        emit wor(포인트, 1, input, QStringLiteral("잘못된 페이지 범위입니다.<br>새로 작업을 해주셔야 합니다. "));
        clients_.gateway->query(kServiceError, Json::array({job.파일명 + "(범위오류)", job.serial}));
        return;
    }
    clients_.gateway->query(kServiceError, Json::array({job.파일명 + "(업로드실패)", job.serial}));
    log::error("Math API 오류1: " + other.toStdString());
    emit wor(포인트, 3, input, other);
}

// Returns the size to charge for, or nothing when both routes failed. The callback only words the
// refusal for the log; whether the job failed is decided by the exception from the fall-back.
std::optional<long long> workingClass::store(const Job& job) {
    // Why the server did not store it, worded as this run's log has it.
    const auto refused = [&](const StoreRefusal& r) {
        std::string what;
        switch (r.why) {
            case StoreRefusal::Why::no_reply:
                what = r.transport;
                break;
            case StoreRefusal::Why::status:
                log::error("HTTP 오류: " + std::to_string(r.status) + " - " + clip(r.body));
                what = "서버 연결 오류가 발생했습니다. (상태코드: " + std::to_string(r.status) + ")";
                break;
            case StoreRefusal::Why::not_json:
                log::error("서버 응답이 유효한 JSON이 아닙니다: " + clip(r.body));
                what = "서버 응답 형식 오류가 발생했습니다.";
                break;
            case StoreRefusal::Why::not_stored:
                log::error("서버 저장 실패: " + (r.error ? text_of(*r.error) : std::string("알 수 없는 오류")));
                what = "서버에서 파일 처리 중 오류가 발생했습니다.";
                break;
        }
        log::error("JSON 데이터 서버 저장 오류 - 파일: " + job.파일명 + ", pdfid: " + job.pdfid + ", 오류: " + what);
    };
    Stored stored;
    try {
        // The destination is passed as a function, so the vault is read only if the fall-back
        // runs.
        stored = ResultStore(clients_).store(job.pdfid, refused, [this] { return sftp_place(); });
    } catch (const std::exception& e) {
        log::error(std::string("FTP fallback도 실패: ") + e.what());
        report_error(
            QString::fromStdString(job.파일명 + " 파일 처리 중 오류가 발생했습니다. 잠시 후 다시 시도해주세요."));
        return std::nullopt;
    }
    if (!stored.on_server) return stored.bytes;
    // A size that is no number ends the run.
    return stored.file_size ? whole(*stored.file_size, "file_size") : 0;
}

SftpPlace workingClass::sftp_place() const {
    const auto config = vault_config();
    auto get = [&](const char* name) {
        const auto it = config.find(name);
        return it == config.end() ? std::string() : it->second;
    };
    SftpPlace at;
    at.host = host_only(get("FTPUR"));
    // The default port applies when the key is absent. A key with an empty value makes stoi throw
    // instead.
    const std::string port_text = config.count("FTPPR") ? get("FTPPR") : "22";
    size_t used = 0;
    at.port = std::stoi(port_text, &used);
    // stoi stops at the first character that is no digit, so "22a" would give 22; comparing the
    // consumed length rejects it.
    if (used != port_text.size() || at.port <= 0 || at.port > 65535)
        throw Error(ErrorKind::outside_input, "FTPPR이 포트 번호가 아닙니다");
    at.user = get("SFTPUSER");
    at.password = get("SFTPPASS");
    at.folder = get("SFTPPH2");
    return at;
}

// Works out the price, writes it with the new balance and the page count, and adopts the balance
// only after reading the row back. Throwing here ends the run; an unconfirmed write is just
// logged.
void workingClass::charge(const Job& job, const Json& last_reply, long long file_size) {
    if (!last_reply.contains("num_pages")) throw Error(ErrorKind::peer, "상태 응답에 num_pages가 없습니다");
    // A null num_pages falls back to num_pages_completed. If that is missing too, whole() throws
    // and nothing is charged.
    const Json pages_value =
        last_reply["num_pages"].is_null() ? last_reply.value("num_pages_completed", Json()) : last_reply["num_pages"];
    const long long 작업페이지 = whole(pages_value, "num_pages");
    // For a member in normal mode, 10 pages and 1500 bytes cost 200 + 3 = 203 points, so a balance
    // of 1000 becomes 797.
    const long long usepoint =
        point_tariff({작업페이지, file_size, g_is_lite_mode, g_루미셈, 할인종료, clock_.today()});
    const long long balance = 포인트 - usepoint;
    const auto done =
        clients_.gateway->query(kCharge, Json::array({usepoint, balance, 작업페이지, file_size, job.serial}));
    // The gateway does not say how many rows changed: the row itself shows
    // whether this charge is the one recorded.
    const auto rows = done ? clients_.gateway->query(kChargeCheck, Json::array({job.serial})) : std::nullopt;
    // State, price and balance must all match. The state alone would not do, since a row charged
    // earlier also reads pdf and the guarded update leaves it untouched.
    const bool recorded = rows && rows->size() == 1 && text_of((*rows)[0].value("작업종류", Json())) == "pdf" &&
                          (*rows)[0].value("포인트", Json()) == Json(usepoint) &&
                          (*rows)[0].value("남은포인트", Json()) == Json(balance);
    if (!recorded) {
        log::error("포인트 차감이 기록되지 않았습니다: 일련=" + job.일련 + ", pdfid=" + job.pdfid);
        return;
    }
    // Updated after confirmation, so the next job in this pass is charged against what the row
    // really holds.
    포인트 = static_cast<int>(balance);
    ++charged_;
    emit wor(포인트, 2, QString::fromStdString(job.일련), QString::number(usepoint));
}

}  // namespace tovi
