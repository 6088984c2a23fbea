// 본 제품은 한글과컴퓨터의 한글 문서 파일(.hwp) 공개 문서를 참고하여 개발하였습니다.
#include "platform/hwp/hwp5/body_reader.h"

#include <cmath>
#include <cstdio>

#include "platform/hwp/hwp5/records.h"

namespace tovi::hwp::hwp5 {

using namespace tovi::hwp::mem;

namespace {

// Turns one section's records into the paragraphs, sub-lists and controls of a Document. Tree
// first rebuilds the nesting from the record levels, then BodyReader walks it: a list gives
// paragraphs, a paragraph pairs the control characters in its text with its CTRL_HEADER children
// in order, and tables and endnotes call the list reader again for their own paragraphs. Damage
// ends the reading through bad(), while content the model has no place for is named in the dropped
// set and passed over. The slot and picture budgets, the table counter and the section flag are
// shared by the whole walk and are not reset, so one reader serves one section.
inline constexpr int kMaxTableSlots = 100'000;

// Tags and control ids the format has; anything else means a damaged file.
bool known_body_tag(std::uint16_t tag) {
    // The tags from PARA_HEADER to kTagBegin + 83 pass, and beyond them kTagBegin + 99 alone; 84
    // to 98 above kTagBegin are refused.
    return (tag >= PARA_HEADER && tag <= kTagBegin + 83) || tag == kTagBegin + 99;
}

// Decides what happens to a control the model has no type for: control() drops a known id with a
// note and treats an unknown one as damage. Three-character names fill the fourth place with
// blanks, and shorter ones likewise.
bool known_control(std::uint32_t id) {
    static const std::set<std::uint32_t> ids = {
        kSection,        kColumns,        kEquation,       kTable,          kShape,          kEndnote,
        kAutoNumber,     ctrl_id("fn  "), ctrl_id("head"), ctrl_id("foot"), ctrl_id("nwno"), ctrl_id("pgnp"),
        ctrl_id("pghd"), ctrl_id("pgct"), ctrl_id("tcmt"), ctrl_id("tdut"), ctrl_id("bokm"), ctrl_id("idxm"),
        ctrl_id("tcps"), ctrl_id("form"), ctrl_id("cdsr")};
    // The shift leaves just the top byte, so the other three characters of a field id may be
    // anything.
    return ids.count(id) || (id >> 24) == '%';  // '%' begins the ids of fields
}

// Records as a tree: a record's children are the records after it one
// level deeper.
struct Node {
    Record rec;
    // Indices into Tree's nodes_ rather than pointers, so they stay valid while that vector grows.
    std::vector<int> children;
};

// Built in one pass over the records, keeping a stack of the open ancestors. Nodes and child lists
// stay in file order, which the pairing of text and controls depends on. Nothing is added after
// construction, so a pointer to a node holds as long as the tree does.
class Tree {
public:
    Tree(std::string_view stream, const std::string& what) {
        const auto recs = split_records(stream, what);
        std::vector<int> stack;  // open node per level
        for (const Record& r : recs) {
            if (!known_body_tag(r.tag)) bad(what + "에 알 수 없는 레코드(태그 " + std::to_string(r.tag) + ")가 있음");
            // A record may go at most one level deeper than the one before it, and the first must
            // be at level 0. After a level 1 record the stack holds two entries, so level 2 passes
            // and level 3 is refused. This also means the resize below can only shrink the stack.
            if (r.level > stack.size())
                bad(what + "의 레코드 단계가 건너뜀 (태그 " + std::to_string(r.tag) + ", 단계 " +
                    std::to_string(r.level) + ")");
            // Closes all records at this level or deeper, leaving the parent on top. For levels 0,
            // 1, 1 the third record cuts the stack back to the root and becomes its second child.
            stack.resize(r.level);
            const int id = static_cast<int>(nodes_.size());
            nodes_.push_back(Node{r, {}});
            if (stack.empty())
                roots_.push_back(id);
            else
                nodes_[static_cast<std::size_t>(stack.back())].children.push_back(id);
            stack.push_back(id);
        }
    }
    // Not range checked: the indices have to come from this tree's own roots() or children.
    const Node& at(int i) const { return nodes_[static_cast<std::size_t>(i)]; }
    const std::vector<int>& roots() const { return roots_; }

private:
    std::vector<Node> nodes_;
    std::vector<int> roots_;
};

// Holds references to the context, the document and the dropped set, so all three must outlive it.
class BodyReader {
public:
    BodyReader(const BodyContext& ctx, Document& doc, std::set<std::string>& dropped)
        : ctx_(ctx), doc_(doc), dropped_(dropped) {}

    void read(std::string_view section) {
        Tree tree(section, "본문");
        // Control numbers are positions in doc_.controls, and items refer to them by number, so
        // what an earlier body left must go before new ones are made.
        doc_.sub_lists.clear();
        doc_.controls.clear();
        // List 0 is the body itself; sub-lists get their numbers from new_list as tables and
        // endnotes are met.
        read_list(tree, tree.roots(), 0, 0, true);
    }

private:
    // The set keeps one copy of each text, so a loss that occurs in a thousand paragraphs is named
    // once.
    void drop(const std::string& what) { dropped_.insert(what); }

    // Maps a character shape id of the file to an index in the document's shape pool. An id past
    // the end of the file's shapes is damage; a shape read with losses is still used, and its loss
    // is noted.
    std::uint16_t model_shape(std::uint32_t id) {
        if (id >= ctx_.info.char_shapes.size()) bad("없는 글자 모양 번호: " + std::to_string(id));
        if (!ctx_.info.char_lossy[id].empty()) drop(ctx_.info.char_lossy[id]);
        // Keeps the pool's own numbering when the file carries it: the writer stores shape 3 as
        // kDefaultCharShapes + 3, and the subtraction gives 3 back. The default ids below that
        // have no pool slot of their own and are looked up by value.
        if (ctx_.pool_from_file && id >= static_cast<std::uint32_t>(kDefaultCharShapes))
            return static_cast<std::uint16_t>(id - kDefaultCharShapes);
        return doc_.shape_index(ctx_.info.char_shapes[id]);
    }

    // Reads the paragraphs among `nodes` into list `list` (replacing its content).
    void read_list(const Tree& t, const std::vector<int>& nodes, int list, int depth, bool section) {
        // The recursion runs from read_list through paragraph and control to table or endnote and
        // back here, adding one to depth each round, so this one check bounds the whole nesting.
        if (depth > kMaxNesting) bad("표와 주석이 너무 깊이 겹쳐 있음");
        std::vector<Paragraph> paras;
        bool first = section;
        for (int n : nodes) {
            const Node& node = t.at(n);
            // Tables and endnotes hand over paragraph records alone, so other tags turn up here
            // just among the roots of the section.
            if (node.rec.tag != PARA_HEADER) {
                if (depth == 0 && section) drop("본문의 레코드(태그 " + std::to_string(node.rec.tag) + ")");
                continue;
            }
            // The count of paragraphs read so far is the index this one will have in its list, and
            // its controls keep it as hint_para.
            Paragraph p = paragraph(t, node, list, static_cast<int>(paras.size()), depth, first);
            paras.push_back(std::move(p));
            first = false;
        }
        if (paras.empty()) bad("문단이 없는 목록");
        // section_def sets the flag, and it is reached from the first paragraph of the body alone,
        // so a definition further on does not satisfy this.
        if (section && !have_section_) bad("구역 정의(secd)가 없음");
        // The list is looked up only now: reading the paragraphs may have made further lists, and
        // a reference taken before that could dangle.
        doc_.list(list).paras = std::move(paras);
    }

    // Works in three steps: the header fields, then the children sorted by tag, then the text unit
    // by unit. Positions count 16-bit units, not characters, both in the shape runs and in the
    // text. Objects found in the text are made on the way, so their nested lists are complete
    // before this paragraph is.
    Paragraph paragraph(const Tree& t, const Node& node, int list, int index, int depth, bool first) {
        ByteReader h(node.rec.data, "문단 머리");
        // The flag for the last paragraph of a list shares this field with the count and has to be
        // cleared before the count is compared with the text.
        const std::uint32_t count = h.u32() & ~kLastParagraph;
        h.u32();
        const std::uint16_t shape = h.u16();
        const std::uint8_t style = h.u8();
        const std::uint8_t brk = h.u8();
        if (shape >= ctx_.info.para_shapes.size()) bad("없는 문단 모양 번호: " + std::to_string(shape));
        if (ctx_.info.para_lossy[shape]) drop("문단 모양(여백, 들여쓰기, 줄 간격)");
        // The endnote style may lack a model style, but just in text that belongs directly to a
        // note: there the list has an owning control and no owner cell, while a table cell's list
        // has its slot as owner_cell. Such text gets model style 0, the reverse of what
        // write_paragraph does.
        const bool note_text = style == kEndnoteStyle && style < ctx_.style_map.size() && ctx_.style_map[style] < 0 &&
                               list != 0 && doc_.list(list).owner >= 0 && doc_.list(list).owner_cell < 0;
        if (!note_text && (style >= ctx_.style_map.size() || ctx_.style_map[style] < 0))
            bad("없는 스타일 번호: " + std::to_string(style));
        Paragraph p;
        const ParaShapeInfo& ps = ctx_.info.para_shapes[shape];
        p.align = ps.align;
        p.outline = ps.outline;
        p.indent = ps.indent;
        p.style = note_text ? 0 : ctx_.style_map[style];
        // When both bits are set the page break wins, since the model holds one break for each
        // paragraph.
        p.brk = (brk & kBreakPage) ? Break::page : (brk & kBreakColumn) ? Break::column : Break::none;

        std::string_view text;
        std::string_view runs;
        std::vector<const Node*> controls;
        // The children are sorted first because the text cannot be read without its runs and
        // control headers. If text or runs occur twice, the later record replaces the earlier.
        for (int c : node.children) {
            const Node& ch = t.at(c);
            switch (ch.rec.tag) {
                case PARA_TEXT:
                    text = ch.rec.data;
                    break;
                case PARA_CHAR_SHAPE:
                    runs = ch.rec.data;
                    break;
                case CTRL_HEADER:
                    controls.push_back(&ch);
                    break;
                case PARA_LINE_SEG:
                    break;  // line layout: the word processor makes it anew
                case PARA_RANGE_TAG:
                    drop("글자 범위 표시(형광펜, 교정 부호)");
                    break;
                default:
                    drop("문단의 레코드(태그 " + std::to_string(ch.rec.tag) + ")");
            }
        }
        if (text.size() % 2) bad("문단 글이 홀수 바이트");
        const std::size_t units = text.size() / 2;
        // An empty paragraph has no text record yet counts one unit for its end mark. Otherwise
        // the count includes the mark: "ab" is 3 units in 6 bytes with a count of 3.
        if (units == 0 ? count != 1 : units != count)
            bad("문단의 글자 수(" + std::to_string(count) + ")와 글(" + std::to_string(units) + "자)이 다름");

        // Character shape runs: (position, shape) with rising positions from 0.
        std::vector<std::pair<std::uint32_t, std::uint16_t>> shape_at;
        {
            if (runs.size() % 8 || runs.empty()) bad("글자 모양 구간이 맞지 않음");
            ByteReader r(runs, "글자 모양 구간");
            while (r.left() > 0) {
                const std::uint32_t pos = r.u32();
                const std::uint32_t id = r.u32();
                // shape_of depends on this: a run at position 0 means there is a shape for any
                // position, and strictly rising positions let it move forward without searching.
                if (shape_at.empty() ? pos != 0 : pos <= shape_at.back().first)
                    bad("글자 모양 구간의 위치가 맞지 않음");
                shape_at.emplace_back(pos, model_shape(id));
            }
        }
        std::size_t run = 0;
        // Keeps its place in `run` between calls, so positions must be asked for in rising order.
        // With runs at 0 and 5, positions 0 to 4 give the first shape and 5 gives the second.
        auto shape_of = [&](std::uint32_t pos) {
            while (run + 1 < shape_at.size() && shape_at[run + 1].first <= pos) ++run;
            return shape_at[run].second;
        };

        ByteReader r(text, "문단 글");
        std::size_t next_control = 0;
        bool ended = units == 0;
        while (r.left() > 0) {
            if (ended) bad("문단 끝 뒤에 글이 있음");
            // Taken before the unit is read, so a surrogate pair or an eight-unit control gets the
            // shape in force at its first unit.
            const auto pos = static_cast<std::uint32_t>(r.offset() / 2);
            const std::uint16_t c = r.u16();
            if (c >= 32) {
                char32_t code = c;
                // Joins a surrogate pair into one item: D83D DE00 gives 0x10000 + 0xF400 + 0x200 =
                // 0x1F600. The second unit is looked at through a copy of the reader, so when it
                // is no low surrogate nothing is consumed and the first stays an item by itself.
                if (c >= 0xD800 && c < 0xDC00 && r.left() >= 2) {
                    ByteReader peek = r;
                    const std::uint16_t lo = peek.u16();
                    if (lo >= 0xDC00 && lo < 0xE000) {
                        r.u16();
                        code = 0x10000 + ((c - 0xD800u) << 10) + (lo - 0xDC00u);
                    }
                }
                p.items.push_back(Item{static_cast<std::uint32_t>(code), shape_of(pos)});
                continue;
            }
            // The end mark makes no item; its shape is kept apart as end_shape. Any unit after it
            // is refused at the top of the loop.
            if (c == kCharParaEnd) {
                ended = true;
                p.end_shape = shape_of(pos);
                continue;
            }
            // These characters carry no payload. 24 is kept as a hyphen, 30 as a no-break space
            // and 31 as a plain space.
            if (char_units(c) == 1) {
                if (c == kCharLineBreak)
                    p.items.push_back(Item{kLineBreak, shape_of(pos)});
                else if (c == 24)
                    p.items.push_back(Item{U'-', shape_of(pos)});
                else if (c == 30 || c == 31)
                    p.items.push_back(Item{c == 30 ? 0xA0u : static_cast<std::uint32_t>(U' '), shape_of(pos)});
                else
                    drop("알 수 없는 글자 제어 문자");
                continue;
            }
            // Other control characters take eight units: the code, a four-byte id, eight more
            // bytes and the code again, 16 bytes in all. The repeated code shows that the reader
            // is still in step.
            const std::uint32_t id = r.u32();
            r.skip(8);
            if (r.u16() != c) bad("제어 문자 " + std::to_string(c) + "의 끝이 맞지 않음");
            // A tab has the same eight-unit form but no header record, so the value read as an id
            // is ignored here.
            if (c == kCharTab) {
                p.items.push_back(Item{U'\t', shape_of(pos)});
                continue;
            }
            // Codes 4 to 8, 19 and 20 have no CTRL_HEADER of their own. They must leave
            // next_control alone, or each object after them would be paired with the wrong header.
            const bool extended = c != 4 && c != 5 && c != 6 && c != 7 && c != 8 && c != 19 && c != 20;
            if (!extended) {
                drop("필드나 책갈피 같은 인라인 제어");
                continue;
            }
            if (next_control >= controls.size()) bad("'" + ctrl_name(id) + "' 개체의 머리(CTRL_HEADER)가 없음");
            // The n-th extended character belongs to the n-th header. The id stands in both
            // places, and a difference means that the two sequences have come apart.
            const Node& ctrl = *controls[next_control++];
            ByteReader cr(ctrl.rec.data, "개체 머리");
            const std::uint32_t hid = cr.u32();
            if (hid != id) bad("글의 개체 '" + ctrl_name(id) + "'와 개체 머리 '" + ctrl_name(hid) + "'가 다름");
            if (id == kSection || id == kColumns) {
                // The header was already consumed above, so leaving out a later definition does
                // not shift the pairs that follow.
                if (!first || list != 0) {
                    drop("둘째 이후의 구역/단 정의");
                    continue;
                }
                if (id == kSection)
                    section_def(t, ctrl);
                else
                    columns_def(ctrl);
                continue;
            }
            const int made = control(t, ctrl, id, list, depth);
            if (made < 0) continue;
            // Taken after control() returns, because nested lists may add controls and move the
            // vector's storage.
            Control& mc = doc_.controls[static_cast<std::size_t>(made)];
            mc.hint_para = index;
            mc.hint_pos = p.size();
            // A control takes one item whatever its size in the file; the code carries its number,
            // which is_control and control_index recover when writing.
            p.items.push_back(Item{kControlBase + static_cast<std::uint32_t>(made), shape_of(pos)});
        }
        if (!ended) p.end_shape = shape_of(static_cast<std::uint32_t>(units ? units - 1 : 0));
        // Together with the check above this makes the pairing one to one: no character without a
        // header, and no header without a character.
        if (next_control != controls.size()) bad("글에 없는 개체 머리(CTRL_HEADER)가 있음");
        return p;
    }

    // Stores the page measures and the two note shapes; the other settings are just compared, and
    // a difference is reported. The endnote shape stored here is what control() later holds each
    // endnote and note number against.
    void section_def(const Tree& t, const Node& ctrl) {
        have_section_ = true;
        // Column gap, tab stops, outline numbering and start numbers as ours have them.
        static constexpr unsigned char kOurs[34] = {0, 0, 0, 0, 0x6e, 0x04, 0, 0, 0, 0, 0x40, 0x1f, 0, 0, 0x01, 0};
        // Steps over the control id; the min keeps substr from throwing when the record is shorter
        // than four bytes.
        const std::string_view head = ctrl.rec.data.substr(std::min<std::size_t>(4, ctrl.rec.data.size()));
        // A record too short for the 34 bytes counts as different. Longer ones pass as long as the
        // rest is zero.
        if (head.substr(0, 34) != std::string_view(reinterpret_cast<const char*>(kOurs), 34) ||
            head.find_first_not_of('\0', 34) != std::string_view::npos)
            drop("구역 설정(시작 번호, 탭 간격 등)");
        bool page = false;
        int notes = 0;
        for (int c : ctrl.children) {
            const Node& ch = t.at(c);
            // The two shapes share one tag and are told apart by order, footnotes first and
            // endnotes second, as section_controls writes them. A third is passed over.
            if (ch.rec.tag == FOOTNOTE_SHAPE && notes < 2) {
                NoteShape& n = notes++ == 0 ? doc_.kept.footnote_shape : doc_.kept.endnote_shape;
                ByteReader r(ch.rec.data, "주석 모양");
                n.props = r.u32();
                n.user_char = r.u16();
                n.prefix = r.u16();
                n.suffix = r.u16();
                n.start = r.u16();
                n.divider_length = r.u32();
                n.above = r.u16();
                n.below = r.u16();
                n.between = r.u16();
                n.line_type = r.u8();
                n.line_width = r.u8();
                n.line_color = r.u32();
                continue;
            }
            if (ch.rec.tag == PAGE_BORDER_FILL) {
                static constexpr unsigned char kBorder[14] = {1,    0,    0,    0,    0x89, 0x05, 0x89,
                                                              0x05, 0x89, 0x05, 0x89, 0x05, 1,    0};
                // Length and bytes must both match; any other border is noted and left out, and
                // reading goes on.
                if (ch.rec.data != std::string_view(reinterpret_cast<const char*>(kBorder), 14)) drop("쪽 테두리");
                continue;
            }
            if (ch.rec.tag != PAGE_DEF) continue;
            ByteReader r(ch.rec.data, "용지 설정");
            PageDef& pg = doc_.page;
            // The order of the pointers is the order of the fields in the record and has to stay
            // the same as in section_controls.
            for (long* v : {&pg.paper_width, &pg.paper_height, &pg.left_margin, &pg.right_margin, &pg.top_margin,
                            &pg.bottom_margin, &pg.header_len, &pg.footer_len, &pg.gutter_len}) {
                const std::uint32_t u = r.u32();
                // A long may have 32 bits, so a larger value would turn negative in the cast
                // below.
                if (u > 0x7FFFFFFF) bad("용지 크기나 여백이 맞지 않음");
                *v = static_cast<long>(u);
            }
            pg.landscape = r.u32() & 1;
            if (pg.paper_width == 0 || pg.paper_height == 0) bad("용지 크기가 0");
            page = true;
        }
        if (!page) bad("용지 설정(PAGE_DEF)이 없음");
    }

    void columns_def(const Node& ctrl) {
        ByteReader r(ctrl.rec.data, "단 정의");
        r.u32();
        const std::uint16_t props = r.u16();
        const std::uint16_t gap = r.u16();
        // The count sits in eight bits starting at bit 2: 0x1008 shifted right by two is 0x402,
        // and the mask leaves 2. A count of 0 is taken as one column.
        const int count = (props >> 2) & 0xFF;
        doc_.page.columns = count < 1 ? 1 : count;
        doc_.page.column_gap = gap;
        if ((props & 3) != 0) drop("배분/평행 다단");
        // Bit 12 says that the columns share one width. Without it two bytes for each column come
        // next, and they must be stepped over to reach the line fields.
        if (count > 1 && !(props & (1u << 12))) {
            drop("너비가 서로 다른 단");
            r.skip(2u * static_cast<unsigned>(count));
        }
        // Eight bytes are the two of the property field, one each for type and width, and four for
        // the colour. With fewer, the document's column line stays as it was.
        if (r.left() < 8) return;  // an older record without the line between columns
        if (r.u16() != 0) drop("단 정의의 속성");
        ColumnLine& line = doc_.kept.column_line;
        line.type = r.u8();
        line.width = r.u8();
        line.color = r.u32();
    }

    // Makes the model control for a CTRL_HEADER; -1 when the model has none.
    int control(const Tree& t, const Node& ctrl, std::uint32_t id, int list, int depth) {
        // The kinds the model can hold come first. Whatever is left either has a known id and is
        // dropped, or counts as damage.
        if (id == kEquation) return equation(t, ctrl, list);
        if (id == kTable) return table(t, ctrl, list, depth);
        if (id == kShape) return picture(t, ctrl, list);
        if (id == kEndnote) {
            ByteReader r(ctrl.rec.data, "미주");
            r.skip(8);
            const NoteShape& shape = doc_.kept.endnote_shape;
            // The model keeps one number format for all endnotes, so each note's copy is only
            // compared with it, using the low byte of props as write_control stores it.
            if (r.left() >= 8 &&
                (r.u16() != shape.prefix || r.u16() != shape.suffix || r.u32() != (shape.props & 0xFF)))
                drop("미주마다 다른 번호 모양");
            // The control comes first because new_list needs the number of its owner. The list
            // number is then put in by index, as the Endnote was created without one.
            const int index = doc_.new_control(list, Endnote{});
            const int sub = doc_.new_list(index, -1, 0);
            std::get<Endnote>(doc_.controls[static_cast<std::size_t>(index)].data).list = sub;
            std::vector<int> paras;
            for (int c : ctrl.children)
                if (t.at(c).rec.tag == PARA_HEADER) paras.push_back(c);
            // The list must have its owner by now: paragraph() and the automatic number below look
            // the owner up to recognise text of a note.
            read_list(t, paras, sub, depth + 1, false);
            return index;
        }
        if (id == kAutoNumber) {
            // A number is kept just when its list belongs directly to an endnote. In the body, or
            // in a table cell even inside a note, it is dropped; testing for list 0 first avoids
            // looking up an owner for the body.
            if (list == 0 || doc_.list(list).owner < 0 ||
                !std::holds_alternative<Endnote>(doc_.controls[static_cast<std::size_t>(doc_.list(list).owner)].data)) {
                drop("자동 번호");
                return -1;
            }
            ByteReader r(ctrl.rec.data, "자동 번호");
            // Ten bytes are the control id, the kind and the number itself: 4 + 4 + 2. The number
            // is not kept, since the writer counts the notes anew.
            r.skip(10);
            const NoteShape& shape = doc_.kept.endnote_shape;
            if (r.left() >= 6 && (r.u16() != shape.user_char || r.u16() != shape.prefix || r.u16() != shape.suffix))
                drop("미주마다 다른 번호 모양");
            return doc_.new_control(list, NoteNumber{});
        }
        if (!known_control(id)) bad("알 수 없는 개체 '" + ctrl_name(id) + "'");
        drop("'" + ctrl_name(id) + "' 개체");
        return -1;
    }

    // The leading part that equations, tables and pictures have in common in their CTRL_HEADER.
    struct Common {
        std::uint32_t props = 0;
        long width = 0, height = 0;
        std::array<int, 4> margins{};
        std::string description;
    };

    // Reads the fields in the order BodyWriter::common writes them, so the two must change
    // together. Values read without being stored are there to move the reader on.
    static Common common(const Node& ctrl) {
        ByteReader r(ctrl.rec.data, "개체 공통 속성");
        r.u32();
        Common c;
        c.props = r.u32();
        r.i32();
        r.i32();
        // Clearing the top bit keeps the size from going negative where long has 32 bits.
        c.width = static_cast<long>(r.u32() & 0x7FFFFFFF);
        c.height = static_cast<long>(r.u32() & 0x7FFFFFFF);
        r.i32();
        for (int& m : c.margins) m = r.i16();
        r.u32();
        // The fields at the end are optional: a record that stops earlier gives an empty
        // description.
        if (r.left() >= 4) r.i32();
        if (r.left() >= 2) c.description = r.text();
        return c;
    }

    int equation(const Tree& t, const Node& ctrl, int list) {
        const Common co = common(ctrl);
        const Node* eq = nullptr;
        for (int c : ctrl.children) {
            const Node& ch = t.at(c);
            // The first EQEDIT is used and later ones are passed over.
            if (ch.rec.tag == EQEDIT && !eq)
                eq = &ch;
            else if (ch.rec.tag == LIST_HEADER)
                drop("개체의 캡션");
        }
        if (!eq) bad("수식 개체에 EQEDIT가 없음");
        ByteReader r(eq->rec.data, "수식");
        Equation e;
        if (r.u32() != 0) drop("수식 속성");
        e.script = r.text();
        e.base_unit = static_cast<long>(r.u32() & 0x7FFFFFFF);
        e.color = static_cast<long>(r.u32());
        e.baseline = r.i16();
        // Version and font are read while bytes remain, so a shorter record leaves them at their
        // defaults. The size in `co` is not kept either, as the writer measures the script again.
        if (r.left() >= 2) r.u16();
        if (r.left() >= 2) e.version = r.text();
        if (r.left() >= 2) e.font = r.text();
        e.treat_as_char = (co.props & kTreatAsChar) ? 1 : 0;
        return doc_.new_control(list, std::move(e));
    }

    // First groups the child records into cells, then checks the size, lays the cells on a grid of
    // slots and works out column widths and row heights. The paragraphs of the cells are read
    // last, when the table already stands in the document.
    int table(const Tree& t, const Node& ctrl, int list, int depth) {
        const Common co = common(ctrl);
        const Node* rec = nullptr;
        std::vector<std::pair<const Node*, std::vector<int>>> cells;
        bool caption = false;
        for (int c : ctrl.children) {
            const Node& ch = t.at(c);
            if (ch.rec.tag == TABLE) {
                rec = &ch;
            } else if (ch.rec.tag == LIST_HEADER) {
                // The place relative to the TABLE record decides the meaning: a list header before
                // it is a caption, one after it opens a cell. Paragraphs go to the cell opened
                // last, and those of a caption are passed over.
                if (!rec) {
                    caption = true;
                    drop("개체의 캡션");
                    continue;
                }
                cells.emplace_back(&ch, std::vector<int>{});
            } else if (ch.rec.tag == PARA_HEADER) {
                if (!cells.empty())
                    cells.back().second.push_back(c);
                else if (!caption)
                    bad("표의 칸 밖에 문단이 있음");
            } else {
                drop("표의 알 수 없는 레코드");
            }
        }
        if (!rec) bad("표 개체에 TABLE 레코드가 없음");
        ByteReader r(rec->rec.data, "표");
        const std::uint32_t table_props = r.u32();
        Table tb;
        tb.rows = r.u16();
        tb.cols = r.u16();
        if (tb.rows < 1 || tb.cols < 1 || static_cast<long>(tb.rows) * tb.cols > kMaxTableSlots)
            bad("표 크기가 맞지 않음: " + std::to_string(tb.rows) + "x" + std::to_string(tb.cols));
        // Slots cost memory whether cells fill them or one merged cell covers them all.
        slots_ += static_cast<long long>(tb.rows) * tb.cols;
        // The total runs over all tables, nested ones included, and is checked before this table's
        // slots are allocated.
        if (slots_ > kMaxDocumentSlots)
            bad("표 칸이 모두 합쳐 너무 많음 (" + std::to_string(kMaxDocumentSlots) + "칸 초과)");
        {
            // Page splitting, cell spacing, inner margins, the table's own
            // border and zones as ours have them.
            const unsigned spacing = r.u16();
            bool same = table_props == kTableProps && spacing == 0;
            // Once `same` is false the read behind the && no longer happens, and r stops lining up
            // with the fields. That does no harm because everything read from r after this serves
            // the comparison alone.
            for (int m : kCellMargins) same = same && r.u16() == static_cast<unsigned>(m);
            // Two bytes for each row, where write_table puts the number of cells; each cell names
            // its own row and column, so they are not needed.
            r.skip(2u * static_cast<unsigned>(tb.rows));
            const unsigned fill = r.u16();
            same = same && fill >= 1 && fill <= ctx_.info.fills.size() && ctx_.info.fills[fill - 1] == Borders{} &&
                   !ctx_.info.fill_lossy[fill - 1];
            if (r.left() >= 2) same = same && r.u16() == 0;
            if (!same) drop("표 속성(쪽 나눔, 칸 간격, 안 여백, 테두리)");
            // The inline bit and the width criterion are masked out because the model keeps both;
            // a difference in the other bits is a placement it cannot hold.
            if ((co.props & ~(kTreatAsChar | kWidthCriterion)) != (kCommonTableProps & ~kWidthCriterion) ||
                co.margins != std::array<int, 4>{283, 283, 283, 283})
                drop("표의 배치(위치, 글 흐름, 바깥 여백)");
        }
        const int n = tb.rows * tb.cols;
        // -1 marks a slot that no cell has covered yet.
        tb.anchor.assign(static_cast<std::size_t>(n), -1);
        tb.cells.assign(static_cast<std::size_t>(n), Table::Cell{});
        tb.col_widths.assign(static_cast<std::size_t>(tb.cols), -1);
        tb.treat_as_char = (co.props & kTreatAsChar) ? 1 : 0;
        const unsigned criterion = (co.props >> 15) & 7;
        // Criterion 3 becomes type 1, 4 becomes type 2 and the rest 0. A list of types in the
        // context overrides this.
        tb.width_type = criterion == 3 ? 1 : criterion == 4 ? 2 : 0;
        tb.height_type = 0;
        if (ctx_.table_types) {
            const auto& types = *ctx_.table_types;
            if (tables_seen_ >= types.size()) bad("표 종류 목록이 표보다 적음");
            tb.width_type = types[tables_seen_].first;
            tb.height_type = types[tables_seen_].second;
        }
        // Counted before the cells are read, so an outer table comes ahead of the tables inside
        // it, the order in which write_table records the types.
        ++tables_seen_;

        // An empty table holds the place, since the lists of the cells need their owner's number
        // before tb is finished.
        const int index = doc_.new_control(list, Table{});
        std::vector<std::pair<int, const std::vector<int>*>> lists;
        std::vector<std::pair<int, long>> spanned;  // anchor slot, width of a cell over several columns
        std::vector<std::pair<int, long>> tall;     // anchor slot, height of a cell over several rows
        std::vector<long> heights(static_cast<std::size_t>(tb.rows), -1);
        for (const auto& [lh, paras] : cells) {
            ByteReader c(lh->rec.data, "표의 칸");
            // The paragraph count is passed over; the paragraphs were already grouped by their
            // place in the tree.
            c.i32();
            const std::uint32_t props = c.u32();
            const int col = c.u16(), row = c.u16(), cs = c.u16(), rs = c.u16();
            const long width = static_cast<long>(c.u32() & 0x7FFFFFFF);
            const long height = static_cast<long>(c.u32() & 0x7FFFFFFF);
            std::array<int, 4> margins{};
            for (int& m : margins) m = c.i16();
            const std::uint16_t fill = c.u16();
            if (cs < 1 || rs < 1 || col + cs > tb.cols || row + rs > tb.rows) bad("칸이 표 밖에 있음");
            const int s = tb.slot(row, col);
            // Each slot a cell covers gets the slot of its top left corner. A slot already taken
            // means an overlap, and the search for -1 after the loop finds gaps, so in the end
            // each slot belongs to exactly one cell.
            for (int rr = row; rr < row + rs; ++rr)
                for (int cc = col; cc < col + cs; ++cc) {
                    int& a = tb.anchor[static_cast<std::size_t>(tb.slot(rr, cc))];
                    if (a != -1) bad("칸이 겹침");
                    a = s;
                }
            Table::Cell& cell = tb.cells[static_cast<std::size_t>(s)];
            cell.row_span = rs;
            cell.col_span = cs;
            // Border numbers start at 1, so 0 is refused and the lookup subtracts one.
            if (fill < 1 || fill > ctx_.info.fills.size()) bad("칸의 테두리 번호가 없는 번호: " + std::to_string(fill));
            cell.borders = ctx_.info.fills[fill - 1u];
            if (ctx_.info.fill_lossy[fill - 1u]) drop("칸 테두리의 굵기, 색, 배경");
            cell.props = props;
            cell.margins = margins;
            auto& w = tb.col_widths[static_cast<std::size_t>(col)];
            // A column has one width in the model: when its cells disagree, the last one read is
            // kept. Cells over several columns wait until the loop is done, when the single widths
            // are known.
            if (cs == 1 && w >= 0 && w != width) drop("칸마다 다른 너비");
            if (cs == 1)
                w = width;
            else
                spanned.emplace_back(s, width);
            if (rs == 1) {
                long& h = heights[static_cast<std::size_t>(row)];
                if (h >= 0 && h != height) drop("칸마다 다른 높이");
                h = height;
            } else {
                tall.emplace_back(s, height);
            }
            // The slot given as owner_cell is what tells a cell's list from a note's.
            cell.list = doc_.new_list(index, s, 0);
            lists.emplace_back(cell.list, &paras);
        }
        for (int a : tb.anchor)
            if (a == -1) bad("칸이 빠짐");
        // Columns that only wide cells cover share what the others leave.
        for (const auto& [s, width] : spanned) {
            const Table::Cell& cell = tb.cells[static_cast<std::size_t>(s)];
            long known = 0;
            int unknown = 0;
            for (int k = 0; k < cell.col_span; ++k) {
                const long w = tb.col_widths[static_cast<std::size_t>(tb.col_of(s) + k)];
                if (w < 0)
                    ++unknown;
                else
                    known += w;
            }
            for (int k = 0; k < cell.col_span && unknown > 0; ++k) {
                long& w = tb.col_widths[static_cast<std::size_t>(tb.col_of(s) + k)];
                // With a cell 10001 wide over three columns, one of them known as 3000, the other
                // two get 7001 / 2 = 3500 each and the remainder is lost. The max gives 0 when the
                // known columns are already wider than the cell. Widths filled in here count as
                // known for the next wide cell.
                if (w < 0) w = std::max(0L, width - known) / unknown;
            }
        }
        for (long& w : tb.col_widths)
            if (w < 0) w = 0;
        // Rows that only tall cells cover share what the others leave; a
        // row of one line is the model's default.
        for (const auto& [s, height] : tall) {
            const Table::Cell& cell = tb.cells[static_cast<std::size_t>(s)];
            long known = 0;
            int unknown = 0;
            for (int k = 0; k < cell.row_span; ++k) {
                const long h = heights[static_cast<std::size_t>(tb.row_of(s) + k)];
                if (h < 0)
                    ++unknown;
                else
                    known += h;
            }
            for (int k = 0; k < cell.row_span && unknown > 0; ++k) {
                long& h = heights[static_cast<std::size_t>(tb.row_of(s) + k)];
                if (h < 0) h = std::max(0L, height - known) / unknown;
            }
        }
        // row_heights stays empty when all rows have the default height, and one differing row
        // brings in the whole list.
        for (long h : heights)
            if (h >= 0 && h != kOneLineCell) tb.row_heights = heights;
        // 0 stands for the default height, which row_height in write_table turns back into
        // kOneLineCell.
        for (long& h : tb.row_heights)
            if (h < 0 || h == kOneLineCell) h = 0;
        // Reading the cells may add controls and move the vector's storage, so the finished table
        // goes in first and no reference to it is held.
        doc_.controls[static_cast<std::size_t>(index)].data = std::move(tb);
        for (const auto& [id, paras] : lists) read_list(t, *paras, id, depth + 1, false);
        return index;
    }

    int picture(const Tree& t, const Node& ctrl, int list) {
        const Common co = common(ctrl);
        const Node* comp = nullptr;
        for (int c : ctrl.children)
            if (t.at(c).rec.tag == SHAPE_COMPONENT) comp = &t.at(c);
        if (!comp) bad("그리기 개체에 SHAPE_COMPONENT가 없음");
        ByteReader cr(comp->rec.data, "그리기 개체");
        // Drawing objects other than pictures give -1, and the paragraph then gets no item for
        // them.
        if (cr.u32() != kPictureComponent) {
            drop("그림이 아닌 그리기 개체");
            return -1;
        }
        const Node* pic = nullptr;
        for (int c : comp->children)
            if (t.at(c).rec.tag == SHAPE_COMPONENT_PICTURE) pic = &t.at(c);
        if (!pic) bad("그림 개체에 그림 레코드가 없음");
        ByteReader r(pic->rec.data, "그림");
        // These 71 bytes are what write_picture puts before the picture's number: three values,
        // the corner points, a rectangle, the margins and three single bytes.
        r.skip(12 + 32 + 16 + 8 + 3);
        const std::uint16_t bin = r.u16();
        if (bin < 1 || bin > ctx_.info.bins.size())
            bad("그림의 바이너리 자료 번호가 없는 번호: " + std::to_string(bin));
        const BinEntry& b = ctx_.info.bins[bin - 1u];
        if (!(co.props & kTreatAsChar)) drop("본문 위에 놓인 그림의 자리");
        Picture p;
        // A unit is 1/7200 inch, and the result is rounded to hundredths of a millimetre: 7200
        // units give 25.4, and 1000 give 3.53.
        p.width_mm = std::round(co.width * 25.4 / 7200.0 * 100.0) / 100.0;
        p.height_mm = std::round(co.height * 25.4 / 7200.0 * 100.0) / 100.0;
        p.embedded = b.embedded;
        const std::string stream_name = bin_stream_name(b.id, b.ext);
        const std::string prefix(kPictureDescription);
        // The name comes from the first source that has one: a description starting with the
        // prefix write_picture uses, cut at a carriage return; then the last part of a linked
        // path, with either slash; then the name of the data stream.
        if (co.description.rfind(prefix, 0) == 0) {
            p.file_name = co.description.substr(prefix.size());
            if (const auto end = p.file_name.find('\r'); end != std::string::npos) p.file_name.resize(end);
        } else if (!b.embedded) {
            const auto slash = b.path.find_last_of("/\\");
            p.file_name = slash == std::string::npos ? b.path : b.path.substr(slash + 1);
        } else {
            p.file_name = stream_name;
        }
        if (b.embedded) {
            const auto it = ctx_.streams.find("BinData/" + stream_name);
            if (it == ctx_.streams.end()) bad("그림 자료 스트림이 없음: BinData/" + stream_name);
            // A value of 1 means compressed and 0 follows the setting of the whole document; with
            // other values the bytes are taken as they are.
            const bool packed = b.compression == 1 || (b.compression == 0 && ctx_.compressed);
            // What remains of the budget for all pictures. Plain data is compared with it and
            // inflate_raw gets it as a cap, which keeps picture_bytes_ from passing the total and
            // this subtraction from wrapping.
            const std::size_t left = kMaxPictureBytes - picture_bytes_;
            const std::string too_much =
                "그림 자료가 모두 합쳐 너무 큼 (" + std::to_string(kMaxPictureBytes) + "바이트 초과)";
            if (!packed && it->second.size() > left) bad(too_much);
            try {
                p.bytes =
                    packed ? inflate_raw(it->second, std::min(kMaxStream, left), "BinData/" + stream_name) : it->second;
            } catch (const HwpError& e) {
                // Past what is left of the document's budget rather than the stream's own cap.
                if (left < kMaxStream && std::string_view(e.what()).find("한도") != std::string_view::npos)
                    bad(too_much);
                throw;
            }
            picture_bytes_ += p.bytes.size();
        }
        return doc_.new_control(list, std::move(p));
    }

    const BodyContext& ctx_;
    Document& doc_;
    std::set<std::string>& dropped_;
    bool have_section_ = false;
    // Index of the next entry in ctx_.table_types; it counts nested tables too.
    std::size_t tables_seen_ = 0;
    long long slots_ = 0;            // of every table read so far
    std::size_t picture_bytes_ = 0;  // of every picture read so far
};

}  // namespace

// A new reader for each call starts the budgets and counters at zero. If reading throws, doc may
// be left partly filled, so the caller should not go on using it as a complete document.
void read_body(std::string_view section, const BodyContext& ctx, Document& doc, std::set<std::string>& dropped) {
    BodyReader(ctx, doc, dropped).read(section);
}

}  // namespace tovi::hwp::hwp5
