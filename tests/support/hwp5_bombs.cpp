/*
 * Builds small inputs whose declared or inflated size is huge, to test a reader's limits. The HWP
 * builders make a document with MemoryHwp, write it, open the compound file into named streams,
 * swap or edit deflated ones and pack it again; the JSON builder edits the written JSON instead.
 * Starting from real output keeps what surrounds the edit well formed, so a reader can get as far
 * as the oversized part.
 */
#include "tests/support/hwp5_bombs.h"

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "platform/hwp/document_file.h"
#include "platform/hwp/hwp5/container.h"
#include "platform/hwp/hwp5/records.h"
#include "platform/hwp/hwp5/writer.h"
#include "platform/hwp/memory/memory_hwp.h"
#include "tests/support/hwp_support.h"

namespace tovi::test {

using namespace tovi::hwp;

namespace {

std::string body_of(const hwp5::Streams& s) {
    return hwp5::inflate_raw(s.at("BodyText/Section0"), hwp5::kMaxStream, "body");
}

}  // namespace

std::string table_bomb_hwp() {
    constexpr int kTables = 2000, kSide = 316;
    MemoryHwp h;
    for (int i = 0; i < kTables; ++i) {
        create_table(h, 1, 1, 10);
        // Leaves the new table, so the next one is placed after it and not inside its cell.
        h.HAction().Run("CloseEx");
    }
    hwp5::Streams s = hwp5::read_compound(hwp5::write_hwp5(h.document()));
    hwp5::RecordWriter out;
    const std::string body = body_of(s);  // the records point into it
    for (const hwp5::Record& r : hwp5::split_records(body, "body")) {
        std::string d(r.data);
        if (r.tag == hwp5::TABLE) {
            // rows and columns, then a cell count per row: one cell in the first.
            hwp5::ByteWriter w;
            // The 1 x 1 original has one two-byte row count at offset 18; the copy needs 316, so
            // the record grows by 630 bytes to declare 99,856 slots.
            w.bytes(d.substr(0, 4));
            w.u16(kSide);
            w.u16(kSide);
            w.bytes(d.substr(8, 10));
            w.u16(1);
            w.zeros(2 * (kSide - 1));
            w.bytes(d.substr(20));
            d = w.take();
        } else if (r.tag == hwp5::LIST_HEADER && d.size() == 47) {
            // 316 is 0x013C, stored low byte first as 3C 01.
            d[12] = static_cast<char>(kSide & 0xFF);  // column span
            d[13] = static_cast<char>(kSide >> 8);
            d[14] = static_cast<char>(kSide & 0xFF);  // row span
            d[15] = static_cast<char>(kSide >> 8);
        }
        out.add(r.tag, r.level, d);
    }
    s["BodyText/Section0"] = hwp5::deflate_raw(out.data());
    return hwp5::write_compound(s);
}

std::string picture_bomb_hwp() {
    constexpr int kPictures = 24;
    const std::filesystem::path pic = std::filesystem::temp_directory_path() / "tovi_bomb_picture.png";
    std::ofstream(pic, std::ios::binary) << std::string("\x89PNG\r\n\x1a\n", 8);
    MemoryHwp h;
    for (int i = 0; i < kPictures; ++i) h.InsertPicture(pic.string(), true, 1, false, false, 0, 10, 10);
    std::filesystem::remove(pic);
    hwp5::Streams s = hwp5::read_compound(hwp5::write_hwp5(h.document()));
    // Stays 4,096 bytes under the stream limit, so a check of each stream alone lets it through;
    // only the sum over the pictures is excessive.
    const std::string bomb = hwp5::deflate_raw(std::string(hwp5::kMaxStream - 4096, '\0'));
    for (auto& [name, data] : s)
        if (name.rfind("BinData/", 0) == 0 && !data.empty()) data = bomb;
    return hwp5::write_compound(s);
}

std::string zero_section_hwp() {
    MemoryHwp h;
    type(h, "0");
    hwp5::Streams s = hwp5::read_compound(hwp5::write_hwp5(h.document()));
    // Four zero bytes read as a record header with tag, level and size 0, giving 16,515,072 empty
    // records.
    s["BodyText/Section0"] = hwp5::deflate_raw(std::string(63u << 20, '\0'));
    return hwp5::write_compound(s);
}

std::string table_bomb_json() {
    constexpr int kTables = 20, kSide = 1000;
    mem::Document doc;
    doc.body.paras[0].items.push_back(mem::Item{mem::kControlBase, 0});
    mem::Table t;
    t.rows = t.cols = 1;
    t.anchor = {0};
    t.cells.resize(1);
    t.col_widths = {1000};
    const int index = doc.new_control(0, t);
    // doc holds its own copy of t, so the cell's list is set there, once the control's index is
    // known.
    std::get<mem::Table>(doc.controls[static_cast<std::size_t>(index)].data).cells[0].list = doc.new_list(index, 0, 0);
    nlohmann::json j = nlohmann::json::parse(mem::write_document(doc));
    nlohmann::json& content = j["body"][0]["content"];
    nlohmann::json& table = content[0]["table"];
    table["rows"] = table["cols"] = kSide;
    table["col_widths"] = std::vector<long>(kSide, 1000);
    table["cells"][0]["row_span"] = table["cells"][0]["col_span"] = kSide;
    // Copied after the edits, so each repeat also claims 1,000 x 1,000 slots in one cell.
    const nlohmann::json one = content[0];
    for (int i = 1; i < kTables; ++i) content.push_back(one);
    return j.dump();
}

}  // namespace tovi::test
