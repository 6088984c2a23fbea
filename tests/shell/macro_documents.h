#pragma once
// Small documents for the macro runs, written as HWP 5.0 files by the
// in-memory automation layer: problem documents as the converter leaves
// them (each problem begins with an endnote reference whose note holds the
// answer) and an explanation document (one explanation after each
// reference).

#include <QDir>
#include <QString>
#include <QStringList>
#include <stdexcept>
#include <string>

#include "platform/hwp/hwp_object.h"

namespace tovi::test {

inline void type_text(hwp::HwpObject& hwp, const std::string& text) {
    hwp::ParameterSet& set = hwp.HParameterSet("HInsertText");
    hwp.HAction().GetDefault("InsertText", set);
    set.SetItem("Text", text);
    hwp.HAction().Execute("InsertText", set);
}

// Each entry of `notes` starts one item: an endnote reference holding the
// note, then the item's body text and a paragraph break.
inline void write_noted_document(const QString& path, const std::vector<std::pair<std::string, std::string>>& items) {
    hwp::HwpFactory& factory = hwp::default_factory();
    factory.initialize_thread();
    {
        auto hwp = factory.create_late_bound(hwp::kProgId);
        for (const auto& [note, body] : items) {
            hwp->HAction().Run("InsertEndnote");
            type_text(*hwp, note);
            hwp->HAction().Run("CloseEx");
            type_text(*hwp, body);
            hwp->HAction().Run("BreakPara");
        }
        if (!hwp->SaveAs(QDir::toNativeSeparators(path).toStdString(), "HWP"))
            throw std::runtime_error("cannot write " + path.toStdString());
        hwp->Quit();
    }
    factory.uninitialize_thread();
}

// A problem document of `count` problems with answers ①..⑤ in turn.
inline void write_problem_document(const QString& path, int count) {
    static const char* answers[] = {"①", "②", "③", "④", "⑤"};
    std::vector<std::pair<std::string, std::string>> items;
    for (int k = 1; k <= count; ++k)
        items.push_back({answers[(k - 1) % 5], std::to_string(k) + ". 다음 식의 값을 구하시오. " + std::to_string(k) +
                                                   " + " + std::to_string(2 * k) + " = ?"});
    write_noted_document(path, items);
}

// The explanations of a problem document of `count` problems.
inline void write_explanation_document(const QString& path, int count) {
    std::vector<std::pair<std::string, std::string>> items;
    for (int k = 1; k <= count; ++k)
        items.push_back({"해설", "풀이 " + std::to_string(k) + ": " + std::to_string(k) + " + " +
                                     std::to_string(2 * k) + " = " + std::to_string(3 * k) + " 이므로 정답입니다."});
    write_noted_document(path, items);
}

}  // namespace tovi::test
