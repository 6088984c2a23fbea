/*
 * Turns the JSON settings record into a checked DocumentJobs. Numbers go through one path: the
 * unit and blanks are stripped, a pattern decides whether the rest is acceptable, and only then is
 * it converted; a refusal throws with the key and the value. Several numbers are read only when
 * the job or style that uses them is chosen, so an unused bad value does not stop the run.
 */
#include "app/macro/run_settings.h"

#include <QJsonArray>
#include <QRegularExpression>

#include "platform/error/error.h"

namespace tovi::macro {

namespace {

// A missing key or a value that is not a string gives an empty text here, which both number
// patterns then refuse.
QString stripped(const QJsonObject& settings, const QString& key, const QString& unit) {
    QString text = settings.value(key).toString();
    text.remove(unit);
    text.remove(QRegularExpression(QStringLiteral("\\s")));
    return text;
}

[[noreturn]] void unreadable(const QJsonObject& settings, const QString& key) {
    // The quoted value is cut to 40 characters to keep the message short.
    const QString shown =
        settings.value(key).isString() ? settings.value(key).toString().left(40) : QStringLiteral("(텍스트가 아님)");
    throw Error(ErrorKind::outside_input,
                QStringLiteral("설정값 %1을(를) 숫자로 읽을 수 없습니다: \"%2\"").arg(key, shown).toStdString());
}

}  // namespace

int whole_number(const QJsonObject& settings, const QString& key, const QString& unit) {
    const QString text = stripped(settings, key, unit);
    // Six digits at most keep the result within 999999, so toInt cannot overflow.
    static const QRegularExpression whole(QStringLiteral("^[+-]?[0-9]{1,6}$"));
    if (!whole.match(text).hasMatch()) unreadable(settings, key);
    return text.toInt();
}

double number(const QJsonObject& settings, const QString& key, const QString& unit) {
    const QString text = stripped(settings, key, unit);
    // Accepts "1.5", "1." and ".5", but neither a lone "." nor an exponent such as "1e3".
    static const QRegularExpression real(QStringLiteral("^[+-]?([0-9]{1,6}(\\.[0-9]*)?|\\.[0-9]+)$"));
    if (!real.match(text).hasMatch()) unreadable(settings, key);
    return text.toDouble();
}

DocumentJobs read_document_jobs(const QJsonObject& s) {
    DocumentJobs j;
    j.font = s.value("checkBox_31").toBool();
    j.face = s.value("comboBox_10").toString();
    if (j.font) j.body_size = whole_number(s, "comboBox", "pt");
    j.equation = s.value("checkBox_37").toBool();
    const QString eq = s.value("comboBox_8").toString();
    // Also true when the equation job is off, which keeps comboBox_8 from being parsed at all.
    j.equation_same_as_body = !j.equation || eq == QStringLiteral("본문크기동일");
    if (!j.equation_same_as_body)
        j.equation_size = eq == QStringLiteral("변경안함") ? 0 : number(s, "comboBox_8", "pt");
    j.equation_removal = s.value("lineEdit_2").toString();
    j.endnote = s.value("checkBox_30").toBool();
    j.endnote_same_as_body = s.value("comboBox_7").toString() == QStringLiteral("본문크기동일");
    if (!j.endnote_same_as_body) j.endnote_size = number(s, "comboBox_7", "pt");
    const QJsonArray colour = s.value("pushButton_20_color").toArray();
    if (colour.size() != 3) {
        throw Error(ErrorKind::outside_input, "설정값 pushButton_20_color는 세 개의 숫자여야 합니다");
    }
    // The field starts with three default values; without this the loop would append to them and
    // leave six.
    j.colour.clear();
    for (const auto& c : colour) {
        if (!c.isDouble() || c.toDouble() < 0 || c.toDouble() > 255) {
            throw Error(ErrorKind::outside_input, "설정값 pushButton_20_color는 0~255의 숫자여야 합니다");
        }
        j.colour.push_back(c.toInt());
    }
    j.outline = s.value("checkBox_28").toBool();
    j.answers = s.value("checkBox_29").toBool();
    j.answer_style = s.value("comboBox_9").toString();
    j.answer_removal = s.value("lineEdit").toString();
    if (j.answers && j.answer_style == QStringLiteral("표 스타일"))
        j.answer_columns = whole_number(s, "comboBox_11", "열");
    j.layout = s.value("checkBox_32").toBool();
    j.per_column = whole_number(s, "comboBox_2", "개");
    // The layout divides the column by this; none per column cannot be laid out.
    if (j.per_column < 1) unreadable(s, "comboBox_2");
    j.automatic = s.value("comboBox_6").toString() == QStringLiteral("auto");
    j.gap = j.automatic ? 4 : whole_number(s, "comboBox_6", "줄");
    // The pattern allows a sign, so "-1줄" arrives here as -1 and is refused, while a gap of 0
    // passes.
    if (j.gap < 0) unreadable(s, "comboBox_6");
    j.save = s.value("문서저장").toBool();
    j.close = s.value("문서종료").toBool();
    return j;
}

}  // namespace tovi::macro
