/*
 * Checks a written file against the model it came from by way of a second reader. describe() runs
 * that reader as a child process and parses the JSON it prints; expect_reader_agrees() rebuilds
 * the same facts from the model (text, control ids, equations, endnotes, tables, pictures) and
 * compares them one by one. Most differences are recorded and the comparison goes on, but a
 * missing table or a wrong cell count ends it, because the indexing after it would run out of
 * range.
 */
#include "tests/support/rhwp_check.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "platform/hwp/hwp5/records.h"

namespace tovi::test {

using namespace tovi::hwp;

using nlohmann::json;
namespace fs = std::filesystem;

namespace {

const fs::path kTools = fs::path(TOVI_SOURCE_DIR) / "tests";

}  // namespace

// The file is looked for first, so no process is started when the package is absent. The shell's
// status is 0 only when node was found and ran.
bool reader_installed() {
    return fs::exists(kTools / "node_modules" / "@rhwp" / "core" / "rhwp_bg.wasm") &&
           std::system("node --version >/dev/null 2>&1") == 0;
}

nlohmann::json describe(const fs::path& file) {
    // The quotes keep paths with spaces whole. Error output joins the normal output, so the
    // failure message below can show it; it also means that stray error text makes the parse fail.
    const std::string cmd = "node '" + (kTools / "rhwp" / "describe.mjs").string() + "' '" + file.string() + "' 2>&1";
    std::string out;
    // When the process cannot be started, the output stays empty, and parsing an empty string
    // throws, so this case ends in the same test failure as unreadable output.
    if (FILE* p = ::popen(cmd.c_str(), "r")) {
        char buf[4096];
        std::size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        ::pclose(p);
    }
    try {
        return json::parse(out);
    } catch (const json::exception&) {
        ADD_FAILURE() << "the reader did not read " << file << ":\n" << out;
        return json::object();
    }
}

namespace {

std::string text_of(const mem::Paragraph& p) {
    std::u16string s;
    std::string out;
    for (const mem::Item& it : p.items) {
        if (mem::is_control(it)) continue;
        const char32_t c = it.code;
        s.clear();
        // Code points from 0x10000 up need two UTF-16 units, converted together in one call. For
        // 0x1F600 the remainder is 0xF600, which gives 0xD83D and 0xDE00.
        if (c < 0x10000) {
            s.push_back(static_cast<char16_t>(c));
        } else {
            s.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
            s.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
        }
        out += hwp5::from_utf16(s);
    }
    return out;
}

const char* reader_id(const mem::Control& c) {
    if (std::holds_alternative<mem::Equation>(c.data)) return "eqed";
    if (std::holds_alternative<mem::Table>(c.data)) return "tbl";
    if (std::holds_alternative<mem::Picture>(c.data)) return "gso";
    if (std::holds_alternative<mem::Endnote>(c.data)) return "en";
    // Any control that is none of the four kinds above is expected under this id.
    return "atno";
}

}  // namespace

void expect_page(const json& r, const mem::PageDef& p, const std::string& what) {
    // The const operator[] of this JSON library does not check for a missing key, so the caller
    // must pass an answer that holds pageDef and columnDef.
    const json& d = r["pageDef"];
    EXPECT_EQ(d["width"], p.paper_width) << what;
    EXPECT_EQ(d["height"], p.paper_height) << what;
    EXPECT_EQ(d["landscape"], p.landscape) << what;
    EXPECT_EQ(d["marginLeft"], p.left_margin) << what;
    EXPECT_EQ(d["marginRight"], p.right_margin) << what;
    EXPECT_EQ(d["marginTop"], p.top_margin) << what;
    EXPECT_EQ(d["marginBottom"], p.bottom_margin) << what;
    EXPECT_EQ(r["columnDef"]["columnCount"], p.columns) << what;
    EXPECT_EQ(r["columnDef"]["spacing"], p.column_gap) << what;
}

void expect_reader_agrees(const mem::Document& d, const fs::path& file, const std::string& what) {
    const json r = describe(file);
    // An empty answer was already reported by describe(), and the lookups below need its keys.
    if (r.empty()) return;
    expect_page(r, d.page, what);

    std::string text;
    std::vector<std::string> body_ids, equations;
    int endnotes = 0;
    for (const mem::Paragraph& p : d.body.paras) {
        // Each paragraph ends in a break, the last one too: "a" and "b" give "a\r\nb\r\n". The
        // reader's pages are joined before comparing, so where a page ends does not matter.
        text += text_of(p) + "\r\n";
        for (const mem::Item& it : p.items) {
            if (!mem::is_control(it)) continue;
            const mem::Control& ctl = d.controls[static_cast<std::size_t>(mem::control_index(it))];
            body_ids.push_back(reader_id(ctl));
            if (const auto* e = std::get_if<mem::Equation>(&ctl.data)) equations.push_back(e->script);
            endnotes += std::holds_alternative<mem::Endnote>(ctl.data);
        }
    }
    std::string read_text;
    for (const json& t : r["pageTexts"]) read_text += t.get<std::string>();
    EXPECT_EQ(read_text, text) << what;

    std::vector<std::string> read_ids;
    // Controls outside list 0 are left out because body_ids covers the body's own paragraphs only.
    // The section and column definitions are dropped too, as reader_id() gives no such ids;
    // expect_page() compares their values.
    for (const json& k : r["controls"])
        if (k["list"] == 0 && k["id"] != "secd" && k["id"] != "cold") read_ids.push_back(k["id"]);
    EXPECT_EQ(read_ids, body_ids) << what;
    EXPECT_EQ(r["equations"].get<std::vector<std::string>>(), equations) << what;
    EXPECT_EQ(r["endnotes"], endnotes) << what;

    // Top-level tables: grid, spans and cell texts.
    std::size_t t = 0;
    // The index t moves on only at a table in a body paragraph, so the reader must list its tables
    // in that same order. The count after the loop catches tables the reader has beyond these.
    for (const mem::Paragraph& p : d.body.paras)
        for (const mem::Item& it : p.items) {
            if (!mem::is_control(it)) continue;
            const auto* tb =
                std::get_if<mem::Table>(&d.controls[static_cast<std::size_t>(mem::control_index(it))].data);
            if (!tb) continue;
            ASSERT_LT(t, r["tables"].size()) << what;
            const json& rt = r["tables"][t++];
            EXPECT_EQ(rt["rows"], tb->rows) << what;
            EXPECT_EQ(rt["cols"], tb->cols) << what;
            const auto order = tb->cell_order();
            ASSERT_EQ(rt["cells"].size(), order.size()) << what;
            for (std::size_t k = 0; k < order.size(); ++k) {
                const json& cell = rt["cells"][k];
                // The reader's cell k is matched with the model's cell order[k]; the two indexes
                // differ wherever the stored order is not the cell order.
                const auto& mc = tb->cells[static_cast<std::size_t>(order[k])];
                EXPECT_EQ(cell["row"], tb->row_of(order[k])) << what;
                EXPECT_EQ(cell["col"], tb->col_of(order[k])) << what;
                EXPECT_EQ(cell["rowSpan"], mc.row_span) << what;
                EXPECT_EQ(cell["colSpan"], mc.col_span) << what;
                // Paragraphs are joined by "\n" with none before the first. The address test
                // matters when the first paragraph is empty: "" and "a" must give "\na", not "a".
                std::string cell_text;
                for (const mem::Paragraph& cp : d.list(mc.list).paras)
                    cell_text += (cell_text.empty() && &cp == &d.list(mc.list).paras.front() ? "" : "\n") + text_of(cp);
                EXPECT_EQ(cell["text"], cell_text) << what;
            }
        }
    EXPECT_EQ(r["tables"].size(), t) << what;

    // Our files have no line layout on purpose; anything else the reader
    // warns about is a fault of ours.
    for (const json& w : r["warnings"]) EXPECT_EQ(w, "LinesegArrayEmpty") << what;

    // Pictures drawn. The reader lays out no paragraph that has neither
    // text nor a line layout, so a picture alone in its paragraph is left
    // out of its pages; and it cannot follow a link to a picture file. Every
    // other picture must be drawn.
    int drawable = 0;
    mem::Document where = d;  // anchor_of refreshes its hints
    // The loop runs over indexes because anchor_of() takes the control's position in this list, so
    // skipped controls still count.
    for (std::size_t i = 0; i < d.controls.size(); ++i) {
        const mem::Control& ctl = d.controls[i];
        const auto* pic = std::get_if<mem::Picture>(&ctl.data);
        if (!ctl.alive || !pic || !pic->embedded) continue;
        const Pos at = where.anchor_of(static_cast<int>(i));
        const mem::Paragraph& p = d.list(at.list).paras.at(static_cast<std::size_t>(at.para));
        bool text = false;
        // One character anywhere in the anchor paragraph is enough to make the picture count.
        for (const mem::Item& it : p.items) text = text || !mem::is_control(it);
        drawable += text;
    }
    // The reader gives one number for each page, so the sum is what compares with the whole
    // document.
    int drawn = 0;
    for (const json& n : r["picturesDrawn"]) drawn += n.get<int>();
    EXPECT_EQ(drawn, drawable) << what << ": pictures drawn on the pages " << r["picturesDrawn"].dump();
}

}  // namespace tovi::test
