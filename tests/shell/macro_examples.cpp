// Writes the demo's documents for the macro tab into a folder, keeping any
// that are there already: two problem documents and a problem document with
// its explanation document.
//   build/bin/macro_examples <folder>
#include <QDir>
#include <QFileInfo>
#include <cstdio>

#include "tests/shell/macro_documents.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: macro_examples <folder>\n");
        return 2;
    }
    const QString folder = QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath();
    if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "macro_examples: cannot make %s\n", argv[1]);
        return 1;
    }
    struct Example {
        const char* name;
        int problems;
        bool explanation;
    };
    for (const Example& e : {Example{"문제_1단원.hwp", 5, false}, Example{"문제_2단원.hwp", 3, false},
                             Example{"해설용_문제.hwp", 4, false}, Example{"해설.hwp", 4, true}}) {
        const QString path = folder + "/" + QString::fromUtf8(e.name);
        if (QFileInfo::exists(path)) continue;
        if (e.explanation)
            tovi::test::write_explanation_document(path, e.problems);
        else
            tovi::test::write_problem_document(path, e.problems);
    }
    return 0;
}
