#pragma once
// Small helpers for the automation-layer tests: typing through the interface
// and a compact text view of a document.
//
// dump(doc, list): paragraphs joined by " ¶ "; a paragraph that starts a
// page or column is prefixed "<page>" / "<col>"; a line break is "⏎";
// controls are [eq:script], [pic:file], [tbl:RxC], [note] and [#] (a note's
// number mark).

#include <filesystem>
#include <stdexcept>
#include <string>
#include <variant>

#include "platform/hwp/document.h"
#include "platform/hwp/hwp_object.h"
#include "tests/support/test_env.h"

namespace tovi::test {

inline void type(hwp::HwpObject& hwp, const std::string& text) {
    auto& set = hwp.HParameterSet("HInsertText");
    hwp.HAction().GetDefault("InsertText", set);
    set.SetItem("Text", text);
    hwp.HAction().Execute("InsertText", set);
}

inline void equation(hwp::HwpObject& hwp, const std::string& script, double points = 10) {
    auto& eq = hwp.HParameterSet("HEqEdit");
    hwp.HAction().GetDefault("EquationCreate", eq);
    eq.SetItem("EqFontName", "HancomEQN");
    eq.SetItem("Version", "Equation Version 60");
    eq.SetItem("TreatAsChar", 1);
    eq.SetItem("string", script);
    eq.SetItem("BaseUnit", hwp.PointToHwpUnit(points));
    hwp.HAction().Execute("EquationCreate", eq);
}

inline void char_shape(hwp::HwpObject& hwp, const char* item, long value) {
    auto& cs = hwp.HParameterSet("HCharShape");
    hwp.HAction().GetDefault("CharShape", cs);
    cs.SetItem(item, value);
    hwp.HAction().Execute("CharShape", cs);
}

// A table made the way the table renderer makes one.
inline void create_table(hwp::HwpObject& hwp, int rows, int cols, long col_mm = 0) {
    hwp::Action act = hwp.CreateAction("TableCreate");
    hwp::ParameterSet set = act.CreateSet();
    act.GetDefault(set);
    set.SetItem("Rows", rows);
    set.SetItem("Cols", cols);
    set.SetItem("WidthType", col_mm > 0 ? 2 : 0);
    set.SetItem("HeightType", 0);
    hwp::ItemArray& widths = set.CreateItemArray("ColWidth", static_cast<std::size_t>(cols));
    if (col_mm > 0)
        for (int i = 0; i < cols; ++i) widths.SetItem(static_cast<std::size_t>(i), hwp.MiliToHwpUnit(col_mm));
    hwp::ParameterSet props = set.Item("TableProperties").as_set();
    props.SetItem("TreatAsChar", 1);
    set.SetItem("TableProperties", props);
    act.Execute(set);
}

inline void run_all(hwp::HwpObject& hwp, std::initializer_list<const char*> actions) {
    for (const char* a : actions) hwp.HAction().Run(a);
}

// The n-th control of kind T, in the order the controls were made.
template <class T>
const T& nth(const hwp::mem::Document& doc, int n = 0) {
    for (const auto& c : doc.controls)
        if (const T* v = std::get_if<T>(&c.data))
            if (n-- == 0) return *v;
    throw std::runtime_error("no such control");
}

std::string dump(const hwp::mem::Document& doc, int list = 0);
// Runs of one paragraph as "text@height" with "b" for bold, joined by " ";
// the paragraph mark last as "¶@height".
std::string shapes(const hwp::mem::Document& doc, int list, int para);
// The cell name KeyIndicator reports ("B2"), or "" outside a cell.
std::string cell(hwp::HwpObject& hwp);

}  // namespace tovi::test
