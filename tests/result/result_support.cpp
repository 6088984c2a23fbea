/*
 * Builds what the result tests feed in and flattens what they get back. Inputs are nested from the
 * inside out: line makes an OCR line with its region, page collects lines, document collects
 * pages, and a worker from make_worker converts the whole. Values are taken as Json so that tests
 * can also pass kinds a real result would not have.
 */
#include "tests/result/result_support.h"

#include <fstream>
#include <sstream>

namespace tovi::testing {

std::unique_ptr<hwpwork> make_worker(const WorkerOptions& o) {
    HwpJobOptions job;
    job.pdfid = o.pdfid;
    job.단 = "2";
    job.용지크기 = o.용지크기;
    job.용지방향 = o.용지방향;
    job.글통 = o.글통;
    job.손글 = o.손글;
    job.작페 = o.작페;
    job.oen = o.oen;
    job.sp = o.sp;
    auto w = std::make_unique<hwpwork>(nullptr, job);
    // Starts with empty rule tables, so no replacement alters a text unless the test assigns its
    // own.
    w->_np_replacements = np_tables(Json::object());
    return w;
}

Json np_tables(const Json& normal_mode) {
    return Json{{"lite_mode", Json::object()}, {"normal_mode", {{"normal_mode", normal_mode}}}};
}

// Keeps the current constants before applying the change; the destructor puts them back, so nested
// scopes must end in reverse order.
ScopedSettings::ScopedSettings(const std::function<void(settings::Constants&)>& change)
    : saved_(settings::constants()) {
    settings::Constants c = saved_;
    change(c);
    settings::set_for_tests(c);
}

ScopedSettings::~ScopedSettings() { settings::set_for_tests(saved_); }

Text md(const std::string& utf8) {
    Text t = u32(utf8);
    // Visible signs stand in for tabs and line feeds in expected texts.
    t = replace(t, U"⇥", U"\t");
    return replace(t, U"↵", U"\n");
}

Json line(const Json& text, const Json& font_size, const Json& column, const Json& x, const Json& y, const Json& w,
          const Json& h, const Json& handwritten) {
    return Json{{"text", text},
                {"font_size", font_size},
                {"column", column},
                {"is_handwritten", handwritten},
                {"region", {{"top_left_x", x}, {"top_left_y", y}, {"width", w}, {"height", h}}}};
}

Json page(const Json& number, const Json& width, std::vector<Json> lines) {
    Json p{{"page", number}, {"page_width", width}, {"page_height", 2339}, {"lines", Json::array()}};
    for (auto& l : lines) p["lines"].push_back(std::move(l));
    return p;
}

Json document(std::vector<Json> pages) {
    Json d{{"pages", Json::array()}};
    for (auto& p : pages) d["pages"].push_back(std::move(p));
    return d;
}

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Keeps the group order but drops the keys, so groups sharing a key stay separate entries.
std::vector<Text> texts(const result::GroupList& groups) {
    std::vector<Text> out;
    for (const auto& [key, list] : groups) {
        for (const auto& g : list) out.push_back(g.text);
    }
    return out;
}

}  // namespace tovi::testing
