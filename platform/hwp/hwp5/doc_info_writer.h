#pragma once
// 본 제품은 한글과컴퓨터의 한글 문서 파일(.hwp) 공개 문서를 참고하여 개발하였습니다.
//
// The DocInfo stream of a document we write. It holds the word processor's
// defaults of a new document (fonts, border fills, 5 character shapes, tab
// definitions, the outline numbering, 12 paragraph shapes, 14 styles) and,
// after them, what the document needs: one character shape per entry of the
// shape pool, a paragraph shape per paragraph look, a border fill per cell
// border set, picture entries, and the document's styles that are not among
// the defaults. The body writer asks for ids while it writes; `stream` is
// called once, after the body, and lists everything handed out.

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "platform/hwp/document.h"
#include "platform/hwp/hwp5/records.h"

namespace tovi::hwp::hwp5 {

// How a paragraph looks, as a PARA_SHAPE.
struct ParaKey {
    mem::Align align = mem::Align::justify;
    int outline = 0;  // 0 none, else level from 1
    int indent = 0;
    auto tie() const { return std::tuple(static_cast<int>(align), outline, indent); }
    bool operator<(const ParaKey& o) const { return tie() < o.tie(); }
};

// The outline numbering record of ours after the first level's format: the
// other levels and the start numbers (zeros may follow in the record).
const std::string& numbering_after_first_level();
// The first level's properties.
inline constexpr std::uint32_t kFirstOutlineLevel = 0x0c;

// The change-tracking settings record of a new document, which ours carry.
const std::string& standard_track_change();

class DocInfoWriter {
public:
    // Throws HwpError when the document has more styles than the format holds.
    explicit DocInfoWriter(const mem::Document& doc);

    int para_shape(const ParaKey& k);
    int border_fill(const mem::Borders& b);
    // HWP style id of model style `style`; throws HwpError for a style the document lacks.
    int style_id(int style) const;
    // The document has a style named as the word processor's note style.
    bool note_style_taken() const;
    // A picture entry; returns its 1-based id.
    int bin_entry(bool embedded, const std::string& ext, const std::string& name);

    // HWP style id of each model style, in the model's order.
    const std::vector<int>& style_ids() const { return style_ids_; }

    std::string stream();

private:
    struct BinRecord {
        bool embedded;
        int id;
        std::string ext, name;
    };

    void map_styles();
    int style_para_shape(const mem::Style& st, int preferred);
    void note_faces(const mem::CharShape& c);
    unsigned face_id(int g, const std::string& f) const;
    void shape_record(RecordWriter& d, const mem::CharShape& c);

    const mem::Document& doc_;
    std::vector<int> style_ids_;
    std::array<bool, kDefaultStyles> default_taken_{};
    int style_records_ = 0;
    std::map<ParaKey, int> para_keys_;
    std::vector<ParaKey> own_paras_;
    std::array<std::vector<std::string>, mem::kLangGroups> faces_;
    std::map<std::array<int, 4>, int> fills_;
    std::vector<std::array<int, 4>> own_fills_;
    std::vector<BinRecord> bin_records_;
};

}  // namespace tovi::hwp::hwp5
