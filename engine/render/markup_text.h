#pragma once
// Text pieces of the typesetter that need no document: the remaining text
// it consumes from the front, clamped cuts, whole numbers, the escaped
// dollar signs and the picture marker.

#include <algorithm>
#include <memory>
#include <string>

#include "engine/core/text.h"

namespace tovi::typeset {

// text[from : to] with both bounds clamped to the text (a negative bound is
// the start, not a count from the end); empty when to <= from.
Text cut(TextView text, Pos from, Pos to);
Text cut(TextView text, Pos from);

// The remaining text of a typesetter call. Dropping from the front moves an
// offset; copies share the text until one of them is replaced, so the pass
// can keep the text it started with at no cost.
class Remaining {
public:
    Remaining() : buf_(std::make_shared<const Text>()) {}
    TextView view() const { return TextView(*buf_).substr(off_); }
    bool empty() const { return off_ >= buf_->size(); }
    void drop(size_t n) { off_ = std::min(buf_->size(), off_ + n); }
    void set(Text t) {
        buf_ = std::make_shared<const Text>(std::move(t));
        off_ = 0;
    }
    // True when neither was replaced nor dropped from since they were one.
    bool same(const Remaining& o) const { return buf_ == o.buf_ && off_ == o.off_; }
    bool operator==(const Remaining& o) const { return (buf_ == o.buf_ && off_ == o.off_) || view() == o.view(); }

private:
    std::shared_ptr<const Text> buf_;
    size_t off_ = 0;
};

// A decimal whole number with optional sign and surrounding blanks; throws
// Error (outside_input) naming `what` and the text otherwise.
int whole_number(TextView text, const char* what);

// Every "\$" of the text: inside an open inline equation (an odd number of
// "$" before it) the placeholder "`딸`", elsewhere a blank and "$".
Text escape_dollars(TextView text);

// A picture link at the front of the text, "![](http:" W "~" address ")".
struct PictureMarker {
    Text link;         // "![](" through the ")" balancing the first "(", width taken out
    Text width_field;  // W and its "~"; empty for a link without one
    Text rest;         // the text after the link, starting with a break
};
PictureMarker picture_marker(TextView text);

}  // namespace tovi::typeset
