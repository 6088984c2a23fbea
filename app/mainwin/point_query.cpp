/*
 * Asks the web host for a member's points on a worker thread and turns the JSON reply into a
 * signal. Each check in run() throws on a bad reply, and its one catch logs the reason and emits
 * point_failed.
 */
#include "app/mainwin/point_query.h"

#include "app/mainwin/off_gui.h"
#include "engine/core/json.h"
#include "engine/services/web_client.h"
#include "engine/services/web_forms.h"
#include "platform/log/process_log.h"

namespace tovi::app {

using Json = tovi::Json;

PointQueryThread::PointQueryThread(QString ftp_url_, QString user_id_, long long member_id_, QString ca_bundle,
                                   QObject* parent)
    : QThread(parent),
      ftp_url(std::move(ftp_url_)),
      user_id(std::move(user_id_)),
      member_id(member_id_),
      ca_bundle_(std::move(ca_bundle)) {
    // Connected before the thread can be started, so its end cannot be missed.
    delete_when_ended(this);
}

void PointQueryThread::run() {
    try {
        const web::Response reply = web::post_form(
            web::host_url(ftp_url.toStdString(), "/api/get_point.php"),
            {{"id", user_id.toStdString()}, {"member_id", std::to_string(member_id)}}, ca_bundle_.toStdString(), 5000);
        if (!reply.ok) throw std::runtime_error(reply.kind.empty() ? "연결 실패" : reply.kind);
        const Json body = tovi::parse_json(reply.body);
        if (!body.is_object()) throw std::runtime_error("응답이 JSON 객체가 아닙니다");
        // A missing "success" counts as false, and so does the text "true".
        if (body.value("success", Json(false)) != Json(true)) throw std::runtime_error("조회 실패 응답");
        // A reply without "point" is read as a balance of 0, not as a failure.
        const Json point = body.value("point", Json(0));
        long long value = 0;
        if (point.is_number_integer()) {
            value = point.get<long long>();
        } else if (point.is_string()) {
            // stoll stops at the first character that is no digit: "120a" gives used 3 against a
            // size of 4 and is refused.
            size_t used = 0;
            const std::string t = point.get<std::string>();
            value = std::stoll(t, &used);
            if (used != t.size()) throw std::runtime_error("포인트가 정수가 아닙니다");
        } else {
            throw std::runtime_error("포인트가 정수가 아닙니다");
        }
        emit point_result(static_cast<int>(value));
    } catch (const std::exception& e) {
        log::warning(std::string("서버 포인트 조회 오류: ") + e.what());
        emit point_failed(QString::fromStdString(e.what()));
    }
}

}  // namespace tovi::app
