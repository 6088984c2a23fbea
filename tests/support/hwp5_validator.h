#pragma once
// A strict check of an HWP 5.0 file against what the word processor
// insists on, for every file a test writes: the streams it always writes,
// DocInfo's order and ID_MAPPINGS counts, record sizes, each paragraph's
// character count against its text, the last-paragraph bit of every list,
// real control ids in the order the text names them, a section and a column
// definition in every section, no line layout, tables whose cells cover the
// grid, pictures whose BinData exists.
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
