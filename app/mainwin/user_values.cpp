/*
 * Writes one string value under the current user's registry key and reports a failure in a message
 * box. The macro form passes its arguments to the general one with no parent and a warning icon.
 * Both failure paths end in false, and the boxes block nothing beyond their own answer.
 */
#include "app/mainwin/user_values.h"

#include "app/macro/user_values.h"
#include "platform/registry/registry.h"

namespace tovi::app {
namespace {

namespace reg = platform::registry;

constexpr long kAccessDenied = 5;

}  // namespace

bool write_user_value(MessageBoxes& boxes, QWidget* parent, BoxIcon icon, const QString& name, const QString& text) {
    QString failure;
    try {
        reg::machine().set_string(reg::Root::current_user, macro::kUserKey, name.toStdString(), text.toStdString());
        return true;
    } catch (const reg::Error& e) {
        // This case returns at once; other codes only fill `failure` and reach the general box, so
        // one failure shows one box.
        if (e.code() == kAccessDenied) {
            boxes.ask(parent, icon, QStringLiteral("권한 오류"),
                      QStringLiteral("폴더 경로를 레지스트리에 저장할 권한이 없습니다.\n 최초 등록을 위해 "
                                     "관리자 권한으로 실행해주세요."));
            return false;
        }
        failure = QString::fromUtf8(e.what());
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    }
    boxes.ask(parent, icon, QStringLiteral("오류"),
              QStringLiteral("레지스트리 저장 중 오류 발생: ") + box_value(failure));
    return false;
}

bool macro_save_to_registry(MessageBoxes& boxes, const QString& name, const QString& text) {
    return write_user_value(boxes, nullptr, BoxIcon::warning, name, text);
}

}  // namespace tovi::app
