#pragma once
// 본 제품은 한글과컴퓨터의 한글 문서 파일(.hwp) 공개 문서를 참고하여 개발하였습니다.
//
// A strict check of an HWP 5.0 file, for every file a test writes. Most of
// it is what the word processor insists on: the streams it always writes
// (the scripts raw or deflated), DocInfo's order and ID_MAPPINGS counts,
// record sizes, each paragraph's character count against its text, the
// last-paragraph bit of every list, real control ids in the order the text
// names them, a section and a column definition in every section, tables
// whose cells cover the grid, pictures whose BinData exists.
//
// One check is our own policy, not the word processor's: no line layout
// (PARA_LINE_SEG). Its files carry one per paragraph; ours carry none, so
// that it lays the text out itself instead of trusting our guess.
//
// It shares only the byte and container helpers with the reader, so that a
// fault in the reader's logic does not hide the same fault in the writer.

#include <string>
#include <string_view>
#include <vector>

namespace tovi::test {

// Every problem found, each as one line; empty when the file is sound.
std::vector<std::string> validate_hwp5(std::string_view bytes);

// The problems joined for a test message.
std::string validation_report(std::string_view bytes);

}  // namespace tovi::test
