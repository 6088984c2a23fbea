// The worker's rule-set loader, its per-job caches and the pre-pass.
#include <stdexcept>

#include "engine/equation/equation_converter.h"
#include "platform/log/process_log.h"

namespace tovi::eq {
namespace {

// The table an np map selects: the lite table, or "normal_mode" inside
// "normal_mode". Null when it is not an object (such a table changes
// nothing).
const Json* np_table_of(const Json& map, bool is_lite) {
    // Static, because `entry` returns references to it and the result may point at it after the
    // call. Otherwise the result points into `map` and is valid only while that map lives
    // unchanged.
    static const Json empty = Json::object();
    const auto entry = [](const Json& object, const char* name) -> const Json& {
        if (!object.is_object()) return empty;
        const auto it = object.find(name);
        return it == object.end() ? empty : *it;
    };
    const Json* table = nullptr;
    if (is_lite) {
        table = &entry(map, "lite_mode");
    } else {
        const Json& normal = entry(map, "normal_mode");
        // A missing entry does not get here as an error: `entry` then gives the empty object, and
        // the result is a table without rules. Only an entry that is present with another type
        // throws.
        if (!normal.is_object()) throw rules::RuleSetError("normal_mode_replacements가 객체가 아닙니다");
        table = &entry(normal, "normal_mode");
    }
    return table->is_object() ? table : nullptr;
}

}  // namespace

// The fields are held by reference, so they must outlive the converter.
EquationConverter::EquationConverter(const JobFields& fields, Clients clients)
    : f_(fields), clients_(std::move(clients)), wording_(fields), breaks_(fields) {}

Json EquationConverter::load_latex_replacements_from_web_and_bundle() {
    // An empty document does not count as cached. On success the caller gets a copy, so changing
    // it leaves the cache alone.
    if (_cached_latex_data && !_cached_latex_data->empty()) return *_cached_latex_data;

    const WebHost& web = *clients_.web;
    log::info("웹에서 토비LaTeX 변환 규칙 직접 로드 시도...");
    try {
        // No text names the address: the host is a setting.
        const web::Response res = web.rule_set();
        // A failed exchange is told apart from a reply with an error status, and both are thrown
        // into the handler below, which logs a warning and lets the shipped copy take over.
        if (!res.ok) throw Error(ErrorKind::peer, res.kind.empty() ? "응답 없음" : res.kind);
        if (!res.success()) throw Error(ErrorKind::peer, "HTTP 상태 " + std::to_string(res.status));
        Json doc = rules::parse_document(res.body, true);
        // The shape is checked before the document is cached. A malformed reply therefore ends in
        // the handler and cannot displace the shipped copy.
        rules::check_shape(doc);
        log::info("웹에서 토비LaTeX 변환 규칙 로드 성공! 버전: " + rules::version_text(doc));
        _cached_latex_data = doc;
        return doc;
    } catch (const std::exception& e) {
        log::warning(std::string("웹에서 토비LaTeX 변환 규칙 로드 실패: ") + e.what());
    }

    try {
        Json doc = rules::read_document_file(clients_.data_folder / std::string(rules::kFileName));
        log::info("번들된 토비LaTeX 변환 규칙 사용! 버전: " + rules::version_text(doc));
        _cached_latex_data = doc;
        return doc;
    } catch (const std::exception& e) {
        log::error(std::string("번들된 JSON 파일 로드 실패: ") + e.what());
    }

    log::error("모든 토비LaTeX 변환 규칙 로드 방법이 실패했습니다.");
    // Nothing is cached here, so the next call tries both sources again. A view already built from
    // this empty object is kept by its own cache, however.
    return Json::object();
}

Json EquationConverter::load_np_replacements() {
    const Json doc = load_latex_replacements_from_web_and_bundle();
    Json map = Json::object();
    map["lite_mode"] = rules::member_or_empty(doc, "lite_mode_replacements");
    // This member holds a "normal_mode" table of its own, which is why np_table_of looks that name
    // up twice.
    map["normal_mode"] = rules::member_or_empty(doc, "normal_mode_replacements");
    return map;
}

Text EquationConverter::apply_np_replacements(const Text& a, const Json& replacements, bool is_lite) {
    const Json* table = np_table_of(replacements, is_lite);
    if (!table) return a;
    // The table is prepared anew on each call, unlike in 수식np처리, which keeps its own.
    return rules::PlainTable(*table).apply(a);
}

Text EquationConverter::수식np처리(const Text& a) {
    if (!_np_replacements) _np_replacements = load_np_replacements();
    if (!np_table_) {
        // The lite flag is read only when the table is built, so a later change of it has no
        // effect. If the selection throws, no table is kept and the next call throws again.
        const Json* table = np_table_of(*_np_replacements, f_.g_is_lite_mode);
        np_table_ = table ? rules::PlainTable(*table) : rules::PlainTable();
    }
    return np_table_->apply(a);
}

Json EquationConverter::load_mathematical_mode_replacements() {
    const Json doc = load_latex_replacements_from_web_and_bundle();
    const Json normal = rules::member_or_empty(doc, "normal_mode_replacements");
    // apply_mathematical_mode_replacements calls this outside its try block, so the error reaches
    // the caller of the equation instead of leaving it unchanged.
    if (!normal.is_object()) throw rules::RuleSetError("normal_mode_replacements가 객체가 아닙니다");
    return rules::member_or_empty(normal, "mathematical_mode");
}

Text EquationConverter::apply_mathematical_mode_replacements(const Text& a) {
    if (!_mathematical_mode_replacements) {
        _mathematical_mode_replacements = load_mathematical_mode_replacements();
        math_table_.reset();
    }
    // While the view stays empty, each further equation reads the file again. A success replaces
    // the view and drops the prepared table, which would otherwise still hold the old rules.
    if (rules::is_empty_value(*_mathematical_mode_replacements)) {
        // Last resort: a rule-set file in the current working folder.
        try {
            const Json doc = rules::read_document_file(std::filesystem::path(std::string(rules::kFileName)));
            _mathematical_mode_replacements =
                rules::member_or_empty(rules::member_or_empty(doc, "normal_mode_replacements"), "mathematical_mode");
            math_table_.reset();
        } catch (const std::exception&) {
            // The view is assigned only after the file has been read, so a failure leaves it empty
            // and no table is built from it.
            return a;
        }
    }
    if (!math_table_) math_table_ = rules::MathTable(*_mathematical_mode_replacements);
    return math_table_->apply(a);
}

Json EquationConverter::load_lite_replacements() {
    return rules::member_or_empty(load_latex_replacements_from_web_and_bundle(), "lite_mode_replacements");
}

Text EquationConverter::apply_lite_replacements(const Text& 텍스트, const Json& replacements) {
    // Without this test a table of the wrong type would reach PlainTable, which is meant to be
    // built from an object of rules.
    if (!replacements.is_object()) return 텍스트;
    return rules::PlainTable(replacements).apply(텍스트);
}

}  // namespace tovi::eq
