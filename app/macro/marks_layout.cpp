// Problem by problem: endnote references, endnote marks, outline numbers,
// gaps between problems and the column layout.

#include <QJsonDocument>
#include <QJsonParseError>
#include <cmath>

#include "app/macro/MacroProcessThread.h"
#include "app/macro/layer_calls.h"
#include "app/macro/steps.h"
#include "app/macro/user_values.h"

namespace tovi::macro {

namespace {

// Starts at 1 for the endnote entered first, so the result is at least 1 even when there was none
// to enter. It is left to find_problem to report the missing one.
int problem_count(hwp::HwpObject& hwp) {
    int n = 1;
    hwp.MovePos(hwp::moveTopOfFile, 0, 0);
    goto_note(hwp, 32);
    LoopGuard guard("문제 세기");
    hwp::Pos last = hwp.GetPos();
    while (hwp.Run("NoteToNext")) {
        guard.round();
        const hwp::Pos at = hwp.GetPos();
        // A step that claims success without moving would otherwise be counted forever.
        if (at == last) guard.stalled();
        last = at;
        ++n;
    }
    return n;
}

// The outline record in force: the stored one laid over the defaults.
QJsonObject outline_record() {
    QJsonObject record = outline_defaults();
    const std::optional<QString> stored = load_folder_from_registry(QStringLiteral("개요설정"));
    // Nothing stored, or only blanks, means the defaults. Text that is not a JSON object is an
    // error and does not fall back to them.
    if (!stored || stored->trimmed().isEmpty()) return record;
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(stored->toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) {
        throw Error(ErrorKind::outside_input, "개요설정 값이 JSON 객체가 아닙니다");
    }
    const QJsonObject object = doc.object();
    // Laid over key by key: a stored record with just "font_size" changes that one value. A stored
    // value of the wrong type also replaces its default and is caught later, when it is read.
    for (auto it = object.begin(); it != object.end(); ++it) record.insert(it.key(), it.value());
    return record;
}

// The reference of the next problem. A failed search would leave the cursor
// where it is and restyle whatever text stands there.
void find_problem(hwp::HwpObject& hwp, int i) {
    if (!goto_note(hwp, 31)) {
        throw Error(ErrorKind::outside_input,
                    "미주찾기: " + std::to_string(i + 1) + "번째 문제의 미주를 찾을 수 없습니다");
    }
}

constexpr const char* kGroups[] = {"Hangul", "Latin", "Hanja", "Japanese", "Other", "Symbol", "User"};

}  // namespace

// Gives back the cursor's position whether or not the search found something; a failed search is
// not reported here. find_problem is the variant that throws.
hwp::Pos MacroProcessThread::미주찾기(hwp::HwpObject& hwp) {
    goto_note(hwp, 31);
    return hwp.GetPos();
}

void MacroProcessThread::미주수정(hwp::HwpObject& hwp, const std::vector<int>& colour, double size) {
    // Takes the one character right of the cursor, so the caller must have placed the cursor
    // directly in front of the mark.
    hwp.Run("MoveSelRight");
    hwp::ParameterSet& shape = hwp.HParameterSet("HCharShape");
    hwp.HAction().GetDefault("CharShape", shape);
    // colour needs three entries; at() throws when there are fewer.
    shape.SetItem("TextColor", rgb(hwp, colour.at(0), colour.at(1), colour.at(2)));
    if (size > 0) shape.SetItem("Height", hwp.PointToHwpUnit(size));
    hwp.HAction().Execute("CharShape", shape);
    hwp.Run("Cancel");

    // Blanks after the mark go one at a time. With two spaces and then "1", rounds 1 and 2 each
    // delete a space and round 3 reads "1" and stops. Only a plain space counts, and what the copy
    // buffer held before is lost.
    if (settings.value("checkBox_38").toBool()) {
        LoopGuard guard("미주 뒤 빈칸 지우기");
        for (;;) {
            guard.round();
            const hwp::Pos at = hwp.GetPos();
            hwp.Run("MoveSelRight");
            // At the end of the text nothing is selected and "Copy" would
            // leave the last blank in the buffer: every blank is gone.
            if (hwp.GetPos() == at) {
                hwp.Run("Cancel");
                break;
            }
            hwp.Run("Copy");
            const bool blank = clipboard_text(hwp) == " ";
            if (blank) hwp.Run("Delete");
            hwp.Run("Cancel");
            if (!blank) break;
        }
    }
    // Callers get the cursor at the start of the line, however far the blanks took it.
    hwp.MovePos(hwp::moveStartOfLine, 0, 0);
}

namespace {

[[noreturn]] void bad_outline_value(const char* key) {
    throw Error(ErrorKind::outside_input, std::string("개요설정 값 ") + key + "이(가) 올바르지 않습니다");
}

double outline_number(const QJsonObject& r, const char* key) {
    const QJsonValue v = r.value(key);
    // A missing key fails here just like a wrong type, and so does a number stored as text;
    // nothing is converted.
    if (!v.isDouble()) bad_outline_value(key);
    return v.toDouble();
}

bool outline_flag(const QJsonObject& r, const char* key) {
    const QJsonValue v = r.value(key);
    if (!v.isBool()) bad_outline_value(key);
    return v.toBool();
}

QString outline_text(const QJsonObject& r, const char* key) {
    const QJsonValue v = r.value(key);
    if (!v.isString()) bad_outline_value(key);
    return v.toString();
}

long colour_of(hwp::HwpObject& hwp, const QString& hex) {
    const std::vector<int> c = hex_to_rgb(hex);
    return rgb(hwp, c[0], c[1], c[2]);
}

}  // namespace

void MacroProcessThread::개요설정(hwp::HwpObject& hwp) {
    const QJsonObject record = outline_record();
    const QString face = outline_text(record, "font");
    const long font_type = get_font_type(hwp, face);

    hwp::ParameterSet& sec = hwp.HParameterSet("HSecDef");
    hwp.HAction().GetDefault("OutlineNumber", sec);
    // The character shape lies inside the outline shape, which lies inside the section set. They
    // are taken out from the outside in and put back below from the inside out, before the action
    // runs.
    hwp::ParameterSet outline = sec.Item("OutlineShape").as_set();
    outline.SetItem("HasCharShapeLevel0", 1);
    hwp::ParameterSet shape = outline.Item("CharShapeLevel0").as_set();
    for (const char* group : kGroups) {
        const std::string g(group);
        shape.SetItem("FaceName" + g, to_std(face));
        // Fractions are cut off, not rounded: 95.7 is used as 95.
        shape.SetItem("Size" + g, static_cast<int>(outline_number(record, "rel_size")));
        shape.SetItem("Ratio" + g, static_cast<int>(outline_number(record, "char_width")));
        shape.SetItem("Spacing" + g, static_cast<int>(outline_number(record, "char_spacing")));
        shape.SetItem("Offset" + g, static_cast<int>(outline_number(record, "char_position")));
        // The Japanese group keeps the font type the document gave it.
        if (g != "Japanese") shape.SetItem("FontType" + g, font_type);
    }
    for (const char* item : {"Bold", "Italic", "Emboss", "Engrave", "SuperScript", "SubScript"}) {
        // The record's keys are the item names in lower case, so "SuperScript" is read from
        // "superscript".
        const QString key = QString::fromLatin1(item).toLower();
        shape.SetItem(item, outline_flag(record, key.toLatin1().constData()));
    }
    shape.SetItem("Height", hwp.PointToHwpUnit(outline_number(record, "font_size")));
    shape.SetItem("TextColor", colour_of(hwp, outline_text(record, "font_color")));
    shape.SetItem("ShadeColor", colour_of(hwp, outline_text(record, "shade_color")));
    if (outline_flag(record, "shadow")) {
        shape.SetItem("ShadowType", shadow_type(hwp, "Drop"));
        shape.SetItem("ShadowOffsetX", 10);
        shape.SetItem("ShadowOffsetY", 10);
        shape.SetItem("ShadowColor", rgb(hwp, 178, 178, 178));
    } else {
        shape.SetItem("ShadowType", shadow_type(hwp, "None"));
    }
    outline.SetItem("CharShapeLevel0", shape);
    outline.SetItem("StrFormatLevel0", to_std(outline_text(record, "outline_format")));
    outline.SetItem("NewList", 0);
    sec.SetItem("OutlineShape", outline);
    sec.SetItem("ApplyClass", 24);
    sec.SetItem("ApplyTo", 3);
    hwp.HAction().Execute("OutlineNumber", sec);
}

namespace {

// Start and end fall together only when the line holds nothing; one with a blank in it is not
// empty. The cursor is left at the end of the line.
bool line_is_empty(hwp::HwpObject& hwp) {
    hwp.MovePos(hwp::moveStartOfLine, 0, 0);
    const hwp::Pos start = hwp.GetPos();
    hwp.MovePos(hwp::moveEndOfLine, 0, 0);
    return hwp.GetPos() == start;
}

// "MoveLeft" that must move: at the top of the body it cannot.
void move_left(hwp::HwpObject& hwp, LoopGuard& guard) {
    const hwp::Pos before = hwp.GetPos();
    hwp.Run("MoveLeft");
    if (hwp.GetPos() == before) guard.stalled();
}

}  // namespace

// Makes the space between the problem at position and the next one exactly as wide as asked: blank
// lines there are removed, then new ones put in. It needs a next problem, so 정리 does not call it
// for the last.
void MacroProcessThread::한문제찾기(hwp::HwpObject& hwp, hwp::Pos position, int gap, bool automatic) {
    QuietMessages quiet(hwp);
    hwp.MovePos(position);
    미주찾기(hwp);
    // With position in front of this problem's own mark, the first search finds that mark. Going
    // to the end of the line passes it, so the second search finds the next problem.
    hwp.MovePos(hwp::moveEndOfLine, 0, 0);
    미주찾기(hwp);
    hwp.MovePos(hwp::moveStartOfLine, 0, 0);

    LoopGuard walk("빈 줄 건너가기");
    move_left(hwp, walk);
    // Walks up from the next problem over empty lines to the last line with something on it, whose
    // end is the fixed point for the deleting below.
    while (line_is_empty(hwp)) {
        walk.round();
        move_left(hwp, walk);
    }
    hwp.MovePos(hwp::moveEndOfLine, 0, 0);
    const hwp::Pos end = hwp.GetPos();

    hwp.MovePos(end);
    hwp.Run("BreakPara");
    LoopGuard removal("빈 줄 지우기");
    std::optional<hwp::Pos> previous;
    // With two blank lines the break above makes three. Rounds 1 to 3 delete one each, and in
    // round 4 one step right from end lands on the next problem, which ends the loop.
    for (;;) {
        removal.round();
        미주찾기(hwp);
        hwp.MovePos(hwp::moveStartOfLine, 0, 0);
        // Taken again each round, because every deleted paragraph shifts the problem below it.
        const hwp::Pos next = hwp.GetPos();
        // Each round deletes one empty paragraph, so the next problem's line
        // moves up; when it stays, the delete did nothing.
        if (previous && *previous == next) removal.stalled();
        previous = next;
        hwp.MovePos(end);
        hwp.Run("MoveRight");
        if (hwp.GetPos() == next) break;
        hwp.Run("Delete");
    }

    hwp.MovePos(end);
    // A gap of 3 gives three blank lines and 0 gives none. In automatic mode a single line is
    // enough, since 정리 pads further down to the slot itself.
    const int breaks = automatic ? 1 : gap;
    for (int i = 0; i < breaks; ++i) hwp.Run("BreakPara");
    // Still valid, because the changes were made below it.
    hwp.MovePos(position);
}

// Restyles the marks and leaves the layout alone. It takes the same arguments as 정리 and ignores
// those for gap, columns and text size.
void MacroProcessThread::정리no(hwp::HwpObject& hwp, int, int, bool, bool outline, bool endnote,
                                const std::vector<int>& colour, double endnote_size, double) {
    QuietMessages quiet(hwp);
    const int n = problem_count(hwp);
    hwp.MovePos(hwp::moveTopOfFile, 0, 0);
    for (int i = 0; i < n; ++i) {
        find_problem(hwp, i);
        if (outline) 개요설정(hwp);
        if (endnote) 미주수정(hwp, colour, endnote_size);
        // Moves past this mark, so the next search does not find it again.
        hwp.MovePos(hwp::moveEndOfLine, 0, 0);
    }
    hwp.MovePos(hwp::moveTopOfFile, 0, 0);
}

int lines_per_column(long usable_height, double s) {
    // s must be above 0, which 정리 checks before calling. A height of 62000 with size 10 gives
    // 62000 / 1550 = 40 lines.
    return static_cast<int>(std::nearbyint(usable_height / (s * 155.0)));
}

void MacroProcessThread::정리(hwp::HwpObject& hwp, int gap, int per_column, bool automatic, bool outline, bool endnote,
                              const std::vector<int>& colour, double endnote_size, double s) {
    QuietMessages quiet(hwp);
    hwp::Action page_setup = hwp.CreateAction("PageSetup");
    hwp::ParameterSet set = page_setup.CreateSet();
    set.CreateItemSet("PageDef", "PageDef");
    page_setup.GetDefault(set);
    const hwp::ParameterSet page = set.Item("PageDef").as_set();
    // The height left for text: 84188 less margins of 5668 and 4252 and header and footer of 4252
    // each is 65764, or 42 lines at size 10.
    const long p =
        static_cast<long>(page.get_int("PaperHeight") - page.get_int("TopMargin") - page.get_int("BottomMargin") -
                          page.get_int("HeaderLen") - page.get_int("FooterLen"));
    if (s <= 0) throw Error(ErrorKind::outside_input, "본문 글자 크기가 0입니다");
    // Held as a double so that the slots below keep their fractions: 40 lines in 3 slots start the
    // second at 13.33, not 13.
    const double lines = lines_per_column(p, s);
    const int m = per_column;

    const int n = problem_count(hwp);
    hwp.MovePos(hwp::moveTopOfFile, 0, 0);
    int k = 0;
    // The straddle check: is the end of this problem, gap lines above the
    // next one, still in the column of `column`? If not, the problem moves to
    // the next column.
    auto keep_in_column = [&](int column, hwp::Pos start, bool walk_with_line_start) {
        미주찾기(hwp);
        hwp.MovePos(hwp::moveEndOfLine, 0, 0);
        미주찾기(hwp);
        hwp.MovePos(hwp::moveStartOfLine, 0, 0);
        for (int g = 0; g < gap; ++g) {
            if (walk_with_line_start) hwp.MovePos(hwp::moveStartOfLine, 0, 0);
            hwp.Run("MoveLeft");
        }
        // Read at the far end of the problem, before the cursor goes back to start, where a column
        // break would be put in.
        const int column2 = hwp.KeyIndicator().column;
        hwp.MovePos(start);
        if (column2 != column) hwp.Run("BreakColumn");
        미주찾기(hwp);
        // Leaves the cursor behind this problem's mark, ready for the search for the next.
        hwp.MovePos(hwp::moveEndOfLine, 0, 0);
    };

    for (int i = 0; i < n; ++i) {
        find_problem(hwp, i);
        // Outline and mark come before the line is read, because a new text size can move the
        // problem to another line.
        if (outline) 개요설정(hwp);
        if (endnote) 미주수정(hwp, colour, endnote_size);
        if (i < n - 1) 한문제찾기(hwp, hwp.GetPos(), gap, automatic);
        hwp::KeyIndicatorInfo at = hwp.KeyIndicator();
        const int line = at.line;
        int column = at.column;
        if (automatic) {
            if (line > lines * (m - 1) / m && i > 0) {
                hwp.Run("BreakColumn");
                k = 1;
            } else {
                // Runs from 1 to m and round again: with m = 2, k goes 0, 1, 2, 1.
                k = k % m + 1;
            }
            const double slot_line = lines * (k - 1) / m;
            if (3 < line && line < slot_line) {
                const int d = static_cast<int>(slot_line - line);
                if (d > 0) {
                    hwp.MovePos(hwp::moveStartOfLine, 0, 0);
                    // Steps to the end of the paragraph above, so that the breaks push the problem
                    // down without splitting it.
                    hwp.Run("MoveLeft");
                }
                for (int j = 0; j < d; ++j) {
                    // Padding stops at the column's end, so the blank lines do not run on into the
                    // next one.
                    if (hwp.KeyIndicator().column != column) break;
                    hwp.Run("BreakPara");
                }
                // Read again because the padding may have carried the cursor into another column.
                column = hwp.KeyIndicator().column;
                const hwp::Pos start = hwp.GetPos();
                if (i < n - 1) keep_in_column(column, start, false);
            }
        } else {
            // Without automatic slots there is no padding; the problem moves only when its end
            // falls in another column.
            column = hwp.KeyIndicator().column;
            const hwp::Pos start = hwp.GetPos();
            if (i < n - 1) keep_in_column(column, start, true);
        }
        hwp.MovePos(hwp::moveEndOfLine, 0, 0);
    }
    hwp.MovePos(hwp::moveBottomOfFile, 0, 0);
}

}  // namespace tovi::macro
