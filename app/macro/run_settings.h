#pragma once
// What the document mode reads from the settings record, once per run and
// before the first document. Reading throws tovi::Error (outside input) for a
// value that cannot be read as the number it must hold, naming the key.

#include <QJsonObject>
#include <QString>
#include <vector>

namespace tovi::macro {

struct DocumentJobs {
    bool font = true;    // "checkBox_31"
    QString face;        // "comboBox_10"
    int body_size = 10;  // "comboBox" (font job on)
    bool equation = false;
    bool equation_same_as_body = true;  // "comboBox_8" "본문크기동일"
    double equation_size = 0;           // else: 0 for "변경안함", or the number
    QString equation_removal;           // "lineEdit_2"
    bool endnote = true;                // "checkBox_30"
    bool endnote_same_as_body = false;  // "comboBox_7" "본문크기동일"
    double endnote_size = 1;
    std::vector<int> colour{255, 255, 255};  // "pushButton_20_color"
    bool outline = true;                     // "checkBox_28"
    bool answers = true;                     // "checkBox_29"
    QString answer_style;                    // "comboBox_9"
    QString answer_removal;                  // "lineEdit"
    int answer_columns = 10;                 // "comboBox_11" (table style)
    bool layout = true;                      // "checkBox_32"
    int per_column = 2;                      // "comboBox_2"
    bool automatic = true;                   // "comboBox_6" is "auto"
    int gap = 4;                             // 4 in automatic layout
    bool save = false;                       // "문서저장"
    bool close = false;                      // "문서종료"

    // Any job that needs the endnotes.
    bool needs_endnotes() const { return endnote || outline || answers || layout; }
};

DocumentJobs read_document_jobs(const QJsonObject& settings);

// The text of `key` with `unit` and every blank removed, as a whole number
// ("10 pt" -> 10, "2개" -> 2); throws for anything else ("abc개").
int whole_number(const QJsonObject& settings, const QString& key, const QString& unit);
// The same, allowing a fraction ("1.5 pt").
double number(const QJsonObject& settings, const QString& key, const QString& unit);

}  // namespace tovi::macro
