/*
 * Turns a Document into JSON text and back. Writing walks the body's paragraphs, and a table cell
 * or endnote sends the walk back to its own paragraphs, so nested content becomes nested JSON.
 * Control and shape indexes are resolved while writing and do not appear in the text; reading
 * hands out new ones as it appends to the Document's shared pools of shapes, controls and lists.
 * Reading follows the same recursion, checks values before it narrows or stores them, and stops at
 * the first fault by throwing HwpError through bad(). Styles and the first pool shape must be in
 * place before the body is read, because paragraphs refer to both.
 */
#include "platform/hwp/document_file.h"

#include <QByteArray>
#include <QString>
#include <algorithm>
#include <array>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>

namespace tovi::hwp::mem {

using json = nlohmann::ordered_json;

namespace {

std::string utf8(const std::u32string& s) { return QString::fromStdU32String(s).toStdString(); }
std::u32string utf32(const std::string& s) {
    return QString::fromUtf8(s.data(), static_cast<int>(s.size())).toStdU32String();
}

// ---- writing ----

class Writer {
public:
    explicit Writer(const Document& d) : doc_(d) {}

    // Recurses through paragraph() and control() for the lists of cells and endnotes, so the call
    // depth follows the nesting of the document.
    json paragraphs(const List& l) const {
        json out = json::array();
        for (const auto& p : l.paras) out.push_back(paragraph(p));
        return out;
    }

private:
    // Adds the shape's keys straight into j beside what it already holds, which is why one entry
    // carries both its content and its shape. The shape must be a valid index into the pool.
    void put_shape(json& j, std::uint16_t shape) const { put_shape_of(j, doc_.shapes[shape]); }

public:
    // Height, bold, then (since version 2) what differs from a plain shape.
    static void put_shape_of(json& j, const CharShape& cs) {
        // The baseline for leaving keys out. Reader::shape_of starts from the same default
        // CharShape, so a key left out here comes back with the same value; changing a default
        // changes what existing files mean.
        const CharShape plain;
        // Written even when it equals the default, because the reader requires it.
        j["height"] = cs.height;
        if (cs.bold) j["bold"] = true;
        const std::pair<const char*, bool CharShape::*> flags[] = {{"italic", &CharShape::italic},
                                                                   {"emboss", &CharShape::emboss},
                                                                   {"engrave", &CharShape::engrave},
                                                                   {"superscript", &CharShape::superscript},
                                                                   {"subscript", &CharShape::subscript}};
        for (const auto& [name, m] : flags)
            if (cs.*m) j[name] = true;
        const std::pair<const char*, long CharShape::*> colours[] = {{"text_color", &CharShape::text_color},
                                                                     {"shade_color", &CharShape::shade_color},
                                                                     {"shadow_color", &CharShape::shadow_color}};
        for (const auto& [name, m] : colours)
            if (cs.*m != plain.*m) j[name] = cs.*m;
        const std::pair<const char*, int CharShape::*> ints[] = {{"shadow_type", &CharShape::shadow_type},
                                                                 {"shadow_x", &CharShape::shadow_x},
                                                                 {"shadow_y", &CharShape::shadow_y}};
        for (const auto& [name, m] : ints)
            if (cs.*m != plain.*m) j[name] = cs.*m;
        // The array goes out whole even if one entry differs, since the reader accepts only the
        // full length.
        if (cs.faces != plain.faces) j["faces"] = cs.faces;
        const std::pair<const char*, std::array<int, kLangGroups> CharShape::*> groups[] = {
            {"font_types", &CharShape::font_types},
            {"sizes", &CharShape::sizes},
            {"ratios", &CharShape::ratios},
            {"spacings", &CharShape::spacings},
            {"offsets", &CharShape::offsets}};
        for (const auto& [name, m] : groups)
            if (cs.*m != plain.*m) j[name] = cs.*m;
    }

private:
    // Joins neighbouring characters of one shape into a single text entry and gives each control
    // an entry of its own, keeping the order of the items.
    json paragraph(const Paragraph& p) const {
        json j;
        j["style"] = p.style;
        j["align"] = align_name(p.align);
        if (p.outline) j["outline"] = p.outline;
        if (p.indent) j["indent"] = p.indent;
        if (p.brk != Break::none) j["break"] = p.brk == Break::page ? "page" : "column";
        // The paragraph end has a shape of its own, kept apart from the content, so an empty
        // paragraph with "content": [] still keeps its height and attributes.
        json mark = json::object();
        put_shape(mark, p.end_shape);
        j["mark"] = std::move(mark);
        json content = json::array();
        std::u32string run;
        // No 16-bit shape index equals -1, so the first character always counts as a change of
        // shape; the flush it causes finds an empty run and does nothing.
        int run_shape = -1;
        // The test for an empty run avoids blank entries when two controls stand side by side, and
        // keeps the starting -1 from being used as a pool index.
        auto flush = [&] {
            if (run.empty()) return;
            json e;
            e["text"] = utf8(run);
            put_shape(e, static_cast<std::uint16_t>(run_shape));
            content.push_back(std::move(e));
            run.clear();
        };
        for (const Item& it : p.items) {
            if (!is_control(it)) {
                // The flush must come before run_shape changes, as it writes the old run with the
                // old shape. Characters a, b, c with shapes 0, 0, 3 give two entries, "ab" and
                // "c".
                if (it.shape != run_shape) flush();
                run_shape = it.shape;
                run.push_back(static_cast<char32_t>(it.code));
                continue;
            }
            // Writes the text before the control first, or the two would change places. Text on
            // both sides of a control becomes two entries even when the shape is the same.
            flush();
            json e = control(doc_.controls[static_cast<std::size_t>(control_index(it))]);
            put_shape(e, it.shape);
            content.push_back(std::move(e));
        }
        // The last run has no later item to push it out.
        flush();
        j["content"] = std::move(content);
        return j;
    }

    // Returns the entry without its shape keys; paragraph() adds them, because the shape belongs
    // to the item and not to the control. The last branch takes the one kind that carries no data.
    json control(const Control& c) const {
        json e;
        if (const auto* eq = std::get_if<Equation>(&c.data)) {
            e["equation"] = {{"script", eq->script},
                             {"font", eq->font},
                             {"version", eq->version},
                             {"base_unit", eq->base_unit},
                             {"treat_as_char", eq->treat_as_char}};
        } else if (const auto* pic = std::get_if<Picture>(&c.data)) {
            // fromRawData does not copy, so this array is only a view of the picture's bytes and
            // must not outlive them; toBase64 makes the copy that goes into the JSON.
            const QByteArray data = QByteArray::fromRawData(pic->bytes.data(), static_cast<int>(pic->bytes.size()));
            e["picture"] = {{"file", pic->file_name},
                            {"embedded", pic->embedded},
                            {"width_mm", pic->width_mm},
                            {"height_mm", pic->height_mm},
                            {"data", data.toBase64().toStdString()}};
        } else if (const auto* t = std::get_if<Table>(&c.data)) {
            json cells = json::array();
            // The order holds slot numbers. Row and column are worked out from the slot, since the
            // cell itself stores only its spans, borders and list.
            for (int s : t->cell_order()) {
                const auto& cell = t->cells[static_cast<std::size_t>(s)];
                cells.push_back({{"row", t->row_of(s)},
                                 {"col", t->col_of(s)},
                                 {"row_span", cell.row_span},
                                 {"col_span", cell.col_span},
                                 {"borders",
                                  {{"left", cell.borders.left},
                                   {"right", cell.borders.right},
                                   {"top", cell.borders.top},
                                   {"bottom", cell.borders.bottom}}},
                                 {"paras", paragraphs(doc_.list(cell.list))}});
            }
            e["table"] = {{"rows", t->rows},
                          {"cols", t->cols},
                          {"width_type", t->width_type},
                          {"height_type", t->height_type},
                          {"treat_as_char", t->treat_as_char},
                          {"col_widths", t->col_widths},
                          {"cells", std::move(cells)}};
        } else if (const auto* n = std::get_if<Endnote>(&c.data)) {
            e["endnote"] = {{"paras", paragraphs(doc_.list(n->list))}};
        } else {
            e["note_number"] = true;
        }
        return e;
    }

    const Document& doc_;
};

// ---- reading ----

// Read as a plain JSON object (a sorted map): members are found by name, and
// the ordered type would copy whole subtrees whenever an object grows, which
// made deeply nested documents cost the square of their depth.
using rjson = nlohmann::json;

// Tables and endnotes inside one another, deeper than any real document;
// reading them recurses, so the limit also guards the stack.
constexpr int kMaxNesting = 32;
// Small enough that rows times columns of one table fits an int, which table() relies on when it
// sizes its vectors.
constexpr long long kMaxTableSlots = 1'000'000;

// Being noreturn, it can end a function that must return a value, as in Reader::control.
[[noreturn]] void bad(const std::string& what) { throw HwpError("문서 형식 오류: " + what); }

// The result refers into j, so it is good only while the parsed tree lives. A value that is not an
// object gives the same message as a missing key.
const rjson& member(const rjson& j, const char* key) {
    if (!j.is_object()) bad(std::string("'") + key + "' 없음");
    const auto it = j.find(key);
    if (it == j.end()) bad(std::string("'") + key + "' 없음");
    return *it;
}

// An integer member within [lo, hi], checked on its 64-bit value before any
// narrowing (4294967296 must not become 0, nor 2147483647 + 1 wrap).
// `outside` names the fault when the value is out of range.
long long get_int(const rjson& j, const char* key, long long lo, long long hi, const char* outside = nullptr) {
    const rjson& v = member(j, key);
    if (!v.is_number_integer()) bad(std::string("'") + key + "'는 정수여야 함");
    // The unsigned test comes first because get<long long> would wrap a large value:
    // 18446744073709551615 would turn into -1 and could pass a range that includes it. A number
    // written as 1.0 has already been refused, as the parser stores it as floating point.
    const bool fits = !(v.is_number_unsigned() && v.get<unsigned long long>() > static_cast<unsigned long long>(hi)) &&
                      v.get<long long>() >= lo && v.get<long long>() <= hi;
    if (!fits)
        bad((outside ? std::string(outside) : std::string("'") + key + "' 값이 범위를 벗어남") + ": " + v.dump());
    return v.get<long long>();
}

constexpr long long kIntMin = std::numeric_limits<int>::min();
constexpr long long kIntMax = std::numeric_limits<int>::max();
// The width of long depends on the platform, 32 bits on Windows and 64 on most Unix systems, so
// the range get_long accepts by default differs too.
constexpr long long kLongMin = std::numeric_limits<long>::min();
constexpr long long kLongMax = std::numeric_limits<long>::max();

int get_int32(const rjson& j, const char* key, long long lo = kIntMin, long long hi = kIntMax,
              const char* outside = nullptr) {
    // The caller's range is cut down to that of int, so the cast cannot lose bits: an upper bound
    // of 5000000000 acts as 2147483647.
    return static_cast<int>(get_int(j, key, std::max(lo, kIntMin), std::min(hi, kIntMax), outside));
}
long get_long(const rjson& j, const char* key, long long lo = kLongMin, long long hi = kLongMax,
              const char* outside = nullptr) {
    return static_cast<long>(get_int(j, key, lo, hi, outside));
}

std::string get_text(const rjson& j, const char* key) {
    const rjson& v = member(j, key);
    if (!v.is_string()) bad(std::string("'") + key + "'는 문자열이어야 함");
    return v.get<std::string>();
}

// One Reader serves a whole document, since its shape index, nesting depth and slot count run
// across all lists. It fills the Document it was given and leaves it half built if it throws.
class Reader {
public:
    // The key holds only height and bold, so the pool passed in should contain nothing but shapes
    // that are plain otherwise. read_document passes a pool with just the default shape, which
    // gets id 0.
    explicit Reader(Document& d) : doc_(d) {
        for (std::size_t i = 0; i < doc_.shapes.size(); ++i)
            shape_ids_.emplace(key_of(doc_.shapes[i]), static_cast<std::uint16_t>(i));
    }

    // Replaces the content of the list. At least one paragraph is required, so the body, a cell or
    // an endnote is never left without one.
    void paragraphs(const rjson& arr, int list) {
        if (!arr.is_array() || arr.empty()) bad("문단 목록이 비었거나 배열이 아님");
        doc_.list(list).paras.clear();
        int index = 0;
        for (const rjson& pj : arr) {
            // Built apart: reading a control may add lists and move this one.
            Paragraph p = paragraph(pj, list, index++);
            doc_.list(list).paras.push_back(std::move(p));
        }
    }

private:
    static std::pair<long, bool> key_of(const CharShape& cs) { return {cs.height, cs.bold}; }

    // Document::shape_index searches the pool; a document of many shapes
    // would make that quadratic, so the reader keeps its own index.
    std::uint16_t shape(const rjson& j) {
        const CharShape cs = shape_of(j);
        // A shape with only this height and weight. If cs differs from it, the index cannot be
        // used: an italic shape of height 1000 has the same key as the upright one and would come
        // back upright.
        CharShape basic;
        basic.height = cs.height;
        basic.bold = cs.bold;
        if (!(cs == basic)) return doc_.shape_index(cs);  // rare: the pool search will do
        // The 0 only holds the place; when the key is new, the real index replaces it after the
        // shape joins the pool.
        const auto [at, fresh] = shape_ids_.try_emplace(key_of(cs), 0);
        if (fresh) {
            // Shape ids are 16 bits wide. The test lets the pool grow to 0xFFFF shapes, so the
            // highest index given out here is 0xFFFE.
            if (doc_.shapes.size() >= 0xFFFF) bad("글자 모양이 너무 많음");
            doc_.shapes.push_back(cs);
            at->second = static_cast<std::uint16_t>(doc_.shapes.size() - 1);
        }
        return at->second;
    }

    // The list and paragraph index do not affect the paragraph itself; they are passed on so that
    // a control in it can record where it stands.
    Paragraph paragraph(const rjson& j, int list, int para_index) {
        Paragraph p;
        // Checked against the styles already read: with three styles, 0 to 2 are accepted. This is
        // why the styles must be loaded before the body.
        p.style = get_int32(j, "style", 0, static_cast<long long>(doc_.styles.size()) - 1, "없는 스타일 번호");
        const auto a = align_from_name(get_text(j, "align"));
        if (!a) bad("알 수 없는 정렬");
        p.align = *a;
        if (j.contains("outline")) p.outline = get_int32(j, "outline");
        if (j.contains("indent")) p.indent = get_int32(j, "indent");
        if (j.contains("break")) {
            const std::string b = get_text(j, "break");
            if (b == "page")
                p.brk = Break::page;
            else if (b == "column")
                p.brk = Break::column;
            else
                bad("알 수 없는 나누기: " + b);
        }
        p.end_shape = shape(member(j, "mark"));
        const rjson& content = member(j, "content");
        if (!content.is_array()) bad("'content'는 배열이어야 함");
        for (const rjson& e : content) {
            // Text and control entries alike carry shape keys. As height is required, an entry
            // that is not an object already fails here.
            const std::uint16_t s = shape(e);
            if (e.contains("text")) {
                // One item per code point, all with the entry's shape, so a character outside the
                // 16-bit range still takes one position. An empty text adds nothing.
                for (char32_t c : utf32(get_text(e, "text"))) p.items.push_back(Item{static_cast<std::uint32_t>(c), s});
                continue;
            }
            const int index = control(e, list);
            // Looked up only after control() returns, because reading a table or endnote can add
            // further controls to the pool.
            Control& c = doc_.controls[static_cast<std::size_t>(index)];
            c.hint_para = para_index;
            // Read before the push below, so the count does not include the control itself.
            c.hint_pos = p.size();
            // The pool index is stored as an offset from kControlBase, which tells controls from
            // characters; the writer turns it back with control_index.
            p.items.push_back(Item{kControlBase + static_cast<std::uint32_t>(index), s});
        }
        return p;
    }

    // Counts one level of tables and endnotes while it lives.
    struct Level {
        // Nesting of 32 levels passes and the 33rd throws. The destructor does not run after a
        // throw from here, but the exception ends the whole read, so the count is not used again.
        explicit Level(int& depth) : depth_(depth) {
            if (++depth_ > kMaxNesting)
                bad("표나 미주가 너무 깊게 중첩됨 (" + std::to_string(kMaxNesting) + "단계 초과)");
        }
        ~Level() { --depth_; }
        int& depth_;
    };

    // Adds one control to the pool and returns its index. The keys are tried in order and the
    // first one present decides the kind.
    int control(const rjson& e, int list) {
        // Tested before anything is added, so that kControlBase plus the new index still fits the
        // 32-bit item code.
        if (doc_.controls.size() >= kControlLimit) bad("개체가 너무 많음");
        if (e.contains("equation")) {
            const rjson& q = e["equation"];
            Equation eq{get_text(q, "script"), get_text(q, "font"), get_text(q, "version"), get_long(q, "base_unit"),
                        get_int32(q, "treat_as_char")};
            return doc_.new_control(list, std::move(eq));
        }
        if (e.contains("picture")) {
            const rjson& q = e["picture"];
            Picture pic;
            pic.file_name = get_text(q, "file");
            const rjson& emb = member(q, "embedded");
            if (!emb.is_boolean()) bad("'embedded'는 참/거짓이어야 함");
            pic.embedded = emb.get<bool>();
            // Both members must be proved present here, since operator[] on a const object, used
            // just below, needs the key to exist. Whole numbers are accepted as well as fractions.
            if (!member(q, "width_mm").is_number() || !member(q, "height_mm").is_number()) bad("그림 크기가 수가 아님");
            pic.width_mm = q["width_mm"].get<double>();
            pic.height_mm = q["height_mm"].get<double>();
            const std::string b64 = get_text(q, "data");
            // By default Qt skips characters that are not base64, and damaged data would decode to
            // wrong bytes unnoticed; this option makes it report an error.
            auto decoded =
                QByteArray::fromBase64Encoding(QByteArray::fromStdString(b64), QByteArray::AbortOnBase64DecodingErrors);
            if (!decoded) bad("그림 데이터가 base64가 아님");
            pic.bytes = decoded.decoded.toStdString();
            return doc_.new_control(list, std::move(pic));
        }
        if (e.contains("table")) {
            const Level level(depth_);
            return table(e["table"], list);
        }
        if (e.contains("endnote")) {
            const Level level(depth_);
            // The control is created first because new_list needs its index as the owner. The list
            // is then stored in the control before its paragraphs are read.
            const int index = doc_.new_control(list, Endnote{});
            // The -1 stands where table() passes the slot of a cell; an endnote has none.
            const int sub = doc_.new_list(index, -1, 0);
            std::get<Endnote>(doc_.controls[static_cast<std::size_t>(index)].data).list = sub;
            paragraphs(member(e["endnote"], "paras"), sub);
            return index;
        }
        // Only the presence of the key counts; its value is not looked at.
        if (e.contains("note_number")) return doc_.new_control(list, NoteNumber{});
        bad("알 수 없는 내용 항목");
    }

    // Builds the table in a local variable, checks the whole grid, puts it into the pool and only
    // then reads the cells' paragraphs, which may hold further tables.
    int table(const rjson& q, int list) {
        Table t;
        // Each size is checked alone and then as a product, in 64 bits.
        t.rows = get_int32(q, "rows", 1, kMaxTableSlots, "표 크기가 맞지 않음");
        t.cols = get_int32(q, "cols", 1, kMaxTableSlots, "표 크기가 맞지 않음");
        // Each side may be up to 1000000, so the product can reach 10^12 and must be taken in 64
        // bits. 1000 by 1000 passes, 1000000 by 2 does not.
        if (static_cast<long long>(t.rows) * t.cols > kMaxTableSlots) bad("표 크기가 맞지 않음");
        // Counts nested and neighbouring tables together and is tested before the vectors below
        // are allocated, so many middling tables cannot add up to an unbounded amount of memory.
        slots_ += static_cast<long long>(t.rows) * t.cols;
        if (slots_ > kMaxDocumentSlots)
            bad("표 칸이 모두 합쳐 너무 많음 (" + std::to_string(kMaxDocumentSlots) + "칸 초과)");
        t.width_type = get_int32(q, "width_type");
        t.height_type = get_int32(q, "height_type");
        t.treat_as_char = get_int32(q, "treat_as_char");
        const rjson& widths = member(q, "col_widths");
        if (!widths.is_array() || widths.size() != static_cast<std::size_t>(t.cols)) bad("열 너비 수가 열 수와 다름");
        for (const rjson& w : widths) {
            if (!w.is_number_integer() || (w.is_number_unsigned() && w.get<unsigned long long>() > kLongMax))
                bad("열 너비가 정수가 아님");
            t.col_widths.push_back(w.get<long>());
        }
        const int n = t.rows * t.cols;
        // Here -1 means that no cell covers the slot yet. Afterwards each slot holds the number of
        // the top-left slot of the cell covering it.
        t.anchor.assign(static_cast<std::size_t>(n), -1);
        t.cells.assign(static_cast<std::size_t>(n), Table::Cell{});
        // An empty table takes the place in the pool, because the cells' lists need the index of
        // their owner before the real table is ready.
        const int index = doc_.new_control(list, Table{});
        // Pairs each cell's list with its paragraphs in the JSON, to be read later. The pointers
        // stay good because the parsed tree is not changed during the read.
        std::vector<std::pair<int, const rjson*>> lists;
        const rjson& cells = member(q, "cells");
        if (!cells.is_array()) bad("'cells'는 배열이어야 함");
        for (const rjson& cj : cells) {
            // Every bound is checked before it is used in any sum.
            const char* outside = "칸이 표 밖에 있음";
            const int r = get_int32(cj, "row", 0, t.rows - 1, outside);
            const int c = get_int32(cj, "col", 0, t.cols - 1, outside);
            // The limit is what remains below the start row: in a table of 3 rows, a cell starting
            // at row 1 may span at most 2.
            const int rs = get_int32(cj, "row_span", 1, t.rows - r, outside);
            const int cs = get_int32(cj, "col_span", 1, t.cols - c, outside);
            const int s = t.slot(r, c);
            // Claims each slot the cell covers. In a 2 by 2 table, a cell at row 0, column 0 with
            // col_span 2 takes both slots of the first row, and another cell at row 0, column 1
            // then fails. Since the first slot already taken ends the read, the total work stays
            // within the number of slots.
            for (int rr = r; rr < r + rs; ++rr)
                for (int cc = c; cc < c + cs; ++cc) {
                    int& a = t.anchor[static_cast<std::size_t>(t.slot(rr, cc))];
                    if (a != -1) bad("칸이 겹침");
                    a = s;
                }
            auto& cell = t.cells[static_cast<std::size_t>(s)];
            cell.row_span = rs;
            cell.col_span = cs;
            const rjson& b = member(cj, "borders");
            cell.borders =
                Borders{get_int32(b, "left"), get_int32(b, "right"), get_int32(b, "top"), get_int32(b, "bottom")};
            cell.list = doc_.new_list(index, s, 0);
            lists.emplace_back(cell.list, &member(cj, "paras"));
        }
        // Together with the overlap test this ensures that each slot belongs to exactly one cell.
        for (int a : t.anchor)
            if (a == -1) bad("칸이 빠짐");
        // Must come before the loop below: reading the paragraphs can add controls, and by then
        // the finished table should stand in place of the empty one.
        doc_.controls[static_cast<std::size_t>(index)].data = std::move(t);
        for (const auto& [id, paras] : lists) paragraphs(*paras, id);
        return index;
    }

    // Control indexes live in Item::code above kControlBase.
    static constexpr std::size_t kControlLimit = 0xFFFFFFFFu - kControlBase;

public:
    // Static because it needs no pool: read_document also uses it for the outline's shape. Keys
    // that are absent keep the defaults of CharShape.
    static CharShape shape_of(const rjson& j) {
        CharShape cs;
        // Comes first, since it also proves that j is an object before the searches below.
        cs.height = get_long(j, "height", 1, kLongMax, "글자 크기는 0보다 커야 함");
        auto flag = [&j](const char* key, bool& out) {
            if (const auto b = j.find(key); b != j.end()) {
                if (!b->is_boolean()) bad(std::string("'") + key + "'는 참/거짓이어야 함");
                out = b->get<bool>();
            }
        };
        flag("bold", cs.bold);
        flag("italic", cs.italic);
        flag("emboss", cs.emboss);
        flag("engrave", cs.engrave);
        flag("superscript", cs.superscript);
        flag("subscript", cs.subscript);
        if (cs.superscript && cs.subscript) bad("위 첨자이면서 아래 첨자인 글자 모양");
        auto colour = [&j](const char* key, long& out) {
            if (j.contains(key)) out = get_long(j, key, 0, 0xFFFFFFFF);
        };
        colour("text_color", cs.text_color);
        colour("shade_color", cs.shade_color);
        colour("shadow_color", cs.shadow_color);
        if (j.contains("shadow_type")) cs.shadow_type = get_int32(j, "shadow_type", 0, 2);
        if (j.contains("shadow_x")) cs.shadow_x = get_int32(j, "shadow_x", -100, 100);
        if (j.contains("shadow_y")) cs.shadow_y = get_int32(j, "shadow_y", -100, 100);
        if (const auto f = j.find("faces"); f != j.end()) {
            // The length is checked before the loop, so each index below is in range.
            if (!f->is_array() || f->size() != kLangGroups) bad("'faces'는 7개의 문자열이어야 함");
            for (std::size_t g = 0; g < kLangGroups; ++g) {
                if (!(*f)[g].is_string()) bad("'faces'는 7개의 문자열이어야 함");
                cs.faces[g] = (*f)[g].get<std::string>();
            }
        }
        // An absent key leaves the defaults, but a present one must give all entries. Both limits
        // are included: for ratios 50 and 200 pass, 201 does not.
        auto group = [&j](const char* key, std::array<int, kLangGroups>& out, int lo, int hi) {
            const auto a = j.find(key);
            if (a == j.end()) return;
            if (!a->is_array() || a->size() != kLangGroups) bad(std::string("'") + key + "'는 7개의 정수여야 함");
            for (std::size_t g = 0; g < kLangGroups; ++g) {
                const rjson& v = (*a)[g];
                if (!v.is_number_integer() || v.get<long long>() < lo || v.get<long long>() > hi)
                    bad(std::string("'") + key + "' 값이 범위를 벗어남: " + v.dump());
                out[g] = static_cast<int>(v.get<long long>());
            }
        };
        group("font_types", cs.font_types, 0, 2);
        group("sizes", cs.sizes, 10, 250);
        group("ratios", cs.ratios, 50, 200);
        group("spacings", cs.spacings, -50, 50);
        group("offsets", cs.offsets, -100, 100);
        return cs;
    }

private:
    Document& doc_;
    // Holds only shapes that are plain beyond height and bold; others go through the pool search
    // and must not be entered here.
    std::map<std::pair<long, bool>, std::uint16_t> shape_ids_;
    int depth_ = 0;
    long long slots_ = 0;  // of every table read so far
};

}  // namespace

// The ordered JSON type keeps members in the order they are added, so the order of the statements
// here is the order of keys in the file.
std::string write_document(const Document& doc) {
    json j;
    j["format"] = kFormatName;
    j["version"] = kFormatVersion;
    const PageDef& p = doc.page;
    j["page"] = {{"PaperWidth", p.paper_width},     {"PaperHeight", p.paper_height}, {"Landscape", p.landscape ? 1 : 0},
                 {"LeftMargin", p.left_margin},     {"RightMargin", p.right_margin}, {"TopMargin", p.top_margin},
                 {"BottomMargin", p.bottom_margin}, {"HeaderLen", p.header_len},     {"FooterLen", p.footer_len},
                 {"GutterLen", p.gutter_len},       {"Columns", p.columns},          {"ColumnGap", p.column_gap}};
    json styles = json::array();
    for (const Style& s : doc.styles)
        styles.push_back({{"name", s.name}, {"align", align_name(s.align)}, {"outline_level", s.outline_level}});
    j["styles"] = std::move(styles);
    j["style_shortcuts"] = doc.style_shortcuts;
    // Left out when it equals the default; the reader then keeps the default of a new Document.
    if (!(doc.outline == OutlineNumbering{})) {
        json o;
        o["format"] = doc.outline.format;
        if (doc.outline.has_shape) {
            json shape = json::object();
            Writer::put_shape_of(shape, doc.outline.shape);
            o["shape"] = std::move(shape);
        }
        j["outline"] = std::move(o);
    }
    j["body"] = Writer(doc).paragraphs(doc.body);
    // Indents by one space and keeps non-ASCII characters as UTF-8. Invalid UTF-8 in a string is
    // replaced by U+FFFD, where the library's default would throw and the save would fail.
    return j.dump(1, ' ', false, json::error_handler_t::replace) + "\n";
}

Document read_document(std::string_view text) {
    rjson j;
    try {
        j = rjson::parse(text.begin(), text.end());
    } catch (const rjson::exception& e) {
        std::string what = e.what();
        // The parser's text may quote a long token of the input.
        if (what.size() > 200) what = QString::fromStdString(what).left(200).toStdString() + "...";
        bad("JSON이 아님: " + what);
    }
    // The test for the key comes before operator[], which would add a missing key to this
    // non-const object.
    if (!j.is_object() || !j.contains("format") || j["format"] != kFormatName) bad("이 프로그램의 문서가 아님");
    // Version 1 had no character attributes beyond height and bold and no
    // outline number; it reads as it always did.
    if (const long version = get_long(j, "version"); version != 1 && version != kFormatVersion)
        bad("알 수 없는 판: " + std::to_string(version));
    Document doc;
    const rjson& p = member(j, "page");
    PageDef& d = doc.page;
    const char* bad_page = "쪽 설정이 맞지 않음";
    d.paper_width = get_long(p, "PaperWidth", 1, kLongMax, bad_page);
    d.paper_height = get_long(p, "PaperHeight", 1, kLongMax, bad_page);
    // Any value other than 0 counts as landscape; the writer puts out only 0 or 1.
    d.landscape = get_long(p, "Landscape") != 0;
    d.left_margin = get_long(p, "LeftMargin");
    d.right_margin = get_long(p, "RightMargin");
    d.top_margin = get_long(p, "TopMargin");
    d.bottom_margin = get_long(p, "BottomMargin");
    d.header_len = get_long(p, "HeaderLen");
    d.footer_len = get_long(p, "FooterLen");
    d.gutter_len = get_long(p, "GutterLen");
    d.columns = get_int32(p, "Columns", 1, kIntMax, bad_page);
    d.column_gap = get_long(p, "ColumnGap");
    const rjson& styles = member(j, "styles");
    if (!styles.is_array() || styles.empty()) bad("스타일이 없음");
    doc.styles.clear();
    for (const rjson& s : styles) {
        const auto a = align_from_name(get_text(s, "align"));
        if (!a) bad("알 수 없는 정렬");
        doc.styles.push_back(Style{get_text(s, "name"), *a, get_int32(s, "outline_level")});
    }
    const rjson& shortcuts = member(j, "style_shortcuts");
    if (!shortcuts.is_array()) bad("'style_shortcuts'는 배열이어야 함");
    // Taken after the styles are loaded. With three styles a shortcut may be -1 to 2, where -1
    // means none.
    const auto last_style = static_cast<long long>(doc.styles.size()) - 1;
    for (const rjson& s : shortcuts) {
        const bool ok = s.is_number_integer() && !(s.is_number_unsigned() && s.get<unsigned long long>() > kIntMax) &&
                        s.get<long long>() >= -1 && s.get<long long>() <= last_style;
        if (!ok) bad("스타일 단축키가 맞지 않음");
        doc.style_shortcuts.push_back(static_cast<int>(s.get<long long>()));
    }
    if (const auto o = j.find("outline"); o != j.end()) {
        doc.outline.format = get_text(*o, "format");
        if (const auto shape = o->find("shape"); shape != o->end()) {
            doc.outline.has_shape = true;
            // Kept by value in the outline, so it takes no place in the shape pool.
            doc.outline.shape = Reader::shape_of(*shape);
        }
    }
    // The pool starts again with the default shape alone, so index 0 is the default whatever the
    // text uses. This must come before the Reader is made, because its constructor indexes the
    // pool.
    doc.shapes.clear();
    doc.shapes.push_back(CharShape{});
    // List 0 is the body. The Reader is needed only for this call, as all it produces is stored in
    // doc.
    Reader(doc).paragraphs(member(j, "body"), 0);
    return doc;
}

}  // namespace tovi::hwp::mem
