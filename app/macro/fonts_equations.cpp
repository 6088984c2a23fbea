// The font job, the font type it uses, and the equation job.

#include "app/macro/MacroProcessThread.h"
#include "app/macro/layer_calls.h"
#include "app/macro/steps.h"

namespace tovi::macro {

namespace {

// Both compared with CR LF read as LF.
std::string with_lf(std::string text) {
    // Erases just the CR and searches again from the start, so "a\r\r\nb" becomes "a\r\nb" and
    // then "a\nb". A CR with no LF after it stays.
    for (std::size_t at; (at = text.find("\r\n")) != std::string::npos;) text.erase(at, 1);
    return text;
}

// Expects text that holds LF alone, as with_lf returns it; a CR LF pair would come out with two
// CRs.
std::string with_crlf(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

void remove_all(std::string& text, const std::string& what) {
    // Empty text is found at 0 again and again, so without this test the loop would not end.
    if (what.empty()) return;
    // Searching from the start also takes matches that a removal creates: "ab" taken out of "aabb"
    // leaves "ab", then nothing.
    for (std::size_t at; (at = text.find(what)) != std::string::npos;) text.erase(at, what.size());
}

}  // namespace

// The type comes from the current character shape, not from the face, which is ignored. A missing
// value or a failed call gives the TTF type instead.
long MacroProcessThread::get_font_type(hwp::HwpObject& hwp, const QString&) {
    try {
        hwp::Action shape = hwp.CreateAction("CharShape");
        hwp::ParameterSet set = shape.CreateSet();
        shape.GetDefault(set);
        const hwp::Value v = set.Item("FontTypeHangul");
        if (!v.empty()) return static_cast<long>(v.as_int());
        return font_type(hwp, "TTF");
    } catch (const std::exception&) {
        return font_type(hwp, "TTF");
    }
}

void MacroProcessThread::폰트(hwp::HwpObject& hwp, const QString& face, double size) {
    // Read before "SelectAll", while the current shape is still that of the text at the cursor.
    const long type = get_font_type(hwp, face);
    hwp.Run("SelectAll");
    hwp::ParameterSet& shape = hwp.HParameterSet("HCharShape");
    hwp.HAction().GetDefault("CharShape", shape);
    // Each script group has its own face and type; one left out would keep its old font.
    for (const char* group : {"User", "Symbol", "Other", "Japanese", "Hanja", "Latin", "Hangul"}) {
        shape.SetItem(std::string("FaceName") + group, to_std(face));
        shape.SetItem(std::string("FontType") + group, type);
    }
    shape.SetItem("Height", hwp.PointToHwpUnit(size));
    hwp.HAction().Execute("CharShape", shape);
    hwp.Run("CancelSelection");
    hwp.MovePos(hwp::moveTopOfFile, 0, 0);

    try {
        // Table cells get a pass of their own after the body. An error here is reported and not
        // thrown on, so the body and the tables already done keep the new font.
        const long ttf = font_type(hwp, "TTF");
        LoopGuard guard("표 글꼴");
        for (hwp::Ctrl c = hwp.HeadCtrl(); c; c = c.Next()) {
            guard.round();
            if (c.CtrlID() != "tbl") continue;
            emit macro_ing(QStringLiteral("테이블 내 폰트 변경 중"));
            // The order matters: the cursor goes to the table's anchor, the table there is picked,
            // entered, and then its cells are selected for the new shape.
            hwp.SetPosBySet(c.GetAnchorPos(0));
            hwp.FindCtrl();
            hwp.Run("Modify");
            hwp.Run("TableSelectAll");
            hwp::Action cells = hwp.CreateAction("CharShape");
            hwp::ParameterSet set = cells.CreateSet();
            cells.GetDefault(set);
            set.SetItem("Height", hwp.PointToHwpUnit(size));
            for (const char* group : {"User", "Hangul", "Symbol", "Latin", "Hanja", "Japanese", "Other"}) {
                set.SetItem(std::string("FaceName") + group, to_std(face));
                set.SetItem(std::string("FontType") + group, type == ttf ? 1 : 0);
            }
            cells.Execute(set);
            hwp.Run("Cancel");
        }
    } catch (const std::exception& e) {
        emit macro_err(QStringLiteral("폰트작업"),
                       QStringLiteral("표, 글상자 내 글자 크기 변경 중 오류 발생: ") + to_q(e.what()), QString());
    }
}

void MacroProcessThread::수식편집(hwp::HwpObject& hwp, double size, const QString& removal) {
    try {
        // Both forms are made once. The LF form decides whether a script matches, and both are
        // used to cut it.
        const std::string remove_lf = with_lf(to_std(removal));
        const std::string remove_crlf = with_crlf(remove_lf);
        int count = 0;
        LoopGuard guard("수식 고치기");
        for (hwp::Ctrl c = hwp.HeadCtrl(); c; c = c.Next()) {
            guard.round();
            if (c.CtrlID() != "eqed") continue;
            ++count;
            if (count % 10 == 0) {
                emit macro_ing(QStringLiteral("수식 작업 중... ") + QString::number(count) +
                               QStringLiteral("개 처리됨"));
            }
            hwp::ParameterSet props = c.Properties();
            if (!remove_lf.empty()) {
                std::string script = props.Item("String").empty() ? std::string() : props.get_text("String");
                if (with_lf(script).find(remove_lf) != std::string::npos) {
                    // The script may hold either line end; both forms go.
                    remove_all(script, remove_crlf);
                    // The CR LF form has to go first. If the text to remove is a single LF,
                    // "x\r\ny" becomes "xy"; in the other order the CR would be left behind as
                    // "x\ry".
                    remove_all(script, remove_lf);
                    props.SetItem("String", script);
                }
            }
            // A size of 0 or less leaves the equation's own size alone.
            if (size > 0) props.SetItem("BaseUnit", hwp.PointToHwpUnit(size));
            const hwp::Value version = props.Item("Version");
            // A version already present is kept; only a missing or empty one is filled in.
            if (version.empty() || (version.kind() == hwp::Value::Kind::text && version.as_text().empty())) {
                props.SetItem("Version", "Equation Version 60");
                const hwp::Value script = props.Item("Script");
                if (!script.empty()) props.SetItem("Script", script);
            }
            // The changes are handed back one equation at a time, so an error later in the loop
            // leaves the earlier equations changed.
            c.SetProperties(props);
        }
    } catch (const std::exception& e) {
        emit macro_err(QStringLiteral("수식편집"), QStringLiteral("수식 편집 중 오류 발생1: ") + to_q(e.what()),
                       QString());
    }
}

}  // namespace tovi::macro
