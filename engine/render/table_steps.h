#pragma once
// The table builder's pieces that the table-cell mode shares: the header of
// a tabular block read into rows, columns, width and column format,
// and the solid border step.

#include <string_view>

#include "engine/core/text.h"

namespace tovi::hwp {
class HwpObject;
}

namespace tovi::render {

struct TableLayout {
    int rows = 1;
    int cols = 0;
    int width = 0;  // tenths of a millimetre; 0 without a width marker
    Text format;    // the column format with its braces, or empty
    Text body;      // what the cells are typed from (starts "!!" without a column format)
};

// Reads a block "\begin{tabular}" [<<W>>] {format} body "\end{tabular}".
// Throws Error (outside_input) for a width marker that is not a whole number.
TableLayout read_table(TextView text);

// One border (`item`: "BorderTypeTop" or "BorderTypeBottom") of the cursor's
// cell, or of the cell block's cells, set to a solid line.
void solid_border(hwp::HwpObject& hwp, std::string_view item);

}  // namespace tovi::render
