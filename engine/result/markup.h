#pragma once
// The tokens of result markup that the result conversion writes and the
// typesetter reads. Every "\x" below is two characters, a backslash and a
// letter; the line feed and the TAB are single characters and never written
// as backslash pairs.

#include "engine/core/text.h"

namespace tovi::markup {

inline constexpr TextView kParagraph = U"\\n";  // new paragraph
inline constexpr TextView kLineBreak = U"\\p";  // line break (or paragraph, by the job's se)
inline constexpr TextView kColumnBreak = U"\\q";
inline constexpr TextView kShift = U"\\t";  // "RightShiftBlock"
inline constexpr TextView kEndnote = U"\\미주";
inline constexpr TextView kChoiceLine = U"\\::보기";
inline constexpr TextView kFontOpen = U"\\:f<";  // "\:f<" N ">>" body "f>>"
inline constexpr TextView kFontOpenEnd = U">>";
inline constexpr TextView kFontClose = U"f>>";
inline constexpr TextView kPictureHttp = U"![](http:";
inline constexpr TextView kPictureHttps = U"![](https:";
inline constexpr TextView kImageHost = U"RaroDirur";  // stands for the image host's address
inline constexpr TextView kTabular = U"begin{tabular}";
inline constexpr TextView kTabularFull = U"\\begin{tabular}";
// Joins two OCR lines of one visual row; never leaves the writers.
inline constexpr TextView kRowJoin = U"::::";
inline constexpr char32_t kTab = U'\t';

// "(1)" .. "(5)" and the circled digits that replace them.
inline constexpr TextView kChoiceNumbers[5] = {U"(1)", U"(2)", U"(3)", U"(4)", U"(5)"};
inline constexpr TextView kCircled[5] = {U"①", U"②", U"③", U"④", U"⑤"};
// A choice number inside an equation during the choice step (image mode
// keeps it).
inline constexpr TextView kSpacedChoice[5] = {U"( 1 )", U"( 2 )", U"( 3 )", U"( 4 )", U"( 5 )"};

}  // namespace tovi::markup
