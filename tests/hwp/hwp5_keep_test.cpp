// A file the reader opens either keeps through a save everything it held,
// or opens for reading only, naming what saving would lose. Each case edits
// one record or stream of a file of ours the way another program might.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "platform/hwp/hwp5/container.h"
#include "platform/hwp/hwp5/records.h"
#include "platform/hwp/hwp5/writer.h"
#include "platform/hwp/memory/memory_hwp.h"
#include "platform/log/process_log.h"
#include "tests/support/hwp5_cases.h"
#include "tests/support/hwp_support.h"

using namespace tovi::hwp;
using namespace tovi::test;
namespace fs = std::filesystem;

namespace {

// Two columns, text, an equation, a 2 x 2 table and an endnote.
hwp5::Streams base_file(const fs::path& dir) {
    // The document is saved and read back as streams, so the cases edit what the writer really
    // puts into a file.
    MemoryHwp h;
    h.document().page.columns = 2;
    type(h, "본문");
    equation(h, "x over y");
    // The cursor stands in the first cell afterwards, so the next text lands there. The CloseEx
    // below returns to the body, where the endnote is inserted behind the table.
    create_table(h, 2, 2, 20);
    type(h, "칸");
    run_all(h, {"CloseEx", "InsertEndnote"});
    type(h, "답");
    h.HAction().Run("CloseEx");
    const fs::path path = dir / "base.hwp";
    // EXPECT and not ASSERT, because a fatal check can only stand in a function that returns
    // nothing.
    EXPECT_TRUE(h.SaveAs(path.string()));
    return hwp5::read_compound(read_file(path));
}

using RecordEdit = std::function<void(hwp5::Record& r, std::string& data, int nth)>;

// Rewrites every record of the inflated stream `name`; `nth` counts the
// records of the same tag before this one.
void edit_records(hwp5::Streams& s, const std::string& name, const RecordEdit& edit) {
    // The streams edited here are stored compressed. They have to be inflated before the records
    // can be split, and compressed again at the end, or the reader could not open the result.
    const std::string plain = hwp5::inflate_raw(s.at(name), hwp5::kMaxStream, name);
    hwp5::RecordWriter out;
    std::map<std::uint16_t, int> seen;
    for (hwp5::Record r : hwp5::split_records(plain, name)) {
        // The edit gets a copy of its own, which it may overwrite or resize without touching the
        // text that is still being walked.
        std::string data(r.data);
        // The count for a tag starts at 0, since the map creates a missing entry as zero. The
        // third record of a tag is therefore passed nth == 2.
        edit(r, data, seen[r.tag]++);
        out.add(r.tag, r.level, data);
    }
    s[name] = hwp5::deflate_raw(out.data());
}

// Writes the low byte first: 1000 is 0x3E8 and becomes E8 03. The string is not made longer, so
// both bytes must already exist.
void put_u16(std::string& d, std::size_t at, unsigned v) {
    d[at] = static_cast<char>(v & 0xFF);
    d[at + 1] = static_cast<char>(v >> 8);
}
void put_u32(std::string& d, std::size_t at, std::uint32_t v) {
    // The low half comes first, so 0xFF0000 is stored as 00 00 FF 00.
    put_u16(d, at, v & 0xFFFF);
    put_u16(d, at + 2, v >> 16);
}

// A control header begins with the four bytes of its id. The id goes through ByteWriter so that
// the byte order matches the file's, and data shorter than four bytes compares as different.
bool is_ctrl(const std::string& d, std::uint32_t id) {
    hwp5::ByteWriter w;
    w.u32(id);
    return d.compare(0, 4, w.data()) == 0;
}

const mem::Table& table_of(const mem::Document& d) { return nth<mem::Table>(d); }

}  // namespace

TEST(Hwp5Keep, OneRecordEditsAreKeptOrNamed) {
    const fs::path dir = fresh_dir("hwp5_keep");
    const hwp5::Streams base = base_file(dir);
    const std::string body = "BodyText/Section0";
    const std::string red_link = std::string("\x01\x02\x03 link", 8);

    // A case sets either kept or refused. With refused null the change must survive a save;
    // otherwise the file still opens, but saving has to fail with a message containing that text.
    struct Case {
        const char* what;
        std::function<void(hwp5::Streams&)> edit;
        // Kept: holds for the document opened and for its saved copy opened again.
        std::function<bool(const mem::Document&)> kept;
        const char* refused;  // what the refusal names, when it is not kept
    };
    // The helpers below return edits that run later, in the loop, so they capture their arguments
    // by value. A reference would point at a parameter that is gone by then.
    auto all_para_shapes = [](unsigned align) {
        return [align](hwp5::Streams& s) {
            edit_records(s, "DocInfo", [align](hwp5::Record& r, std::string& d, int) {
                // The alignment takes three bits from bit 2 up. 0x1C clears them, then 4 goes in
                // as 0x10 and 5 as 0x14, and the other bits of the byte stay as they were.
                if (r.tag == hwp5::PARA_SHAPE) d[0] = static_cast<char>((d[0] & ~0x1C) | (align << 2));
            });
        };
    };
    auto cells = [body](std::function<void(std::string&)> f) {
        return [body, f](hwp5::Streams& s) {
            edit_records(s, body, [f](hwp5::Record& r, std::string& d, int) {
                // Cells are told from other lists by the length of their header, 47 bytes here. If
                // the writer changed that length, f would not run and the kept check would report
                // the case.
                if (r.tag == hwp5::LIST_HEADER && d.size() == 47) f(d);
            });
        };
    };
    auto stream = [](std::string path, std::string bytes) {
        // Puts the bytes in as they are, replacing a stream of that name or adding one. A stream
        // that is stored compressed must be handed over already deflated, as the script case does.
        return [path, bytes](hwp5::Streams& s) { s[path] = bytes; };
    };
    // Matches the path, the bytes and the content flag together. For the script the expected bytes
    // are the inflated ones, though the file holds them deflated.
    auto kept_stream = [](std::string path, std::string bytes, bool content) {
        return [path, bytes, content](const mem::Document& d) {
            const auto it = d.kept.streams.find(path);
            return it != d.kept.streams.end() && it->second.bytes == bytes && it->second.content == content;
        };
    };
    // With everywhere set, the general endnote shape, the note's header and its number mark all
    // get the new suffix, so they agree and it can be kept. Without it just the one note's header
    // changes and contradicts the general shape, which saving must refuse.
    auto endnote_suffix = [body](bool everywhere) {
        return [body, everywhere](hwp5::Streams& s) {
            edit_records(s, body, [everywhere](hwp5::Record& r, std::string& d, int nth) {
                // The second shape record, nth == 1, is the endnotes'; the first is left as it is.
                if (everywhere && r.tag == hwp5::FOOTNOTE_SHAPE && nth == 1) put_u16(d, 8, '.');
                if (r.tag == hwp5::CTRL_HEADER && is_ctrl(d, hwp5::kEndnote)) put_u16(d, 10, '.');
                if (everywhere && r.tag == hwp5::CTRL_HEADER && is_ctrl(d, hwp5::kAutoNumber)) put_u16(d, 14, '.');
            });
        };
    };
    const std::string script = std::string("\x03\0\0\0a\0b\0c\0\0\0\0\0", 14) + std::string(12, '\0');

    // The cases that must be kept come first, with nullptr as their last value. Those that must be
    // refused follow from the change-tracking settings on, with nullptr in place of kept, or a
    // text naming the loss.
    const Case cases[] = {
        {"distributed alignment", all_para_shapes(4),
         [](const mem::Document& d) { return d.body.paras[0].align == mem::Align::distribute; }, nullptr},
        {"divided alignment", all_para_shapes(5),
         [](const mem::Document& d) { return d.styles[0].align == mem::Align::divide; }, nullptr},
        {"a line between the columns",
         [body](hwp5::Streams& s) {
             edit_records(s, body, [](hwp5::Record& r, std::string& d, int) {
                 if (r.tag == hwp5::CTRL_HEADER && is_ctrl(d, hwp5::kColumns)) {
                     // The two bytes and the colour at offset 12 should come back in this order as
                     // ColumnLine{1, 2, 0xFF0000}.
                     d[10] = 1;
                     d[11] = 2;
                     put_u32(d, 12, 0xFF0000);
                 }
             });
         },
         [](const mem::Document& d) {
             return d.kept.column_line == mem::ColumnLine{1, 2, 0xFF0000};
         },
         nullptr},
        {"an equation's colour",
         [body](hwp5::Streams& s) {
             // The colour lies behind the script, whose length varies. Bytes 4 and 5 give that
             // length in two-byte units, and the text starts at 6. "x over y" has 8 units, so the
             // colour is at 6 + 16 + 4 = 26. The casts to unsigned char keep a length byte of 0x80
             // or more from turning negative.
             edit_records(s, body, [](hwp5::Record& r, std::string& d, int) {
                 if (r.tag != hwp5::EQEDIT) return;
                 const std::size_t script_units =
                     static_cast<unsigned char>(d[4]) | (static_cast<unsigned char>(d[5]) << 8);
                 put_u32(d, 6 + 2 * script_units + 4, 0x0000FF);
             });
         },
         [](const mem::Document& d) { return nth<mem::Equation>(d).color == 0x0000FF; }, nullptr},
        {"cells aligned to the top", cells([](std::string& d) { d[4] = static_cast<char>(d[4] & ~0x60); }),
         [](const mem::Document& d) { return (table_of(d).cells[0].props & 0x60) == 0; }, nullptr},
        {"cell margins", cells([](std::string& d) { put_u16(d, 24, 1000); }),
         [](const mem::Document& d) { return table_of(d).cells[0].margins[0] == 1000; }, nullptr},
        {"row heights", cells([](std::string& d) { put_u32(d, 20, 3384); }),
         [](const mem::Document& d) {
             // All four cells get the height 3384, so the 2 x 2 table must report one height for
             // each of its two rows.
             return table_of(d).row_heights == std::vector<long>{3384, 3384};
         },
         nullptr},
        {"the endnote number's suffix", endnote_suffix(true),
         [](const mem::Document& d) { return d.kept.endnote_shape.suffix == u'.'; }, nullptr},
        {"the summary", stream("\005HwpSummaryInformation", "summary of another program"),
         kept_stream("\005HwpSummaryInformation", "summary of another program", false), nullptr},
        {"a preview picture", stream("PrvImage", "\x89PNG preview"), kept_stream("PrvImage", "\x89PNG preview", false),
         nullptr},
        {"a linked document list", stream("DocOptions/_LinkDoc", red_link),
         kept_stream("DocOptions/_LinkDoc", red_link, false), nullptr},
        {"a stream nobody here knows", stream("Foreign/Data", "as it came"),
         kept_stream("Foreign/Data", "as it came", false), nullptr},
        {"a script of its own", stream("Scripts/DefaultJScript", hwp5::deflate_raw(script)),
         kept_stream("Scripts/DefaultJScript", script, true), nullptr},

        {"other change-tracking settings",
         [](hwp5::Streams& s) {
             edit_records(s, "DocInfo", [](hwp5::Record& r, std::string& d, int) {
                 if (r.tag == hwp5::TRACKCHANGE) d[0] = 0x39;
             });
         },
         nullptr, "변경 추적 설정"},
        {"a thicker cell border",
         [](hwp5::Streams& s) {
             // Leaves the first two border records alone and changes the later ones.
             edit_records(s, "DocInfo", [](hwp5::Record& r, std::string& d, int nth) {
                 if (r.tag == hwp5::BORDER_FILL && nth >= 2) d[3] = 5;  // the left side's width
             });
         },
         nullptr, "칸 테두리의 굵기"},
        {"one endnote numbered otherwise", endnote_suffix(false), nullptr, "미주마다 다른 번호 모양"},
        {"a second outline level of its own",
         [](hwp5::Streams& s) {
             edit_records(s, "DocInfo", [](hwp5::Record& r, std::string& d, int) {
                 // The literal is split on purpose: written together, \0 followed by 2 would be
                 // read as the single octal escape \02. The length 6 is given because of the zeros
                 // inside.
                 const std::string level2(
                     "^\0"
                     "2\0.\0",
                     6);
                 // The new text is also 6 bytes long, so nothing behind it in the record moves. If
                 // the old text were not found, replace would throw.
                 if (r.tag == hwp5::NUMBERING)
                     d.replace(d.find(level2), 6,
                               std::string("^\0"
                                           "2\0)\0",
                                           6));
             });
         },
         nullptr, "개요 번호 모양"},
        {"cell spacing",
         [body](hwp5::Streams& s) {
             edit_records(s, body, [](hwp5::Record& r, std::string& d, int) {
                 if (r.tag == hwp5::TABLE) put_u16(d, 8, 100);
             });
         },
         nullptr, "표 속성"},
        {"page numbers starting at 5",
         [body](hwp5::Streams& s) {
             edit_records(s, body, [](hwp5::Record& r, std::string& d, int) {
                 if (r.tag == hwp5::CTRL_HEADER && is_ctrl(d, hwp5::kSection)) put_u16(d, 20, 5);
             });
         },
         nullptr, "구역 설정"},
    };
    for (const Case& c : cases) {
        // Each case starts from a fresh copy of the base, so edits do not add up from one case to
        // the next.
        hwp5::Streams s = base;
        c.edit(s);
        const fs::path file = dir / "edited.hwp";
        write_file(file.parent_path(), file.filename().string(), hwp5::write_compound(s));
        MemoryHwp hwp;
        // Opening must succeed for the refused cases too, since such a document may still be read;
        // the refusal belongs to the save below.
        ASSERT_TRUE(hwp.Open(file.string())) << c.what;
        const fs::path copy = dir / "copy.hwp";
        if (c.refused) {
            try {
                hwp.SaveAs(copy.string());
                ADD_FAILURE() << c.what << ": saved what it cannot keep";
            } catch (const HwpError& e) {
                EXPECT_NE(std::string(e.what()).find(c.refused), std::string::npos) << c.what << ": " << e.what();
            }
            // These cases have no kept function, and calling an empty std::function would throw.
            continue;
        }
        // Checked before saving as well, so that a failure tells whether the reader missed the
        // value or the writer dropped it.
        EXPECT_TRUE(c.kept(hwp.document())) << c.what << ": not read";
        ASSERT_TRUE(hwp.SaveAs(copy.string())) << c.what;
        MemoryHwp again;
        ASSERT_TRUE(again.Open(copy.string())) << c.what;
        EXPECT_TRUE(c.kept(again.document())) << c.what << ": lost by a save";
        // The kept check looks at one value; comparing the full descriptions also catches anything
        // else that the save changed.
        EXPECT_EQ(describe(again.document()), describe(hwp.document())) << c.what;
    }
}

TEST(Hwp5Keep, AStaleModelStreamIsPassedOver) {
    const fs::path dir = fresh_dir("hwp5_stale");
    // Another program added a table and a style, keeping our extras stream.
    MemoryHwp before;
    // This document has no table, so its extras stream cannot fit the file with a table that it is
    // put into below.
    type(before, "표 없음");
    const fs::path plain = dir / "plain.hwp";
    ASSERT_TRUE(before.SaveAs(plain.string()));
    const hwp5::Streams old = hwp5::read_compound(read_file(plain));
    const hwp5::Streams changed = base_file(dir);

    const std::string extras_v3 = old.at(std::string(hwp5::kExtrasStream));
    // Our earlier files: the same stream without the digest.
    std::string extras_v2 = extras_v3;
    // Turns the stream into the older form: the digest is cut out from offset 6, and byte 4, which
    // holds the version, is set to 2. Both forms must be recognised as stale, the old one without
    // a digest to compare.
    extras_v2.erase(6, hwp5::kDigestSize);
    extras_v2[4] = 2;
    for (const std::string& extras : {extras_v3, extras_v2}) {
        hwp5::Streams s = changed;
        s[std::string(hwp5::kExtrasStream)] = extras;
        const fs::path file = dir / "stale.hwp";
        write_file(file.parent_path(), file.filename().string(), hwp5::write_compound(s));
        // The capture has to exist before Open, because the message is logged while the file is
        // being read.
        tovi::log::Capture log;
        MemoryHwp hwp;
        ASSERT_TRUE(hwp.Open(file.string())) << int(extras[4]);
        // The table comes from the body's own records. Had the stale stream been used instead, the
        // dump would show the text without a table.
        EXPECT_NE(dump(hwp.document()).find("[tbl:2x2]"), std::string::npos) << dump(hwp.document());
        EXPECT_TRUE(log.contains("ToviModel 스트림이 문서와 맞지 않아 무시함")) << log.text();
    }
}

TEST(Hwp5Keep, ARowAddedToAReadTableLooksLikeTheRowAbove) {
    MemoryHwp h;
    create_table(h, 1, 1, 20);  // the cursor stands in its cell
    auto& t = std::get<mem::Table>(h.document().controls.back().data);
    // Sets values such as a file from another program could bring, and ones that differ from each
    // other, so that a mix-up of the four margins would show.
    t.row_heights = {3384};
    t.cells[0].margins = {1000, 900, 800, 700};
    t.cells[0].props = 0;  // text at the top
    // The cursor is in the last cell, so there is no cell to the right and the action appends a
    // row.
    ASSERT_TRUE(h.HAction().Run("TableRightCellAppend"));
    const auto& after = table_of(h.document());
    // Stops here when no row was added, because the lookup of row 1 below needs it.
    ASSERT_EQ(after.rows, 2);
    EXPECT_EQ(after.row_heights, (std::vector<long>{3384, 3384}));
    // slot() turns row 1, column 0 into an index into cells, which is where the new cell is found.
    const auto& added = after.cells[static_cast<std::size_t>(after.slot(1, 0))];
    EXPECT_EQ(added.margins, (std::array<int, 4>{1000, 900, 800, 700}));
    EXPECT_EQ(added.props, 0u);
}
