#pragma once
// 본 제품은 한글과컴퓨터의 한글 문서 파일(.hwp) 공개 문서를 참고하여 개발하였습니다.
//
// The body of a document we write: BodyText/Section0's records (paragraphs,
// their text and character shape runs, the section and column definitions,
// equations, tables, pictures and endnotes) and the embedded pictures'
// bytes. Ids of shapes, border fills, styles and pictures come from the
// DocInfo writer. No line layout is written: the word processor lays the
// text out when it opens the file.

#include <string>
#include <utility>
#include <vector>

#include "platform/hwp/document.h"
#include "platform/hwp/hwp5/doc_info_writer.h"
#include "platform/hwp/hwp5/records.h"

namespace tovi::hwp::hwp5 {

class BodyWriter {
public:
    BodyWriter(const mem::Document& doc, DocInfoWriter& info) : doc_(doc), info_(info) {}

    // The section's records; throws HwpError for what the format cannot hold.
    std::string section();
    // BinData stream names ("BIN0001.png") and their bytes, after section().
    const std::vector<std::pair<std::string, std::string>>& bin_streams() const { return bin_streams_; }
    // Each table's size kinds (width, height), in the order written.
    const std::vector<std::pair<int, int>>& table_types() const { return tables_; }

private:
    void write_list(RecordWriter& out, const mem::List& list, int level, bool section, int note_number);
    void write_paragraph(RecordWriter& out, const mem::Paragraph& p, int level, bool first, bool last, int note_number);
    void section_controls(RecordWriter& out, int level);
    void common(ByteWriter& w, std::uint32_t id, std::uint32_t props, long width, long height,
                std::array<int, 4> margins, std::string_view description);
    void write_control(RecordWriter& out, const mem::Control& c, int level, int note_number);
    void write_table(RecordWriter& out, const mem::Table& t, int level, int note_number);
    void write_picture(RecordWriter& out, const mem::Picture& pic, int level);

    const mem::Document& doc_;
    DocInfoWriter& info_;
    std::vector<std::pair<std::string, std::string>> bin_streams_;
    std::vector<std::pair<int, int>> tables_;
    int endnotes_ = 0;
    bool in_note_ = false;
    std::uint32_t objects_ = 0;
};

}  // namespace tovi::hwp::hwp5
