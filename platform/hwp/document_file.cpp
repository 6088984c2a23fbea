#include "platform/hwp/document_file.h"

#include <QByteArray>
#include <QString>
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

    json paragraphs(const List& l) const {
        json out = json::array();
        for (const auto& p : l.paras) out.push_back(paragraph(p));
        return out;
    }

private:
    void put_shape(json& j, std::uint16_t shape) const {
        const CharShape& cs = doc_.shapes[shape];
        j["height"] = cs.height;
        if (cs.bold) j["bold"] = true;
    }

    json paragraph(const Paragraph& p) const {
        json j;
        j["style"] = p.style;
        j["align"] = align_name(p.align);
        if (p.outline) j["outline"] = p.outline;
        if (p.indent) j["indent"] = p.indent;
        if (p.brk != Break::none) j["break"] = p.brk == Break::page ? "page" : "column";
        json mark = json::object();
        put_shape(mark, p.end_shape);
        j["mark"] = std::move(mark);
        json content = json::array();
        std::u32string run;
        int run_shape = -1;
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
                if (it.shape != run_shape) flush();
                run_shape = it.shape;
                run.push_back(static_cast<char32_t>(it.code));
                continue;
            }
            flush();
            json e = control(doc_.controls[static_cast<std::size_t>(control_index(it))]);
            put_shape(e, it.shape);
            content.push_back(std::move(e));
        }
        flush();
        j["content"] = std::move(content);
        return j;
    }

    json control(const Control& c) const {
        json e;
        if (const auto* eq = std::get_if<Equation>(&c.data)) {
            e["equation"] = {{"script", eq->script},
                             {"font", eq->font},
                             {"version", eq->version},
                             {"base_unit", eq->base_unit},
                             {"treat_as_char", eq->treat_as_char}};
        } else if (const auto* pic = std::get_if<Picture>(&c.data)) {
            const QByteArray data = QByteArray::fromRawData(pic->bytes.data(), static_cast<int>(pic->bytes.size()));
            e["picture"] = {{"file", pic->file_name},
                            {"embedded", pic->embedded},
                            {"width_mm", pic->width_mm},
                            {"height_mm", pic->height_mm},
                            {"data", data.toBase64().toStdString()}};
        } else if (const auto* t = std::get_if<Table>(&c.data)) {
            json cells = json::array();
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

[[noreturn]] void bad(const std::string& what) { throw HwpError("문서 형식 오류: " + what); }

const json& member(const json& j, const char* key) {
    if (!j.is_object() || !j.contains(key)) bad(std::string("'") + key + "' 없음");
    return j.at(key);
}

long get_long(const json& j, const char* key) {
    const json& v = member(j, key);
    if (!v.is_number_integer()) bad(std::string("'") + key + "'는 정수여야 함");
    return v.get<long>();
}

long get_long_or(const json& j, const char* key, long fallback) {
    return j.contains(key) ? get_long(j, key) : fallback;
}

std::string get_text(const json& j, const char* key) {
    const json& v = member(j, key);
    if (!v.is_string()) bad(std::string("'") + key + "'는 문자열이어야 함");
    return v.get<std::string>();
}

class Reader {
public:
    explicit Reader(Document& d) : doc_(d) {}

    void paragraphs(const json& arr, int list) {
        if (!arr.is_array() || arr.empty()) bad("문단 목록이 비었거나 배열이 아님");
        doc_.list(list).paras.clear();
        int index = 0;
        for (const json& pj : arr) {
            // Built apart: reading a control may add lists and move this one.
            Paragraph p = paragraph(pj, list, index++);
            doc_.list(list).paras.push_back(std::move(p));
        }
    }

private:
    std::uint16_t shape(const json& j) {
        CharShape cs;
        cs.height = get_long(j, "height");
        if (cs.height <= 0) bad("글자 크기는 0보다 커야 함");
        if (j.contains("bold")) {
            if (!j["bold"].is_boolean()) bad("'bold'는 참/거짓이어야 함");
            cs.bold = j["bold"].get<bool>();
        }
        return doc_.shape_index(cs);
    }

    Paragraph paragraph(const json& j, int list, int para_index) {
        Paragraph p;
        p.style = static_cast<int>(get_long(j, "style"));
        if (p.style < 0 || p.style >= static_cast<int>(doc_.styles.size())) bad("없는 스타일 번호");
        const auto a = align_from_name(get_text(j, "align"));
        if (!a) bad("알 수 없는 정렬");
        p.align = *a;
        p.outline = static_cast<int>(get_long_or(j, "outline", 0));
        p.indent = static_cast<int>(get_long_or(j, "indent", 0));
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
        const json& content = member(j, "content");
        if (!content.is_array()) bad("'content'는 배열이어야 함");
        for (const json& e : content) {
            const std::uint16_t s = shape(e);
            if (e.contains("text")) {
                for (char32_t c : utf32(get_text(e, "text"))) p.items.push_back(Item{static_cast<std::uint32_t>(c), s});
                continue;
            }
            const int index = control(e, list);
            Control& c = doc_.controls[static_cast<std::size_t>(index)];
            c.hint_para = para_index;
            c.hint_pos = p.size();
            p.items.push_back(Item{kControlBase + static_cast<std::uint32_t>(index), s});
        }
        return p;
    }

    int control(const json& e, int list) {
        if (e.contains("equation")) {
            const json& q = e["equation"];
            Equation eq{get_text(q, "script"), get_text(q, "font"), get_text(q, "version"), get_long(q, "base_unit"),
                        static_cast<int>(get_long(q, "treat_as_char"))};
            return doc_.new_control(list, std::move(eq));
        }
        if (e.contains("picture")) {
            const json& q = e["picture"];
            Picture pic;
            pic.file_name = get_text(q, "file");
            const json& emb = member(q, "embedded");
            if (!emb.is_boolean()) bad("'embedded'는 참/거짓이어야 함");
            pic.embedded = emb.get<bool>();
            if (!member(q, "width_mm").is_number() || !member(q, "height_mm").is_number()) bad("그림 크기가 수가 아님");
            pic.width_mm = q["width_mm"].get<double>();
            pic.height_mm = q["height_mm"].get<double>();
            const std::string b64 = get_text(q, "data");
            auto decoded =
                QByteArray::fromBase64Encoding(QByteArray::fromStdString(b64), QByteArray::AbortOnBase64DecodingErrors);
            if (!decoded) bad("그림 데이터가 base64가 아님");
            pic.bytes = decoded.decoded.toStdString();
            return doc_.new_control(list, std::move(pic));
        }
        if (e.contains("table")) return table(e["table"], list);
        if (e.contains("endnote")) {
            const int index = doc_.new_control(list, Endnote{});
            const int sub = doc_.new_list(index, -1, 0);
            std::get<Endnote>(doc_.controls[static_cast<std::size_t>(index)].data).list = sub;
            paragraphs(member(e["endnote"], "paras"), sub);
            return index;
        }
        if (e.contains("note_number")) return doc_.new_control(list, NoteNumber{});
        bad("알 수 없는 내용 항목");
    }

    int table(const json& q, int list) {
        Table t;
        t.rows = static_cast<int>(get_long(q, "rows"));
        t.cols = static_cast<int>(get_long(q, "cols"));
        if (t.rows < 1 || t.cols < 1 || static_cast<long>(t.rows) * t.cols > 1'000'000) bad("표 크기가 맞지 않음");
        t.width_type = static_cast<int>(get_long(q, "width_type"));
        t.height_type = static_cast<int>(get_long(q, "height_type"));
        t.treat_as_char = static_cast<int>(get_long(q, "treat_as_char"));
        const json& widths = member(q, "col_widths");
        if (!widths.is_array() || static_cast<int>(widths.size()) != t.cols) bad("열 너비 수가 열 수와 다름");
        for (const json& w : widths) {
            if (!w.is_number_integer()) bad("열 너비가 정수가 아님");
            t.col_widths.push_back(w.get<long>());
        }
        const int n = t.rows * t.cols;
        t.anchor.assign(static_cast<std::size_t>(n), -1);
        t.cells.assign(static_cast<std::size_t>(n), Table::Cell{});
        const int index = doc_.new_control(list, Table{});
        std::vector<std::pair<int, const json*>> lists;
        const json& cells = member(q, "cells");
        if (!cells.is_array()) bad("'cells'는 배열이어야 함");
        for (const json& cj : cells) {
            const int r = static_cast<int>(get_long(cj, "row")), c = static_cast<int>(get_long(cj, "col"));
            const int rs = static_cast<int>(get_long(cj, "row_span")), cs = static_cast<int>(get_long(cj, "col_span"));
            if (r < 0 || c < 0 || rs < 1 || cs < 1 || r + rs > t.rows || c + cs > t.cols) bad("칸이 표 밖에 있음");
            const int s = t.slot(r, c);
            for (int rr = r; rr < r + rs; ++rr)
                for (int cc = c; cc < c + cs; ++cc) {
                    int& a = t.anchor[static_cast<std::size_t>(t.slot(rr, cc))];
                    if (a != -1) bad("칸이 겹침");
                    a = s;
                }
            auto& cell = t.cells[static_cast<std::size_t>(s)];
            cell.row_span = rs;
            cell.col_span = cs;
            const json& b = member(cj, "borders");
            cell.borders = Borders{static_cast<int>(get_long(b, "left")), static_cast<int>(get_long(b, "right")),
                                   static_cast<int>(get_long(b, "top")), static_cast<int>(get_long(b, "bottom"))};
            cell.list = doc_.new_list(index, s, 0);
            lists.emplace_back(cell.list, &member(cj, "paras"));
        }
        for (int a : t.anchor)
            if (a == -1) bad("칸이 빠짐");
        doc_.controls[static_cast<std::size_t>(index)].data = std::move(t);
        for (const auto& [id, paras] : lists) paragraphs(*paras, id);
        return index;
    }

    Document& doc_;
};

}  // namespace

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
    j["body"] = Writer(doc).paragraphs(doc.body);
    return j.dump(1, ' ', false, json::error_handler_t::replace) + "\n";
}

Document read_document(std::string_view text) {
    json j;
    try {
        j = json::parse(text.begin(), text.end());
    } catch (const json::exception& e) {
        bad(std::string("JSON이 아님: ") + e.what());
    }
    if (!j.is_object() || !j.contains("format") || j["format"] != kFormatName) bad("이 프로그램의 문서가 아님");
    if (get_long(j, "version") != kFormatVersion) bad("알 수 없는 판: " + std::to_string(get_long(j, "version")));
    Document doc;
    const json& p = member(j, "page");
    PageDef& d = doc.page;
    d.paper_width = get_long(p, "PaperWidth");
    d.paper_height = get_long(p, "PaperHeight");
    d.landscape = get_long(p, "Landscape") != 0;
    d.left_margin = get_long(p, "LeftMargin");
    d.right_margin = get_long(p, "RightMargin");
    d.top_margin = get_long(p, "TopMargin");
    d.bottom_margin = get_long(p, "BottomMargin");
    d.header_len = get_long(p, "HeaderLen");
    d.footer_len = get_long(p, "FooterLen");
    d.gutter_len = get_long(p, "GutterLen");
    d.columns = static_cast<int>(get_long(p, "Columns"));
    d.column_gap = get_long(p, "ColumnGap");
    if (d.paper_width <= 0 || d.paper_height <= 0 || d.columns < 1) bad("쪽 설정이 맞지 않음");
    const json& styles = member(j, "styles");
    if (!styles.is_array() || styles.empty()) bad("스타일이 없음");
    doc.styles.clear();
    for (const json& s : styles) {
        const auto a = align_from_name(get_text(s, "align"));
        if (!a) bad("알 수 없는 정렬");
        doc.styles.push_back(Style{get_text(s, "name"), *a, static_cast<int>(get_long(s, "outline_level"))});
    }
    const json& shortcuts = member(j, "style_shortcuts");
    if (!shortcuts.is_array()) bad("'style_shortcuts'는 배열이어야 함");
    for (const json& s : shortcuts) {
        if (!s.is_number_integer() || s.get<int>() < -1 || s.get<int>() >= static_cast<int>(doc.styles.size()))
            bad("스타일 단축키가 맞지 않음");
        doc.style_shortcuts.push_back(s.get<int>());
    }
    doc.shapes.clear();
    doc.shapes.push_back(CharShape{});
    Reader(doc).paragraphs(member(j, "body"), 0);
    return doc;
}

}  // namespace tovi::hwp::mem
