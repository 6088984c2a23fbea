#pragma once
// Documents for the macro tab's runs and demo: problem documents as the
// converter leaves them (each problem begins with an endnote reference whose
// note holds the answer) and an explanation document (one explanation after
// each reference), written by tests/support/problem_docs.h.

#include <QString>
#include <string>
#include <vector>

#include "tests/support/problem_docs.h"

namespace tovi::test {

// A problem document of `count` problems with answers ①..⑤ in turn.
inline void write_problem_document(const QString& path, int count) {
    static const char* answers[] = {"①", "②", "③", "④", "⑤"};
    std::vector<ProblemText> problems;
    for (int k = 1; k <= count; ++k)
        problems.push_back({std::to_string(k) + ". 다음 식의 값을 구하시오. " + std::to_string(k) + " + " +
                                std::to_string(2 * k) + " = ?",
                            answers[(k - 1) % 5]});
    write_problems(path.toStdString(), problems);
}

// The explanations of a problem document of `count` problems.
inline void write_explanation_document(const QString& path, int count) {
    std::vector<ProblemText> explanations;
    for (int k = 1; k <= count; ++k)
        explanations.push_back({"풀이 " + std::to_string(k) + ": " + std::to_string(k) + " + " + std::to_string(2 * k) +
                                    " = " + std::to_string(3 * k) + " 이므로 정답입니다.",
                                "해설"});
    write_problems(path.toStdString(), explanations);
}

}  // namespace tovi::test
