/*
 * Runs a real worker against an in-memory document and turns the outcome into text that tests can
 * compare. type() drives the worker, saved() writes the document to a file and opens it again, and
 * body() and grid() describe that reopened copy. actions() reads the journal instead, and a
 * substitute gateway collects report tags in a list shared with the fixture.
 */
#include "tests/support/typeset_support.h"

#include "engine/services/core_state.h"
#include "tests/support/hwp_support.h"

namespace tovi::test {

namespace {

// Keeps the tag of every runaway report instead of sending it.
class TagGateway : public SqlGateway {
public:
    explicit TagGateway(std::shared_ptr<std::vector<std::string>> tags)
        : SqlGateway(GatewaySettings{}), tags_(std::move(tags)) {}
    // Picks out reports by a phrase in the SQL and stores the second parameter as the tag. Every
    // statement gets an empty array, which is an answer without rows rather than no answer.
    std::optional<Json> query(const std::string& sql, const Json& params, int) const override {
        if (sql.find("태그토비토비노트무한") != std::string::npos) tags_->push_back(params.at(1).get<std::string>());
        return Json::array();
    }

private:
    std::shared_ptr<std::vector<std::string>> tags_;
};

}  // namespace

TypesetFixture::TypesetFixture() : clients(equation_clients()) {
    core::set_lite_mode(false);
    // The gateway shares ownership of the list that `reports` refers to, so tags show up there as
    // soon as they are stored.
    clients.gateway = std::make_shared<TagGateway>(report_log);
}

void TypesetFixture::picture_prefix(const std::string& prefix) {
    WebHostSettings s = clients.web->settings();
    s.picture_prefix = prefix;
    clients.web = std::make_shared<WebHost>(s);
}

hwpwork& TypesetFixture::worker() {
    // Built once: `options` and `clients` must be set before the first call, since replacing them
    // later does not rebuild the worker.
    if (!worker_) worker_ = std::make_unique<hwpwork>(nullptr, options, clients);
    return *worker_;
}

void TypesetFixture::type(const std::string& markup, int fontz) {
    hwpwork& w = worker();
    w.main출력(hwp, u32(markup), w.단, fontz, w.se, w.수수, w.영수, U"글", 0);
}

// Each call saves and reopens afresh and replaces the previous copy. References from an earlier
// call, including tables taken from it, dangle after the next saved(), body() or grid().
const hwp::mem::Document& TypesetFixture::saved() {
    const std::string path = (files_.path() / "saved.hwp").string();
    if (!hwp.SaveAs(path, "HWP", "")) throw std::runtime_error("not saved");
    reopened_ = std::make_unique<hwp::MemoryHwp>();
    if (!reopened_->Open(path, "HWP", "")) throw std::runtime_error("not opened");
    return reopened_->document();
}

std::string TypesetFixture::body() { return test::dump(saved(), 0); }

std::string TypesetFixture::grid(int n) {
    const hwp::mem::Document& doc = saved();
    return grid_of(doc, table_of(doc, n));
}

// The name is the text between the prefix and the next quote, so Run("BreakPara") gives BreakPara.
// The result of the action is not looked at, so failed ones are listed too.
std::vector<std::string> TypesetFixture::actions() const {
    std::vector<std::string> out;
    for (const std::string& l : journal->lines()) {
        for (const char* prefix : {"HAction.Run(\"", "Run(\""}) {
            if (l.starts_with(prefix)) {
                const std::size_t b = std::string(prefix).size();
                out.push_back(l.substr(b, l.find('"', b) - b));
            }
        }
    }
    return out;
}

const hwp::mem::Table& table_of(const hwp::mem::Document& doc, int n) {
    for (const auto& c : doc.controls) {
        if (!c.alive) continue;
        if (const auto* t = std::get_if<hwp::mem::Table>(&c.data)) {
            // Only live tables count down n, so other controls and deleted tables do not shift the
            // numbering.
            if (n-- == 0) return *t;
        }
    }
    throw std::runtime_error("no such table");
}

std::string grid_of(const hwp::mem::Document& doc, const hwp::mem::Table& t) {
    std::string out;
    for (int r = 0; r < t.rows; ++r) {
        if (r) out += " / ";
        bool first = true;
        for (int c = 0; c < t.cols; ++c) {
            const int s = t.slot(r, c);
            // A merged cell covers several slots that all name one anchor; printing only the
            // anchor shows it once. A 2x2 table with its top row merged and no borders reads
            // `a<span 1x2> / b | c`.
            if (t.anchor[static_cast<std::size_t>(s)] != s) continue;
            const auto& cell = t.cells[static_cast<std::size_t>(s)];
            if (!first) out += " | ";
            first = false;
            out += test::dump(doc, cell.list);
            if (cell.row_span > 1 || cell.col_span > 1) {
                out += "<span " + std::to_string(cell.row_span) + "x" + std::to_string(cell.col_span) + ">";
            }
            std::string b;
            if (cell.borders.top) b += 'T';
            if (cell.borders.bottom) b += 'B';
            if (cell.borders.left) b += 'L';
            if (cell.borders.right) b += 'R';
            if (!b.empty()) out += "{" + b + "}";
        }
    }
    return out;
}

}  // namespace tovi::test
