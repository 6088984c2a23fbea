#pragma once
// Parts of a document that editing through the automation object never
// makes but that a file may hold: an opened file keeps them, so that saving
// it again loses nothing. Each default is what our own files have.

#include <cstdint>
#include <map>
#include <string>

namespace tovi::hwp::mem {

// The line drawn between columns (line type 0: none).
struct ColumnLine {
    int type = 0;
    int width = 0;  // the format's width code
    long color = 0;
    bool operator==(const ColumnLine&) const = default;
};

// How notes of one kind are numbered and set apart from the text.
struct NoteShape {
    std::uint32_t props = 0;  // number shape, placement, numbering
    char16_t user_char = 0, prefix = 0, suffix = u')';
    int start = 1;
    std::uint32_t divider_length = 0xFFFFFFFFu;
    int above = 850, below = 567, between = 283;
    int line_type = 1, line_width = 1;
    long line_color = 0;
    bool operator==(const NoteShape&) const = default;
};

inline NoteShape default_footnote_shape() { return NoteShape{}; }
inline NoteShape default_endnote_shape() {
    NoteShape s;
    s.divider_length = 0x00E02FF8u;
    s.between = 0;
    return s;
}

// A stream of the file the model does not read, written back as it came:
// `bytes` as stored, or, when `content`, as the stream's content, which is
// deflated again when the file is compressed.
struct KeptStream {
    std::string bytes;
    bool content = false;
    bool operator==(const KeptStream&) const = default;
};
// By stream path ("PrvImage", "DocOptions/_LinkDoc", "Scripts/DefaultJScript").
using KeptStreams = std::map<std::string, KeptStream>;

struct KeptParts {
    ColumnLine column_line;
    NoteShape footnote_shape = default_footnote_shape();
    NoteShape endnote_shape = default_endnote_shape();
    KeptStreams streams;
    bool operator==(const KeptParts&) const = default;
};

}  // namespace tovi::hwp::mem
