// The quick-answer page and the explanation mode's filling of endnotes.

#include <QDir>
#include <QTemporaryFile>

#include "app/macro/MacroProcessThread.h"
#include "app/macro/layer_calls.h"
#include "app/macro/run_settings.h"
#include "app/macro/steps.h"
#include "engine/services/files.h"

namespace tovi::macro {

namespace {

// Widest paper that still takes the A4 template (210 mm).
constexpr long kA4Width = 59528;
// "Paste" is tried again while the cursor has not moved; something pasted
// moves it at once, so a few tries tell an empty buffer.
constexpr int kPasteTries = 3;

// GetDefault fills the set before Text is put in, so the other items keep the action's own values.
void insert_text(hwp::HwpObject& hwp, const std::string& text) {
    hwp::ParameterSet& set = hwp.HParameterSet("HInsertText");
    hwp.HAction().GetDefault("InsertText", set);
    set.SetItem("Text", text);
    hwp.HAction().Execute("InsertText", set);
}

// Pastes (after `prefix` typed, when given) until the cursor leaves `at`.
void paste_at(hwp::HwpObject& hwp, hwp::Pos at, const std::string& prefix, const char* step) {
    LoopGuard guard(step, kPasteTries);
    do {
        // The rounds are counted anew for each call, so one answer that needed several tries
        // leaves the next its full number.
        guard.round();
        if (!prefix.empty()) insert_text(hwp, prefix);
        hwp.Run("Paste");
    } while (hwp.GetPos() == at);
}

// Endnotes counted by entering the first and stepping to the next.
int count_by_next(hwp::HwpObject& hwp) {
    // Entering the first endnote counts one and each successful step one more: three endnotes give
    // one entry and two steps, so 3. When the first cannot be entered the count stays 0.
    int count = 0;
    if (goto_note(hwp, 32)) {
        LoopGuard guard("미주 세기");
        do {
            guard.round();
            ++count;
        } while (hwp.Run("NoteToNext"));
    }
    // The count leaves the cursor at the top, so a caller must enter the first endnote again
    // before working on it.
    hwp.MovePos(hwp::moveTopOfFile, 0, 0);
    return count;
}

}  // namespace

// Gathers the answers in a second, hidden document made from a template, then cuts the whole of it
// and pastes it on a new page at the end of hwp. Numbers are counted here, not read from the
// document.
void MacroProcessThread::빠른정답(hwp::HwpObject& hwp, double line_gap, bool table, int columns, const QString& removal,
                                  int problem_count) {
    hwp::Action page_setup = hwp.CreateAction("PageSetup");
    hwp::ParameterSet page_set = page_setup.CreateSet();
    page_set.CreateItemSet("PageDef", "PageDef");
    page_setup.GetDefault(page_set);
    const long width = static_cast<long>(page_set.Item("PageDef").as_set().get_int("PaperWidth"));
    const QString template_path =
        to_q(resource_path(width <= kA4Width ? "양식/a4_1단_세로.hwp" : "양식/b4_1단_세로.hwp"));

    // Nothing has been written to hwp yet, so a template that cannot be opened ends the job with
    // the document unchanged.
    std::unique_ptr<hwp::HwpObject> answer = hwpopen(template_path);
    if (!answer) {
        emit macro_err(QStringLiteral("빠른정답 오류"), QStringLiteral("양식 파일을 열 수 없습니다: ") + template_path,
                       QStringLiteral("빠른정답"));
        return;
    }
    // hwpopen shows the window of what it opens, so the helper document has to be hidden again
    // here.
    answer->XHwpWindows().Item(0).SetVisible(false);
    answer->MovePos(hwp::moveTopOfFile, 0, 0);

    if (table) {
        // Replaced before use, since a negative count cast to size_t for ColWidth would become a
        // huge array size.
        if (columns <= 0) columns = 5;
        hwp::Action create = answer->CreateAction("TableCreate");
        hwp::ParameterSet set = create.CreateSet();
        create.GetDefault(set);
        set.SetItem("Rows", 1);
        set.SetItem("Cols", columns);
        set.SetItem("WidthType", 0);
        set.SetItem("HeightType", 0);
        set.CreateItemArray("ColWidth", static_cast<std::size_t>(columns));
        hwp::ParameterSet props = set.Item("TableProperties").as_set();
        props.SetItem("TreatAsChar", 1);
        set.SetItem("TableProperties", props);
        create.Execute(set);
        answer->Run("TableColBegin");
    }
    // Without a table, this is where the next answer goes; it is taken again at the end of each
    // round.
    hwp::Pos a = answer->GetPos();

    hwp.MovePos(hwp::moveTopOfFile, 0, 0);
    bool found = goto_note(hwp, 32);
    int i = 0;
    LoopGuard guard("빠른정답 모으기");
    while (found) {
        guard.round();
        hwp.Run("MoveRight");
        const hwp::Pos from = hwp.GetPos();
        hwp.Run("Select");
        hwp.MovePos(hwp::moveEndOfLine, 0, 0);
        // An answer line with nothing after the number selects nothing, and
        // "Copy" would leave the previous answer in the buffer.
        const bool has_answer = hwp.GetPos() != from;
        if (has_answer) hwp.Run("Copy");
        // The selection has to end before the next search, or moving the cursor would stretch it.
        hwp.Run("Cancel");

        const hwp::Pos q = answer->GetPos();
        ++i;
        const std::string number = std::to_string(i) + ")";
        if (!table) answer->MovePos(a);
        if (has_answer) {
            paste_at(*answer, table ? q : a, number, "빠른정답 붙여넣기");
        } else {
            insert_text(*answer, number);
        }
        if (table) {
            // The table starts with one row, and this step adds another when it passes the last
            // cell. It is left out after the final answer: 10 answers in 5 columns end with two
            // rows, not a third empty one.
            if (i != problem_count) answer->Run("TableRightCellAppend");
        } else {
            answer->Run("BreakPara");
            // With a gap of 5 an extra blank line follows answers 5, 10, 15 and so on. The test
            // for 1 comes first because a smaller value would be cut to 0 and divide by zero; 2.7
            // counts as 2.
            if (line_gap >= 1 && i % static_cast<int>(line_gap) == 0) answer->Run("BreakPara");
        }
        a = answer->GetPos();
        // Stops at the expected number even if more endnotes follow. A problem_count of 0 is never
        // met, so the endnotes themselves then end the loop.
        if (i == problem_count) break;
        found = goto_note(hwp, 32);
    }

    answer->MovePos(hwp::moveTopOfFile, 0, 0);
    // Done while the answers are still in their own document, so the same text elsewhere in hwp is
    // not removed.
    if (!removal.isEmpty()) {
        hwp::ParameterSet& replace = answer->HParameterSet("HFindReplace");
        answer->HAction().GetDefault("AllReplace", replace);
        replace.SetItem("Direction", find_dir(*answer, "Forward"));
        replace.SetItem("FindString", to_std(removal));
        replace.SetItem("ReplaceString", "");
        replace.SetItem("ReplaceMode", 1);
        replace.SetItem("IgnoreMessage", true);
        answer->HAction().Execute("AllReplace", replace);
    }
    answer->Run("SelectAll");
    // The answers travel through the copy buffer until "Paste" below, so no step between the two
    // may copy or cut.
    answer->Run("Cut");

    hwp.MovePos(hwp::moveBottomOfFile, 0, 0);
    hwp.Run("BreakPage");
    insert_text(hwp, "- 빠른정답 ");
    hwp.Run("BreakPara");
    hwp.Run("Paste");

    {
        // The name is reserved by the open file and the file goes with it,
        // saved or not.
        QTemporaryFile temp(QDir::tempPath() + QStringLiteral("/tovi_answers_XXXXXX.hwp"));
        bool saved = false;
        if (temp.open()) {
            temp.close();
            try {
                // A failed save is let go, because the answers are already pasted into hwp by now.
                saved = answer->SaveAs(to_std(temp.fileName()), "HWP", "");
            } catch (const std::exception&) {
                saved = false;
            }
        }
        (void)saved;
        // Told to quit inside the block, before the temporary file is removed at its end.
        answer->Quit();
    }
    answer.reset();

    hwp.Run("BreakPage");
    // Runs last so that the font also reaches the answer page just added.
    if (settings.value("checkBox_31").toBool()) {
        폰트(hwp, settings.value("comboBox_10").toString(), whole_number(settings, "comboBox", "pt"));
    }
}

// Pairs endnotes and explanations purely by order, the k-th with the k-th. The counts are
// therefore compared first, and false comes back before either document is changed.
bool MacroProcessThread::해설작업(hwp::HwpObject& hwp, hwp::HwpObject& hwp2) {
    hwp.MovePos(hwp::moveTopOfFile, 0, 0);
    hwp2.MovePos(hwp::moveTopOfFile, 0, 0);
    const int problems = count_by_next(hwp);
    const int explanations = count_by_next(hwp2);
    if (problems != explanations) {
        emit macro_err(QStringLiteral("오류"), QStringLiteral("문제수와 해설수가 다릅니다."), QStringLiteral("해설"));
        return false;
    }
    if (problems == 0) {
        emit macro_err(QStringLiteral("오류"), QStringLiteral("미주가 없습니다."), QStringLiteral("해설"));
        return false;
    }

    goto_note(hwp, 32);
    for (int k = 1; k <= problems; ++k) {
        미주찾기(hwp2);
        hwp2.Run("MoveRight");
        const hwp::Pos s = hwp2.GetPos();
        // An explanation runs from just after its mark to the next mark, and the last one to the
        // end of the file. With 3 problems, rounds 1 and 2 stop at a mark and round 3 at the
        // bottom.
        if (k < problems) {
            const hwp::Pos t = 미주찾기(hwp2);
            // Looking for the next mark moved the cursor, so it goes back to the start before the
            // selection begins.
            hwp2.MovePos(s);
            hwp2.Run("Select");
            hwp2.MovePos(t);
        } else {
            hwp2.MovePos(s);
            hwp2.Run("Select");
            hwp2.MovePos(hwp::moveBottomOfFile, 0, 0);
        }
        // An empty explanation selects nothing, and "Copy" would leave the
        // previous explanation in the buffer.
        const bool has_text = hwp2.GetPos() != s;
        if (has_text) hwp2.Run("Copy");
        hwp2.Run("Cancel");

        hwp.Run("MoveRight");
        const hwp::Pos p = hwp.GetPos();
        // The old text of the endnote goes even when the explanation is empty. Deleting brings the
        // cursor back to p, so it is the pasted text that moves it on.
        hwp.Run("MoveSelTopLevelEnd");
        hwp.Run("DeleteBack");
        if (has_text) paste_at(hwp, p, "", "해설 붙여넣기");
        hwp.MovePos(hwp::moveEndOfLine, 0, 0);
        // Keeps hwp in step with hwp2. After the last problem there is no next endnote, and the
        // result is not needed.
        hwp.Run("NoteToNext");
    }
    return true;
}

}  // namespace tovi::macro
