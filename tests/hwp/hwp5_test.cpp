// HWP 5.0 files: every kind of content survives model -> file -> model, each
// file passes the validator, damaged files fail with a clear error, and a
// file holding what the model does not keep opens for reading only.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "platform/hwp/hwp5/container.h"
#include "platform/hwp/hwp5/reader.h"
#include "platform/hwp/hwp5/records.h"
#include "platform/hwp/hwp5/writer.h"
#include "platform/hwp/memory/memory_hwp.h"
#include "platform/hwp/templates.h"
#include "tests/support/hwp5_cases.h"
#include "tests/support/hwp5_validator.h"
#include "tests/support/hwp_support.h"

using namespace tovi::hwp;
using namespace tovi::test;
namespace fs = std::filesystem;

// Two comparisons per case: the models must describe the same after a reopen, and the second save
// must give the same bytes as the first. The second catches differences in the file that the
// description does not show.
TEST(Hwp5, EveryKindOfContentSurvivesAFile) {
    const fs::path dir = fresh_dir("hwp5_roundtrip");
    int n = 0;
    for (const Case& c : cases()) {
        MemoryHwp first;
        c.type(first, dir);
        const std::string path = (dir / ("case" + std::to_string(n++) + ".hwp")).string();
        ASSERT_TRUE(first.SaveAs(path)) << c.what;
        const std::string bytes = read_file(path);
        // An empty report means the validator found nothing to complain of.
        EXPECT_EQ(validation_report(bytes), "") << c.what;

        MemoryHwp second;
        ASSERT_TRUE(second.Open(path, "HWP", "")) << c.what;
        EXPECT_EQ(describe(second.document()), describe(first.document())) << c.what;
        const std::string again = (dir / "again.hwp").string();
        ASSERT_TRUE(second.SaveAs(again)) << c.what;
        // Compared inside EXPECT_TRUE because EXPECT_EQ would print both binary files on a
        // mismatch.
        EXPECT_TRUE(read_file(again) == bytes) << c.what << ": a reopened document saves to other bytes";
    }
}

TEST(Hwp5, EveryTemplatePassesTheValidator) {
    for (const auto& layout : template_layouts()) {
        // The templates are read straight from the source tree, so this checks the stored files
        // themselves and not something our writer has just made.
        const fs::path path = fs::path(TOVI_SOURCE_DIR) / "data" / "양식" / layout.file_name();
        EXPECT_EQ(validation_report(read_file(path)), "") << layout.file_name();
    }
}

namespace {

void write_bytes(const fs::path& p, const std::string& bytes) {
    // The stream is a temporary, closed at the end of this statement, so the bytes are in the file
    // before a caller opens it.
    std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
}

// A saved document's streams, to damage one.
hwp5::Streams streams_of(MemoryHwp& h, const fs::path& dir) {
    const std::string path = (dir / "base.hwp").string();
    EXPECT_TRUE(h.SaveAs(path));
    // Read back from the saved file, so the streams are still deflated. A test has to inflate one
    // before changing it and deflate it again afterwards.
    return hwp5::read_compound(read_file(path));
}

std::string body_of(const hwp5::Streams& s) {
    return hwp5::inflate_raw(s.at("BodyText/Section0"), hwp5::kMaxStream, "body");
}

// Replaces the first `from` in the inflated stream `name`.
hwp5::Streams edited(hwp5::Streams s, const std::string& name, const std::string& from, const std::string& to) {
    // The map is taken by value, so the caller's streams stay whole and one good set can serve
    // many damaged files.
    std::string data = hwp5::inflate_raw(s.at(name), hwp5::kMaxStream, name);
    const auto at = data.find(from);
    EXPECT_NE(at, std::string::npos) << name;
    // The check above only records a failure. Without this guard, replace would throw on npos and
    // end the test early.
    if (at != std::string::npos) data.replace(at, from.size(), to);
    s[name] = hwp5::deflate_raw(data);
    return s;
}

std::string u32le(std::uint32_t v) {
    // Files hold numbers with the lowest byte first, so a value has to be turned into bytes this
    // way before it can be searched for in a stream.
    hwp5::ByteWriter w;
    w.u32(v);
    return w.take();
}

}  // namespace

TEST(Hwp5, DamagedFilesFailWithAClearError) {
    const fs::path dir = fresh_dir("hwp5_bad");
    MemoryHwp good;
    // The text, equation and table give the cases below something to damage: the equation's id
    // appears twice in the body, and the table holds a row and column count.
    type(good, "글");
    equation(good, "a");
    create_table(good, 1, 1);
    const hwp5::Streams s = streams_of(good, dir);
    const std::string whole = hwp5::write_compound(s);
    const std::string body = body_of(s);
    // The equation's id as its PARA_TEXT and CTRL_HEADER hold it.
    const std::string eqed = u32le(hwp5::kEquation);

    struct Bad {
        const char* what;
        std::string bytes;
        const char* says;
    };
    auto with = [&](hwp5::Streams t) { return hwp5::write_compound(t); };
    hwp5::Streams no_body = s;
    no_body.erase("BodyText/Section0");
    hwp5::Streams bomb = s;
    // One byte over the limit, and a single repeated letter, so the deflated stream is tiny while
    // its inflated size must be refused.
    bomb["DocInfo"] = hwp5::deflate_raw(std::string(hwp5::kMaxStream + 1, 'x'));
    hwp5::Streams garbage = s;
    garbage["DocInfo"] = "\x01\x02\x03 not deflate at all";
    hwp5::Streams past_end = s;
    // The cut is made in the inflated body, which is then deflated afresh. The compression is
    // therefore intact and the fault shows up only when the last record claims more bytes than
    // remain.
    past_end["BodyText/Section0"] = hwp5::deflate_raw(body.substr(0, body.size() - 5));
    hwp5::Streams unknown_tag = s;
    {
        hwp5::RecordWriter w;
        // The record is well formed and follows a complete body, so its tag is the only thing to
        // object to.
        w.add(900, 0, std::string_view("xx"));
        unknown_tag["BodyText/Section0"] = hwp5::deflate_raw(body + w.data());
    }
    // ID_MAPPINGS promises one character shape more than follow.
    const std::string doc_info = hwp5::inflate_raw(s.at("DocInfo"), hwp5::kMaxStream, "DocInfo");
    const auto counts = hwp5::split_records(doc_info, "DocInfo")[1].data;
    std::string more = std::string(counts);
    // The counts are 32-bit values, so byte 36 is the low byte of the tenth one. The length does
    // not change, which keeps the record's own header right.
    more[9 * 4] = static_cast<char>(more[9 * 4] + 1);
    // Edits to the equation's id replace four bytes with four, so record sizes still hold. One
    // edit changes only the first copy, in PARA_TEXT, which then disagrees with CTRL_HEADER.
    // Applied twice, the outer edit finds the remaining copy, both say 'zzzz', and the id itself
    // is the fault. The table case turns the two 16-bit values 1 and 1 into 65535 and 65535, a
    // claim of 4,294,836,225 cells.
    const Bad cases[] = {
        {"not a compound file", "{\"format\": \"tovi-hwp-document\"", "JSON"},
        {"a compound file cut in half", whole.substr(0, whole.size() / 2), "문서 형식 오류"},
        {"only the signature", whole.substr(0, 8), "복합 파일이 손상됨"},
        {"no body", with(no_body), "본문(BodyText/Section0)이 없음"},
        {"a deflate bomb", with(bomb), "한도"},
        {"a stream that is not deflate", with(garbage), "압축이 손상됨"},
        {"a record running past its stream", with(past_end), "보다 큼"},
        {"an unknown record", with(unknown_tag), "알 수 없는 레코드"},
        {"wrong counts", with(edited(s, "DocInfo", std::string(counts), more)), "ID_MAPPINGS의 글자 모양 수"},
        {"an unknown control id",
         with(edited(edited(s, "BodyText/Section0", eqed, "zzzz"), "BodyText/Section0", eqed, "zzzz")),
         "알 수 없는 개체 'zzzz'"},
        {"text and control header disagree", with(edited(s, "BodyText/Section0", eqed, u32le(hwp5::kTable))),
         "개체 머리"},
        {"a table of 65535 x 65535 cells",
         with(edited(s, "BodyText/Section0", u32le(0x04000006) + std::string("\x01\0\x01\0", 4),
                     u32le(0x04000006) + std::string("\xff\xff\xff\xff", 4))),
         "표 크기가 맞지 않음"},
    };
    for (const Bad& c : cases) {
        const fs::path p = dir / "bad.hwp";
        write_bytes(p, c.bytes);
        MemoryHwp hwp;
        // Text typed beforehand shows, after the catch, that a refused file did not replace or
        // empty the open document.
        type(hwp, "그대로");
        try {
            hwp.Open(p.string());
            ADD_FAILURE() << "opened: " << c.what;
        } catch (const HwpError& e) {
            EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << c.what << ": " << e.what();
            // The message must also name the file, not just the fault.
            EXPECT_NE(std::string(e.what()).find(p.string()), std::string::npos) << c.what << ": " << e.what();
        }
        EXPECT_EQ(dump(hwp.document()), "그대로") << c.what;
    }
}

TEST(Hwp5, DeepNestingIsRefused) {
    // Tables inside tables deeper than any document of ours.
    const fs::path dir = fresh_dir("hwp5_deep");
    MemoryHwp h;
    // The loop runs from 0 through the limit plus 1, so it makes two tables more than the limit: a
    // limit of 3 would give 5. Each new table goes into the cell of the one before, because
    // nothing here leaves the cell.
    for (int i = 0; i <= hwp5::kMaxNesting + 1; ++i) create_table(h, 1, 1);
    const std::string path = (dir / "deep.hwp").string();
    // Saving such a document succeeds; the depth limit tested here is met only on reading.
    ASSERT_TRUE(h.SaveAs(path));
    MemoryHwp back;
    try {
        back.Open(path);
        ADD_FAILURE() << "opened";
    } catch (const HwpError& e) {
        EXPECT_NE(std::string(e.what()).find("너무 깊이"), std::string::npos) << e.what();
    }
}

TEST(Hwp5, ContentTheModelDoesNotKeepOpensForReadingOnly) {
    const fs::path dir = fresh_dir("hwp5_foreign");
    MemoryHwp made;
    type(made, "머리말이 있는 문서");
    hwp5::Streams s = streams_of(made, dir);
    // A header control ('head') after the text, as the word processor writes one.
    std::string body = body_of(s);
    hwp5::ByteWriter ctrl;
    ctrl.u32(hwp5::ctrl_id("head"));
    ctrl.zeros(8);
    hwp5::RecordWriter extra;
    // Level 1 places the control under the paragraph header, which is at level 0.
    extra.add(hwp5::CTRL_HEADER, 1, ctrl);
    // The control's character goes before the paragraph end; the count grows by 8.
    hwp5::ByteWriter mark;
    // The mark is 2 + 4 + 8 + 2 = 16 bytes, or eight UTF-16 units, which is where the 8 added to
    // the count comes from. The code 16 stands at both ends, with the same id as the control
    // record between them.
    mark.u16(16);
    mark.u32(hwp5::ctrl_id("head"));
    mark.zeros(8);
    mark.u16(16);
    hwp5::RecordWriter out;
    for (const auto& r : hwp5::split_records(body, "body")) {
        std::string data(r.data);
        if (r.tag == hwp5::PARA_HEADER) data[0] = static_cast<char>(data[0] + 8);  // short text: one byte
        // The last two bytes are the paragraph end, one UTF-16 unit, so inserting at size minus 2
        // keeps it last.
        if (r.tag == hwp5::PARA_TEXT) data.insert(data.size() - 2, mark.data());
        out.add(r.tag, r.level, data);
    }
    // The header control follows the paragraph's other controls.
    s["BodyText/Section0"] = hwp5::deflate_raw(out.data() + extra.data());
    const fs::path foreign = dir / "foreign.hwp";
    const std::string bytes = hwp5::write_compound(s);
    write_bytes(foreign, bytes);

    MemoryHwp hwp;
    ASSERT_TRUE(hwp.Open(foreign.string()));
    EXPECT_EQ(dump(hwp.document()), "머리말이 있는 문서");
    // Both targets must be refused: the file itself, where the header would be lost, and a new
    // name, where the copy would silently lack it.
    for (const std::string& target : {foreign.string(), (dir / "copy.hwp").string()}) {
        try {
            hwp.SaveAs(target);
            ADD_FAILURE() << "saved over content it cannot keep: " << target;
        } catch (const HwpError& e) {
            EXPECT_NE(std::string(e.what()).find("'head' 개체"), std::string::npos) << e.what();
        }
    }
    EXPECT_THROW(hwp.Save(), HwpError);
    // The refusal has to come before the target is touched: the original keeps its bytes and the
    // copy is never created.
    EXPECT_TRUE(read_file(foreign) == bytes);
    EXPECT_FALSE(fs::exists(dir / "copy.hwp"));
}

// The faults the word processor rejects, and the line layout records that
// its files have but ours leave out on purpose.
TEST(Hwp5, ValidatorCatchesRejectedFilesAndOurLineLayoutPolicy) {
    const fs::path dir = fresh_dir("hwp5_validator");
    MemoryHwp h;
    type(h, "끝 표시");
    const hwp5::Streams s = streams_of(h, dir);
    const std::string body = body_of(s);
    // Rebuilds the good body with one change. The callback may edit the data or the tag, and
    // setting the tag to 0 drops the record. RecordWriter writes new headers, so a changed length
    // does not bring in a second fault.
    auto rewrite = [&](const std::function<void(hwp5::Record&, std::string&)>& change) {
        hwp5::RecordWriter out;
        for (hwp5::Record r : hwp5::split_records(body, "body")) {
            std::string data(r.data);
            change(r, data);
            if (r.tag != 0) out.add(r.tag, r.level, data);
        }
        hwp5::Streams t = s;
        t["BodyText/Section0"] = hwp5::deflate_raw(out.data());
        return hwp5::write_compound(t);
    };
    struct Fault {
        const char* what;
        std::string bytes;
        const char* says;
    };
    const Fault faults[] = {
        {"no list terminator", rewrite([](hwp5::Record& r, std::string& d) {
             // The paragraph header begins with a 32-bit value, lowest byte first, so bit 31 lies
             // in byte 3. Byte 0, which the next case raises by one, is the low byte of the
             // character count.
             if (r.tag == hwp5::PARA_HEADER) d[3] = 0;
         }),
         "bit 31"},
        {"a wrong character count", rewrite([](hwp5::Record& r, std::string& d) {
             if (r.tag == hwp5::PARA_HEADER) d[0] = static_cast<char>(d[0] + 1);
         }),
         "글자 수"},
        {"no column definition", rewrite([](hwp5::Record& r, std::string& d) {
             // A control record starts with its four-byte id, so comparing those bytes picks out
             // the column definition and leaves the other controls in place.
             if (r.tag == hwp5::CTRL_HEADER && d.compare(0, 4, u32le(hwp5::kColumns)) == 0) r.tag = 0;
         }),
         "cold"},
        {"a line layout record, which we never write", rewrite([](hwp5::Record& r, std::string& d) {
             // The character shape record is turned into a line layout record, so the validator
             // may report its absence as well. The check below looks for the expected words
             // anywhere in the report.
             if (r.tag == hwp5::PARA_CHAR_SHAPE) {
                 r.tag = hwp5::PARA_LINE_SEG;
                 d.assign(36, '\0');
             }
         }),
         "PARA_LINE_SEG"},
    };
    for (const Fault& f : faults) {
        const std::string report = validation_report(f.bytes);
        EXPECT_NE(report.find(f.says), std::string::npos) << f.what << ":\n" << report;
    }
}

TEST(Hwp5, UnderlinedTextOpensForReadingOnly) {
    // The model keeps no underline: an underlined run would come back plain.
    const fs::path dir = fresh_dir("hwp5_underline");
    MemoryHwp made;
    type(made, "밑줄");
    hwp5::Streams s = streams_of(made, dir);
    const std::string info = hwp5::inflate_raw(s.at("DocInfo"), hwp5::kMaxStream, "DocInfo");
    hwp5::RecordWriter out;
    int shapes = 0;
    for (const auto& r : hwp5::split_records(info, "DocInfo")) {
        std::string data(r.data);
        // The counter moves only on CHAR_SHAPE records, since && stops at the first false test.
        // The default shapes come first, so the one after them is the shape that the typed text
        // uses.
        if (r.tag == hwp5::CHAR_SHAPE && ++shapes == hwp5::kDefaultCharShapes + 1)
            data[46] |= 4;  // the model's shape: underline below
        out.add(r.tag, r.level, data);
    }
    s["DocInfo"] = hwp5::deflate_raw(out.data());
    const fs::path file = dir / "underline.hwp";
    write_bytes(file, hwp5::write_compound(s));
    MemoryHwp hwp;
    // The underline must not stop the file from opening. Its text is readable, and only saving is
    // refused.
    ASSERT_TRUE(hwp.Open(file.string()));
    EXPECT_EQ(dump(hwp.document()), "밑줄");
    try {
        hwp.Save();
        ADD_FAILURE() << "saved underlined text as plain";
    } catch (const HwpError& e) {
        EXPECT_NE(std::string(e.what()).find("글자 속성"), std::string::npos) << e.what();
    }
}
