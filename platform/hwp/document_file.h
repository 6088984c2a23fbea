#pragma once
// Our document file: one JSON text (UTF-8), written by SaveAs/Save and read
// by Open. The same document always gives the same bytes.
//
//   {
//     "format": "tovi-hwp-document", "version": 2,
//     "page": {"PaperWidth": 59528, "PaperHeight": 84188, "Landscape": 0,
//              "LeftMargin": .., "RightMargin": .., "TopMargin": ..,
//              "BottomMargin": .., "HeaderLen": .., "FooterLen": ..,
//              "GutterLen": .., "Columns": 2, "ColumnGap": 2268},
//     "styles": [{"name": "바탕글", "align": "justify", "outline_level": 0}, ..],
//     "style_shortcuts": [2],          // shortcut 1, 2, .. -> style index (-1 none)
//     "outline": {"format": "^1)", "shape": shape},  // when not "^1." without shape
//     "body": [paragraph, ..]
//   }
//
// Sizes are HWP units (7200 per inch, 100 per point); PaperWidth and
// PaperHeight are the paper's portrait sizes and Landscape turns the page.
//
//   paragraph: {"style": 0, "align": "justify"|"left"|"center"|"right",
//               "outline": 1, "indent": 1, "break": "page"|"column",
//               "mark": shape, "content": [entry, ..]}
//              (outline, indent and break only when set)
//   shape:     {"height": 1000, "bold": true}       (bold only when set; since
//              version 2 also, when not plain: "italic", "emboss", "engrave",
//              "superscript", "subscript" (true), "text_color", "shade_color",
//              "shadow_color", "shadow_type", "shadow_x", "shadow_y", and
//              seven-entry arrays "faces", "font_types", "sizes", "ratios",
//              "spacings", "offsets"). Version 1 files read as before.
//   entry:     a run of characters with one shape, or one control; each
//              carries the shape keys of its position(s):
//     {"text": "..", "height": .., "bold": ..}      "\n" in text is a line break
//     {"equation": {"script": .., "font": .., "version": .., "base_unit": ..,
//                   "treat_as_char": 1}, "height": ..}
//     {"picture": {"file": "a.png", "embedded": true, "width_mm": 105.0,
//                  "height_mm": 40.5, "data": "<base64 of the file>"}, ..}
//     {"table": {"rows": 2, "cols": 2, "width_type": 0, "height_type": 0,
//                "treat_as_char": 1, "col_widths": [..],
//                "cells": [{"row": 0, "col": 0, "row_span": 1, "col_span": 1,
//                           "borders": {"left": 1, "right": 1, "top": 1, "bottom": 1},
//                           "paras": [paragraph, ..]}, ..]}, ..}
//                (one entry per cell, by its top-left slot, row by row)
//     {"endnote": {"paras": [paragraph, ..]}, ..}
//     {"note_number": true, ..}                     the number mark of a note

#include <string>
#include <string_view>

#include "platform/hwp/document.h"

namespace tovi::hwp::mem {

inline constexpr std::string_view kFormatName = "tovi-hwp-document";
inline constexpr int kFormatVersion = 2;

std::string write_document(const Document& doc);
// Throws HwpError saying what is wrong with the text.
Document read_document(std::string_view text);

}  // namespace tovi::hwp::mem
