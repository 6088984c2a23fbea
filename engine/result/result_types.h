#pragma once
// What the result conversion hands to the job pipeline, and its one error
// type.

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/json.h"
#include "engine/core/text.h"
#include "platform/error/error.h"

namespace tovi {

// One block of OCR lines of one page column, normally one problem.
struct text_group {
    Text text;           // result markup
    int tab = 1;         // predicted column (1-4) of the first line
    long long tx = 0;    // left edge of the first line, whole percent of the page width
    double ty = 0;       // top of the first line, page units
    double th = 0;       // height from the first line's top to the last joined line's bottom
    double wi = 0;       // width of the first line
    double pagew = 0;    // the page's page_width
    long long page = 0;  // 1-based position of the page in `pages`
};

namespace result {

// (key, the one group stored under it). Keys are page * 100000 + 1000 *
// column + n; the list is ordered by page, page position, column and order
// of opening, so a key may repeat (pages with one page number, or a page
// that opens 1000 groups or more) without any group replacing another.
using GroupEntry = std::pair<long long, std::vector<text_group>>;
using GroupList = std::vector<GroupEntry>;
// (ordered groups, 예측단). 예측단 is the sum of the `column` values read;
// 0 means no line lies outside the OCR service's first column.
using Conversion = std::pair<GroupList, long long>;

// A conversion that cannot go on: the download failed, the result is not
// what the conversion needs, or a value cannot be used. The whole
// conversion fails; the text says what failed and where, in Korean.
// Outside input by default; a download that failed is a peer failure.
class ConversionError : public Error {
public:
    explicit ConversionError(const std::string& text, ErrorKind kind = ErrorKind::outside_input) : Error(kind, text) {}
};

}  // namespace result
}  // namespace tovi
