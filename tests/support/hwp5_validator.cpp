// 본 제품은 한글과컴퓨터의 한글 문서 파일(.hwp) 공개 문서를 참고하여 개발하였습니다.
#include "tests/support/hwp5_validator.h"

#include <cstdio>
#include <functional>
#include <set>

#include "platform/hwp/hwp5/container.h"
#include "platform/hwp/hwp5/records.h"

namespace tovi::test {

using namespace tovi::hwp;

using namespace tovi::hwp::hwp5;

namespace {

// One Validator checks one file. run splits the container into streams and stops at once if a
// required one is missing. It then reads DocInfo, whose table counts become the limits for the ids
// used in the body. Each BodyText section is turned into a tree of records and walked from list to
// paragraph to control, and back into lists for endnotes and table cells. Faults are gathered in
// problems_ rather than thrown, so one run can report several. The counts and picture numbers are
// not reset, so each file needs a fresh object.
class Validator {
public:
    std::vector<std::string> run(std::string_view bytes) {
        Streams s;
        try {
            s = read_compound(bytes);
        } catch (const HwpError& e) {
            return {e.what()};
        }
        for (const char* name : {"FileHeader", "DocInfo", "BodyText/Section0", "PrvText", "\005HwpSummaryInformation",
                                 "Scripts/DefaultJScript", "Scripts/JScriptVersion", "DocOptions/"})
            if (!s.count(name))
                fail(std::string("스트림 없음: ") + (name[0] == 5 ? "\\005" + std::string(name + 1) : name));
        // With a required stream missing the check ends here, so the s[...] lookups below find
        // entries that exist instead of adding empty ones.
        if (!problems_.empty()) return problems_;
        const std::string& fh = s["FileHeader"];
        if (fh.size() != 256 || fh.compare(0, kSignature.size(), kSignature) != 0)
            fail("FileHeader가 256바이트 서명이 아님");
        // Bit 0 of byte 36 says whether the streams are deflated: 1 or 3 there means compressed, 2
        // does not. The length is tested again because a FileHeader of the wrong size is reported
        // without stopping the run.
        const bool compressed = fh.size() > 36 && (fh[36] & 1);
        // A stream that does not inflate is reported and stands as empty text, so the remaining
        // streams are still checked.
        auto inflate = [&](const std::string& name) -> std::string {
            try {
                return compressed ? inflate_raw(s[name], kMaxStream, name) : s[name];
            } catch (const HwpError& e) {
                fail(e.what());
                return {};
            }
        };
        // DocInfo has to come before the sections, which compare their ids with the counts it
        // leaves. If it returns early those counts stay 0, and every paragraph shape and style
        // number in the body is reported too.
        doc_info(inflate("DocInfo"));
        for (const auto& [name, data] : s)
            if (name.rfind("BodyText/Section", 0) == 0) section(name, inflate(name));
        // Picture numbers start at 1 and are positions in the BIN_DATA table: with two records, 1
        // and 2 pass while 0 and 3 are reported. This waits until all sections have added their
        // pictures.
        for (int bin : pictures_)
            if (bin < 1 || bin > static_cast<int>(bin_streams_.size()))
                fail("그림의 BinData 번호가 없는 번호: " + std::to_string(bin));
        for (const std::string& name : bin_streams_)
            if (!name.empty() && !s.count("BinData/" + name)) fail("BinData 스트림 없음: " + name);
        if (s["PrvText"].size() % 2) fail("PrvText가 UTF-16이 아님");
        scripts(s, compressed);
        return problems_;
    }

private:
    void fail(const std::string& what) {
        // Only the first 50 problems are kept, which bounds the report when one fault sets off
        // many others.
        if (problems_.size() < 50) problems_.push_back(what);
    }

    // The scripts: deflated in a compressed file, as the word processor
    // writes them, or raw, as our earlier files have them.
    void scripts(Streams& s, bool compressed) {
        // Returns the inflated bytes if they come to at least `min`, otherwise the stored ones. A
        // failed inflate is not a problem here, since a raw script is allowed even in a compressed
        // file; `min` turns away raw bytes that happen to inflate to almost nothing.
        auto plain = [&](const std::string& name, std::size_t min) -> std::string {
            const std::string& stored = s[name];
            if (compressed) try {
                    const std::string out = inflate_raw(stored, kMaxStream, name);
                    if (out.size() >= min) return out;
                } catch (const HwpError&) {
                }
            return stored;
        };
        const std::string version = plain("Scripts/JScriptVersion", 8);
        if (version.size() != 8) fail("Scripts/JScriptVersion이 8바이트가 아님: " + std::to_string(version.size()));
        const std::string script = plain("Scripts/DefaultJScript", 8);
        // The script is two texts, each a 32-bit count of UTF-16 units followed by the units, and
        // then 12 closing bytes. With both texts empty it is 4 + 4 + 12 = 20 bytes.
        ByteReader r(script, "Scripts/DefaultJScript");
        try {
            for (int part = 0; part < 2; ++part) {
                const std::uint32_t units = r.u32();
                // Tested before the multiplication below, which is done in 32 bits: a count of
                // 0x80000000 would double to 0 and skip nothing.
                if (units > r.left() / 2) return fail("Scripts/DefaultJScript의 글 길이가 맞지 않음");
                r.skip(2u * units);
            }
            if (r.left() != 12) fail("Scripts/DefaultJScript 끝이 12바이트가 아님");
        } catch (const HwpError& e) {
            fail(e.what());
        }
    }

    // Reports a wrong size but does not stop the caller, which goes on reading the fields it
    // needs.
    void expect_size(const Record& r, std::size_t want, const char* what) {
        if (r.data.size() != want)
            fail(std::string(what) + " 크기 " + std::to_string(r.data.size()) + " (기대 " + std::to_string(want) + ")");
    }

    void doc_info(const std::string& data) {
        std::vector<Record> recs;
        try {
            recs = split_records(data, "DocInfo");
        } catch (const HwpError& e) {
            return fail(e.what());
        }
        // The rest of this method indexes recs[0] and recs[1] and starts its loop at 2, so nothing
        // more can be checked without these two in place.
        if (recs.size() < 2 || recs[0].tag != DOCUMENT_PROPERTIES || recs[1].tag != ID_MAPPINGS)
            return fail("DocInfo가 DOCUMENT_PROPERTIES, ID_MAPPINGS로 시작하지 않음");
        expect_size(recs[0], 26, "DOCUMENT_PROPERTIES");
        expect_size(recs[1], 72, "ID_MAPPINGS");
        ByteReader ids(recs[1].data, "ID_MAPPINGS");
        std::vector<long> counts;
        // The 72 bytes are 18 counts of 4 bytes. A shorter record gives fewer counts, and the
        // method then leaves, as the entries are indexed by fixed positions below; its size has
        // already been reported.
        for (int i = 0; i < 18 && ids.left() >= 4; ++i) counts.push_back(ids.i32());
        if (counts.size() < 18) return;
        // Tables in their order and the ID_MAPPINGS entry counting each.
        const std::pair<std::uint16_t, int> order[] = {{BIN_DATA, 0},   {FACE_NAME, -1},  {BORDER_FILL, 8},
                                                       {CHAR_SHAPE, 9}, {TAB_DEF, 10},    {NUMBERING, 11},
                                                       {BULLET, 12},    {PARA_SHAPE, 13}, {STYLE, 14}};
        std::map<std::uint16_t, long> seen;
        int stage = 0;
        for (std::size_t i = 2; i < recs.size(); ++i) {
            const Record& r = recs[i];
            ++seen[r.tag];
            int at = -1;
            for (int k = 0; k < static_cast<int>(std::size(order)); ++k)
                if (order[k].first == r.tag) at = k;
            if (at >= 0) {
                // `stage` is the furthest table reached. A BORDER_FILL (2) after a CHAR_SHAPE (3)
                // is reported, and the stage stays at 3, so a further CHAR_SHAPE is still in
                // order. Repeats pass, and tags outside the table are not ordered here.
                if (at < stage) fail("DocInfo 표의 차례가 어긋남: 태그 " + std::to_string(r.tag));
                stage = std::max(stage, at);
            }
            if (r.tag == CHAR_SHAPE) {
                expect_size(r, 74, "CHAR_SHAPE");
                ++char_shapes_;
            }
            if (r.tag == PARA_SHAPE) expect_size(r, 54, "PARA_SHAPE");
            if (r.tag == TAB_DEF) expect_size(r, 8, "TAB_DEF");
            if (r.tag == BORDER_FILL && r.data.size() < 32) fail("BORDER_FILL이 짧음");
            if (r.tag == BIN_DATA) {
                ByteReader b(r.data, "BIN_DATA");
                try {
                    // The low four bits give the kind of data. Only kind 1 is followed here by an
                    // id and a text, from which the name of its BinData stream is built.
                    const int type = b.u16() & 0xF;
                    if (type == 1) {
                        const unsigned id = b.u16();
                        bin_streams_.push_back(bin_stream_name(static_cast<int>(id), b.text()));
                    } else {
                        // An empty name keeps the place of a record without a stream of its own,
                        // so that later picture numbers still point at the right entry. The search
                        // for missing streams passes over it.
                        bin_streams_.emplace_back();
                    }
                } catch (const HwpError& e) {
                    fail(e.what());
                }
            }
        }
        // The word processor ends DocInfo with these, the change-tracking
        // settings last.
        const std::size_t n = recs.size();
        // The count is tested first because n - 3 is unsigned and would wrap around with only two
        // records.
        if (n < 3 || recs[n - 3].tag != COMPATIBLE_DOCUMENT || recs[n - 2].tag != LAYOUT_COMPATIBILITY ||
            recs[n - 1].tag != TRACKCHANGE)
            fail("DocInfo가 COMPATIBLE_DOCUMENT, LAYOUT_COMPATIBILITY, TRACKCHANGE로 끝나지 않음");
        else
            expect_size(recs[n - 1], 1032, "TRACKCHANGE");
        long faces = 0;
        // Each of the seven languages needs at least one font, and together they must account for
        // every FACE_NAME record: two fonts per language need 14 records.
        for (int i = 1; i <= 7; ++i) {
            faces += counts[static_cast<std::size_t>(i)];
            if (counts[static_cast<std::size_t>(i)] < 1) fail("언어 " + std::to_string(i) + "의 글꼴이 없음");
        }
        if (faces != seen[FACE_NAME]) fail("ID_MAPPINGS 글꼴 수가 FACE_NAME 수와 다름");
        for (const auto& [tag, index] : order) {
            if (index < 0) continue;
            // A table with no records reads as 0 from `seen`, so a count of 0 for it passes.
            if (counts[static_cast<std::size_t>(index)] != seen[tag])
                fail("ID_MAPPINGS[" + std::to_string(index) +
                     "] = " + std::to_string(counts[static_cast<std::size_t>(index)]) + ", 레코드 " +
                     std::to_string(seen[tag]) + "개 (태그 " + std::to_string(tag) + ")");
        }
        para_shapes_ = counts[13];
        styles_ = counts[14];
        fills_ = counts[8];
    }

    // A record and its children, held as indices into nodes_ because pointers would not survive
    // the vector growing while the tree is built.
    struct Node {
        Record rec;
        std::vector<int> kids;
    };

    // Rebuilds the tree from the flat records by their levels. `stack` is the path to the latest
    // record, and cutting it to a record's level leaves its parent on top. For levels 0, 1, 1, 2
    // the second and third records are children of the first, and the fourth is a child of the
    // third.
    void section(const std::string& name, const std::string& data) {
        std::vector<Record> recs;
        try {
            recs = split_records(data, name);
        } catch (const HwpError& e) {
            return fail(e.what());
        }
        nodes_.clear();
        std::vector<int> roots, stack;
        for (const Record& r : recs) {
            // A record may go at most one level deeper than the one before it; level 2 straight
            // after level 0 would have no parent.
            if (r.level > stack.size()) return fail(name + ": 레코드 단계가 건너뜀");
            stack.resize(r.level);
            const int id = static_cast<int>(nodes_.size());
            // The node is added before the parent's `kids` is looked up, since adding it can move
            // the parent.
            nodes_.push_back({r, {}});
            (stack.empty() ? roots : nodes_[static_cast<std::size_t>(stack.back())].kids).push_back(id);
            stack.push_back(id);
            if (r.tag == PARA_LINE_SEG) fail(name + ": 줄 배치 레코드(PARA_LINE_SEG)가 있음 (우리 파일은 쓰지 않음)");
        }
        // control sets these while the section is walked, so they are cleared for each section;
        // one section's definitions do not count for the next.
        section_seen_ = columns_seen_ = false;
        list(roots, name + " 본문", true);
        if (!section_seen_) fail(name + ": 구역 정의(secd)가 없음");
        if (!columns_seen_) fail(name + ": 단 정의(cold)가 없음");
    }

    // A list: paragraphs among `ids`; the last one, and only it, carries bit 31.
    void list(const std::vector<int>& ids, const std::string& where, bool body) {
        std::vector<int> paras;
        for (int i : ids)
            if (nodes_[static_cast<std::size_t>(i)].rec.tag == PARA_HEADER) paras.push_back(i);
        if (paras.empty()) return fail(where + ": 문단 없는 목록");
        // Only the first paragraph of the section body must open with the section and column
        // definitions; lists inside controls come here with `body` false.
        for (std::size_t k = 0; k < paras.size(); ++k)
            paragraph(nodes_[static_cast<std::size_t>(paras[k])], where + " 문단 " + std::to_string(k),
                      k + 1 == paras.size(), body && k == 0);
    }

    // Checks the header's numbers against the child records, then pairs the controls in the text
    // with the CTRL_HEADER children and hands each pair's header to control.
    void paragraph(const Node& n, const std::string& where, bool last, bool first) {
        if (n.rec.data.size() != 24) fail(where + ": PARA_HEADER 크기 " + std::to_string(n.rec.data.size()));
        ByteReader h(n.rec.data, "PARA_HEADER");
        std::uint32_t count = 0;
        unsigned shape = 0, style = 0, runs = 0, segs = 0;
        try {
            // Fields are read in stored order, the unused ones just to move past them. They take
            // 18 of the 24 bytes, so a slightly short header is reported for its size and still
            // checked.
            count = h.u32();
            h.u32();
            shape = h.u16();
            style = h.u8();
            h.u8();
            runs = h.u16();
            h.u16();
            segs = h.u16();
        } catch (const HwpError& e) {
            return fail(where + ": " + e.what());
        }
        if (bool(count & kLastParagraph) != last)
            fail(where + ": 목록 끝 표시(bit 31)가 " + (last ? "없음" : "중간에 있음"));
        // The count shares its word with the list-end bit: the last paragraph with 5 characters
        // holds 0x80000005 and would not match its text unmasked.
        count &= ~kLastParagraph;
        if (segs) fail(where + ": 줄 배치 수가 0이 아님");
        if (static_cast<long>(shape) >= para_shapes_) fail(where + ": 없는 문단 모양 " + std::to_string(shape));
        if (static_cast<long>(style) >= styles_) fail(where + ": 없는 스타일 " + std::to_string(style));
        std::string_view text, shapes;
        std::vector<const Node*> ctrls;
        for (int k : n.kids) {
            const Node& c = nodes_[static_cast<std::size_t>(k)];
            if (c.rec.tag == PARA_TEXT) text = c.rec.data;
            if (c.rec.tag == PARA_CHAR_SHAPE) shapes = c.rec.data;
            if (c.rec.tag == CTRL_HEADER) ctrls.push_back(&c);
        }
        const std::size_t units = text.size() / 2;
        // The count includes the closing paragraph mark, so "AB" has 3 units in 6 bytes. An empty
        // paragraph has no text but still counts 1 for that mark.
        if (units == 0 ? count != 1 : count != units)
            fail(where + ": 글자 수 " + std::to_string(count) + ", PARA_TEXT " + std::to_string(units) + "자");
        if (units && (text.size() < 2 || text[text.size() - 2] != 13 || text[text.size() - 1] != 0))
            fail(where + ": 글이 문단 끝(13)으로 끝나지 않음");
        // Each run is 8 bytes, a start position and a character shape id, and even an empty
        // paragraph needs one. Three runs make 24 bytes.
        if (shapes.size() != runs * 8u || runs == 0) fail(where + ": 글자 모양 구간 수가 맞지 않음");
        for (std::size_t k = 0; k + 8 <= shapes.size(); k += 8) {
            ByteReader r(shapes.substr(k, 8), "PARA_CHAR_SHAPE");
            const std::uint32_t pos = r.u32(), id = r.u32();
            if (k == 0 && pos != 0) fail(where + ": 첫 글자 모양 구간이 0에서 시작하지 않음");
            if (id >= char_shapes_) fail(where + ": 없는 글자 모양 " + std::to_string(id));
            // An empty paragraph is treated as one unit long, so that its run at position 0 is
            // accepted.
            if (pos >= std::max<std::size_t>(1, units)) fail(where + ": 글자 모양 구간이 글 밖");
        }
        // Controls named by the text, in order, against the CTRL_HEADERs.
        std::vector<std::uint32_t> named;
        ByteReader r(text, "PARA_TEXT");
        try {
            while (r.left() >= 2) {
                const std::uint16_t c = r.u16();
                // Codes of 32 and up, and those for which char_units gives 1, take a single unit.
                // The others fill 8 units, 16 bytes: the code, a 4-byte id, 8 more bytes and the
                // code again. Reading those as characters would put the walk out of step.
                if (c >= 32 || char_units(c) == 1) continue;
                const std::uint32_t id = r.u32();
                r.skip(8);
                if (r.u16() != c) fail(where + ": 제어 문자 " + std::to_string(c) + "의 끝이 다름");
                // A tab has the same long form but no CTRL_HEADER, so it must not enter the
                // pairing.
                if (c != kCharTab) named.push_back(id);
            }
        } catch (const HwpError& e) {
            fail(where + ": " + e.what());
        }
        if (named.size() != ctrls.size())
            fail(where + ": 글의 개체 " + std::to_string(named.size()) + "개, CTRL_HEADER " +
                 std::to_string(ctrls.size()) + "개");
        static const std::set<std::uint32_t> real = {kSection, kColumns, kEquation,  kTable,
                                                     kShape,   kEndnote, kAutoNumber};
        // When the two counts differ, the pairs that do exist are still compared.
        for (std::size_t k = 0; k < std::min(named.size(), ctrls.size()); ++k) {
            ByteReader cr(ctrls[k]->rec.data, "CTRL_HEADER");
            const std::uint32_t id = cr.u32();
            if (id != named[k]) fail(where + ": 글은 '" + ctrl_name(named[k]) + "', 머리는 '" + ctrl_name(id) + "'");
            if (!real.count(id)) fail(where + ": 알 수 없는 개체 '" + ctrl_name(id) + "'");
            // The header's own id, not the one in the text, chooses the check, as the child
            // records belong to the header.
            control(*ctrls[k], id, where + " '" + ctrl_name(id) + "'");
        }
        if (first) {
            if (named.size() < 2 || named[0] != kSection || named[1] != kColumns)
                fail(where + ": 구역의 첫 문단이 secd, cold로 시작하지 않음");
        }
    }

    const Node* child(const Node& n, std::uint16_t tag, int nth = 0) {
        // `nth` goes down only on kids whose tag matches, so 0 finds the first of that tag and 1
        // the second. The result is null when there are too few.
        for (int k : n.kids)
            if (nodes_[static_cast<std::size_t>(k)].rec.tag == tag && nth-- == 0)
                return &nodes_[static_cast<std::size_t>(k)];
        return nullptr;
    }

    void control(const Node& n, std::uint32_t id, const std::string& where) {
        if (id == kSection) {
            section_seen_ = true;
            if (n.rec.data.size() != 38 && n.rec.data.size() != 47)
                fail(where + ": 크기 " + std::to_string(n.rec.data.size()));
            std::vector<std::uint16_t> tags;
            for (int k : n.kids) tags.push_back(nodes_[static_cast<std::size_t>(k)].rec.tag);
            const std::vector<std::uint16_t> want = {PAGE_DEF,         FOOTNOTE_SHAPE,   FOOTNOTE_SHAPE,
                                                     PAGE_BORDER_FILL, PAGE_BORDER_FILL, PAGE_BORDER_FILL};
            // The whole list is compared, so an extra, missing or misplaced child is reported, not
            // just an absent kind.
            if (tags != want) fail(where + ": 자식 레코드가 PAGE_DEF, FOOTNOTE_SHAPE×2, PAGE_BORDER_FILL×3이 아님");
            for (int k : n.kids) {
                const Record& r = nodes_[static_cast<std::size_t>(k)].rec;
                if (r.tag == PAGE_DEF) expect_size(r, 40, "PAGE_DEF");
                if (r.tag == FOOTNOTE_SHAPE) expect_size(r, 28, "FOOTNOTE_SHAPE");
                if (r.tag == PAGE_BORDER_FILL) expect_size(r, 14, "PAGE_BORDER_FILL");
            }
        } else if (id == kColumns) {
            columns_seen_ = true;
            expect_size(n.rec, 16, "cold");
        } else if (id == kEquation) {
            const Node* eq = child(n, EQEDIT);
            if (!eq) return fail(where + ": EQEDIT 없음");
            ByteReader r(eq->rec.data, "EQEDIT");
            try {
                // The size varies with the three texts, so the record is read field by field and
                // must end exactly after the last one.
                r.u32();
                r.text();
                r.u32();
                r.u32();
                r.i16();
                r.u16();
                r.text();
                r.text();
                if (r.left()) fail(where + ": EQEDIT 끝에 " + std::to_string(r.left()) + "바이트가 남음");
            } catch (const HwpError& e) {
                fail(where + ": " + e.what());
            }
        } else if (id == kTable) {
            table(n, where);
        } else if (id == kShape) {
            const Node* sc = child(n, SHAPE_COMPONENT);
            if (!sc) return fail(where + ": SHAPE_COMPONENT 없음");
            expect_size(sc->rec, 196, "SHAPE_COMPONENT");
            const Node* pic = child(*sc, SHAPE_COMPONENT_PICTURE);
            if (!pic) return fail(where + ": SHAPE_COMPONENT_PICTURE 없음");
            ByteReader r(pic->rec.data, "그림");
            try {
                // The BinData number sits 71 bytes in. It is only collected here; run compares it
                // with the BIN_DATA table after the last section.
                r.skip(12 + 32 + 16 + 8 + 3);
                pictures_.push_back(r.u16());
            } catch (const HwpError& e) {
                fail(where + ": " + e.what());
            }
        } else if (id == kEndnote) {
            expect_size(n.rec, 20, "en");
            const Node* lh = child(n, LIST_HEADER);
            if (!lh) return fail(where + ": LIST_HEADER 없음");
            expect_size(lh->rec, 16, "미주 LIST_HEADER");
            list_with_count(lh, n.kids, where);
        } else if (id == kAutoNumber) {
            expect_size(n.rec, 16, "atno");
        }
    }

    // The paragraphs after a LIST_HEADER among `siblings`, up to the next one.
    void list_with_count(const Node* lh, const std::vector<int>& siblings, const std::string& where) {
        std::vector<int> paras;
        bool in = false;
        for (int k : siblings) {
            const Node* c = &nodes_[static_cast<std::size_t>(k)];
            if (c->rec.tag == LIST_HEADER) {
                // Paragraphs are siblings of their LIST_HEADER, not its children. In header A, two
                // paragraphs, header B, one paragraph, the call for A stops at B with 2, and the
                // call for B collects nothing until it meets B and ends with 1.
                if (in) break;
                in = c == lh;
                continue;
            }
            if (in && c->rec.tag == PARA_HEADER) paras.push_back(k);
        }
        ByteReader r(lh->rec.data, "LIST_HEADER");
        const long want = r.i32();
        if (want != static_cast<long>(paras.size()))
            fail(where + ": LIST_HEADER 문단 수 " + std::to_string(want) + ", 실제 " + std::to_string(paras.size()));
        // Nested paragraphs get the same checks as body ones, including any controls they hold in
        // turn.
        list(paras, where, false);
    }

    // Checks the declared grid against the cells. `cover` counts how many cells lie over each grid
    // square, `counted` how many cells start in each row.
    void table(const Node& n, const std::string& where) {
        expect_size(n.rec, 46, "tbl 개체 머리");
        const Node* t = child(n, TABLE);
        if (!t) return fail(where + ": TABLE 없음");
        ByteReader r(t->rec.data, "TABLE");
        int rows = 0, cols = 0;
        std::vector<int> per_row;
        try {
            r.u32();
            rows = r.u16();
            cols = r.u16();
            r.skip(2 + 8);
            // One cell count per row follows 18 bytes of other fields, and 4 more bytes close the
            // record. Three rows therefore make 22 + 6 = 28 bytes.
            for (int i = 0; i < rows; ++i) per_row.push_back(r.u16());
        } catch (const HwpError& e) {
            return fail(where + ": " + e.what());
        }
        expect_size(t->rec, 22 + 2u * static_cast<unsigned>(rows), "TABLE");
        // Rows and columns can each be as high as 65535, so their product is limited before
        // `cover` is allocated.
        if (static_cast<long>(rows) * cols > 100000) return fail(where + ": 표가 너무 큼");
        std::vector<int> cover(static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols), 0);
        std::vector<int> counted(static_cast<std::size_t>(rows), 0);
        for (int k : n.kids) {
            const Node& c = nodes_[static_cast<std::size_t>(k)];
            if (c.rec.tag != LIST_HEADER) continue;
            expect_size(c.rec, 47, "칸 LIST_HEADER");
            ByteReader lr(c.rec.data, "칸");
            try {
                lr.skip(8);
                // The column is stored before the row, and the column span before the row span.
                const int col = lr.u16(), row = lr.u16(), cs = lr.u16(), rs = lr.u16();
                lr.skip(8 + 8);
                const unsigned fill = lr.u16();
                // Border fills are numbered from 1: with three of them, 1 to 3 pass and 0 does
                // not.
                if (fill < 1 || static_cast<long>(fill) > fills_) fail(where + ": 칸의 테두리 번호가 없는 번호");
                // Must come before `counted` and `cover` are indexed. A cell outside the grid is
                // left at that, and its paragraphs are not checked.
                if (row + rs > rows || col + cs > cols || rs < 1 || cs < 1) {
                    fail(where + ": 칸이 표 밖");
                    continue;
                }
                // A merged cell counts only in its top row. In a 2×2 table whose left column is
                // merged, the rows hold 2 and 1 cells while every square is covered once.
                ++counted[static_cast<std::size_t>(row)];
                for (int y = row; y < row + rs; ++y)
                    for (int x = col; x < col + cs; ++x) ++cover[static_cast<std::size_t>(y * cols + x)];
            } catch (const HwpError& e) {
                fail(where + ": " + e.what());
            }
            list_with_count(&c, n.kids, where + " 칸");
        }
        for (int v : cover)
            if (v != 1) {
                fail(where + ": 칸이 격자를 꼭 한 번씩 덮지 않음");
                break;
            }
        if (counted != per_row) fail(where + ": TABLE의 줄별 칸 수가 칸 목록과 다름");
    }

    std::vector<std::string> problems_;
    std::size_t char_shapes_ = 0;
    // Entry k belongs to BinData number k + 1.
    std::vector<std::string> bin_streams_;
    std::vector<int> pictures_;
    // Limits taken from ID_MAPPINGS entries 13, 14 and 8. Shapes and styles are numbered from 0,
    // so a number equal to the limit is already out of range.
    long para_shapes_ = 0, styles_ = 0, fills_ = 0;
    // Holds the section being checked and does not grow during the walk, so pointers to nodes stay
    // valid until the next section.
    std::vector<Node> nodes_;
    bool section_seen_ = false, columns_seen_ = false;
};

}  // namespace

// A new Validator for every call keeps one file's counts out of the next.
std::vector<std::string> validate_hwp5(std::string_view bytes) { return Validator().run(bytes); }

std::string validation_report(std::string_view bytes) {
    std::string out;
    // Every problem ends in a newline, the last included; with none the result is an empty string.
    for (const std::string& p : validate_hwp5(bytes)) out += p + "\n";
    return out;
}

}  // namespace tovi::test
