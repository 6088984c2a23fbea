// The member's count of macro starts (`매크로` of the member row).
#include "app/mainwin/gateway.h"
#include "app/mainwin/macro_tab.h"
#include "app/mainwin/statements.h"
#include "platform/log/process_log.h"

namespace tovi::app {
namespace {

// The stored count; null, empty text and anything unreadable count as 0.
long long stored_count(const Json& value) {
    if (value.is_number_integer()) return value.get<long long>();
    if (value.is_number()) return static_cast<long long>(value.get<double>());
    if (value.is_string()) {
        bool ok = false;
        const long long n = QString::fromStdString(value.get<std::string>()).trimmed().toLongLong(&ok);
        return ok ? n : 0;
    }
    return 0;
}

}  // namespace

// Counted at every start, before the lists are looked at. When the count
// cannot be read the start goes on without counting.
void MacroTab::raise_macro_counter() {
    const SessionState& s = session();
    const std::optional<Json> rows = query(sql::kMacroCount, Json::array({s.id.toStdString(), s.고유번호}));
    if (!rows || !rows->is_array() || rows->empty() || !(*rows)[0].is_object()) {
        log::warning("매크로 사용 횟수를 읽지 못해 세지 않고 시작합니다");
        return;
    }
    const Json& row = (*rows)[0];
    const auto it = row.find("매크로");
    const long long next = it == row.end() ? 1 : stored_count(*it) + 1;
    if (!mysqll_any(sql::kStoreMacroCount, Json::array({next, s.id.toStdString()})))
        log::warning("매크로 사용 횟수를 저장하지 못했습니다");
}

}  // namespace tovi::app
