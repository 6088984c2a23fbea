// The document mode over a 100-problem, two-column document with every job
// on: the flowing layout must not be rebuilt per character.
#include <gtest/gtest.h>

#include <chrono>
#include <iostream>

#include "tests/macro/macro_rig.h"
#include "tests/support/problem_docs.h"

using namespace tovi;
using namespace tovi::test;

TEST(MacroBench, DocumentModeWithEveryJobOnOverAHundredProblems) {
    MacroRig rig;
    std::vector<ProblemText> problems;
    for (int k = 1; k <= 100; ++k) {
        ProblemText p{"다음 식의 값을 구하시오. 문제 " + std::to_string(k) + "\n보기를 고르시오.",
                      "정답 " + std::to_string(k), k % 3};
        // The mix follows from k: the 50 even problems carry an equation, and the ten multiples of
        // 10 hold a table as well as an equation, since each of them is even too.
        if (k % 2 == 0) p.equation = "x^2 + " + std::to_string(k);
        if (k % 10 == 0) p.table_rows = 2;
        problems.push_back(p);
    }
    const auto path = rig.file("백문제.hwp");
    write_problems(path, problems, {2});

    const QString settings = QStringLiteral(
        R"({"checkBox_31":true,"checkBox_37":true,"checkBox_30":true,"checkBox_38":true,"checkBox_28":true,)"
        R"("checkBox_29":true,"comboBox_9":"표 스타일","checkBox_32":true,"문서저장":true})");
    // The plain in-memory factory: no journal, as the program runs it.
    hwp::mem::MemoryFactory plain;
    macro::MacroProcessThread thread(QStringLiteral("문서"), {QString::fromStdString(path.string())}, settings,
                                     std::nullopt, plain);
    // Recording is set up before start(), so that lines from the very beginning of the run are
    // caught.
    rig.record(thread);
    // The clock starts after the input is written and the thread object built; wait() returns once
    // the thread has finished, so the span covers the whole job and no set-up.
    const auto start = std::chrono::steady_clock::now();
    thread.start();
    thread.wait();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    const auto lines = rig.recorded();
    std::cout << "document mode, 100 problems, every job on: " << ms.count() << " ms\n";
    // ASSERT rather than EXPECT, because back() on an empty vector in the next check would be
    // undefined.
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "end|문서 작업 완료|" + path.string() + " / 1문서작업 완료되었습니다.");
    // The streamed message is evaluated only when the check fails, so front() is reached only with
    // at least one error line present.
    EXPECT_TRUE(rig.of(lines, "err").empty()) << rig.of(lines, "err").front();
#ifndef TOVI_SANITIZED
    EXPECT_LT(ms.count(), 1000);
#endif
}
