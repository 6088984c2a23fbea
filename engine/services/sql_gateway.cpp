#include "engine/services/sql_gateway.h"

// Placeholder until the gateway client lands: every call gives no result.
namespace tovi {
std::optional<Json> mysqll(const std::string&, const Json&) { return std::nullopt; }
void inflo(const std::string& pdfid, const std::string& a) {
    mysqll("INSERT INTO `태그토비토비노트무한` (`pdfid`,`id`) values (?,?)", Json::array({pdfid, a}));
}
}  // namespace tovi
