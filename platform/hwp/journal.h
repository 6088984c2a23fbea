#pragma once
// What tests see of our automation layer: the call journal and the fault plan.
//
// Journal: one line per call on an object or on the factory, in call order:
//
//     HAction.Run("BreakPara") -> true
//     HEqEdit.EqFontName = "HancomEQN"
//     HAction.Execute("EquationCreate", HEqEdit{EqFontName="HancomEQN", ...}) -> true
//     GetPos() -> (0, 3, 12)
//     SaveAs("/tmp/a.hwp", "HWP", "") -> false [fault]
//     Open("/x.hwp", "HWP", "") !! 문서를 읽을 수 없음: ...
//
// Arguments are written in the value form of Value::to_string (texts JSON
// quoted); an Execute line lists only the items assigned since the set was
// last filled. "!! text" marks a raised failure, "[fault]" an injected outcome.
// The text is stable from run to run, for golden comparisons.
//
// Call names, as they appear in the journal and as faults name them:
// RegisterModule, Open, SetMessageBoxMode, XHwpWindows.Item(0).Visible,
// XHwpWindows.Item(0).SetMessageBoxMode, SaveAs, Save, Quit, HAction.Run, Run,
// HAction.GetDefault, HAction.Execute, CreateAction, <Action>.CreateSet,
// <Action>.GetDefault, <Action>.Execute, <Action>.Run, <Set>.<Item> (an item
// assignment on a set of HParameterSet or of CreateSet, e.g.
// HEqEdit.EqFontName), GetPos, MovePos, SetPos, KeyIndicator, InsertPicture,
// PointToHwpUnit, MiliToHwpUnit, HwpLineType, RGBColor, FontType,
// CharShadowType, FindDir, HeadCtrl, Ctrl.Next, Ctrl.CtrlID, Ctrl.Properties,
// Ctrl.SetProperties, Ctrl.GetAnchorPos, SetPosBySet, FindCtrl,
// ClipboardText; on the factory
// initialize_thread, uninitialize_thread, rebuild_wrapper_cache,
// create_typed, create_late_bound.

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tovi::hwp {

class Journal {
public:
    void add(std::string line);
    std::vector<std::string> lines() const;
    // Every line followed by a line end.
    std::string text() const;
    // Lines that start with `prefix`.
    std::vector<std::string> lines_starting(std::string_view prefix) const;
    void clear();

private:
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
};

struct Fault {
    enum class Effect {
        raise,           // throw HwpError(text)
        missing_member,  // throw MissingMemberError(text)
        wrapper_cache,   // throw WrapperCacheError(text) (creation)
        return_false,    // do nothing; a bool call answers false
        skip,            // do nothing; a bool call answers true (SaveAs: writes nothing)
    };
    std::string call;  // call name as in the journal
    std::string arg;   // "" any; else the call's first argument must equal it
    int nth = 0;       // 0: every matching use; n: only the n-th (from 1)
    Effect effect = Effect::raise;
    std::string text = "주입된 실패";
};

// Faults to apply; shared by a factory and the objects it makes.
class FaultPlan {
public:
    void add(Fault f);
    void clear();
    // Counts this use against every matching fault and returns the fault
    // that fires now, if any (the first added wins).
    std::optional<Fault> fire(std::string_view call, std::string_view arg);

private:
    struct Entry {
        Fault fault;
        int uses = 0;
    };
    std::mutex mutex_;
    std::vector<Entry> entries_;
};

// The text of a creation that finds the class not registered: the system's
// code (-2147221005, 0x800401F3) and its message, which the job pipeline looks for.
inline constexpr const char* kClassNotRegisteredText =
    "자동화 객체를 만들 수 없음: 등록되지 않은 클래스 (오류 -2147221005, 0x800401F3: 잘못된 클래스 문자열입니다.)";

// What an object or factory reports to and takes from a test.
struct Probe {
    std::shared_ptr<Journal> journal;   // null: no journal
    std::shared_ptr<FaultPlan> faults;  // null: no faults
};

}  // namespace tovi::hwp
