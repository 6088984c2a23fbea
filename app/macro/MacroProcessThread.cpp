/*
 * Turns a stored settings text into a full record, then runs one of two jobs on the worker thread:
 * a chain of edits over listed documents, or a transfer between a pair of documents. The
 * constructor only prepares state; run() checks the stop flag, the mode and the settings before it
 * opens anything. Each document then goes through opening, a savability check, the edits and
 * finally saving, with progress and failures sent out as signals. A failure ends the whole run, so
 * later documents stay untouched while earlier saves remain.
 */
#include "app/macro/MacroProcessThread.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QRegularExpression>
#include <cmath>
#include <functional>
#include <stdexcept>

#include "app/macro/run_settings.h"
#include "app/macro/steps.h"
#include "platform/error/error.h"

namespace tovi::macro {

QJsonObject macro_settings_defaults() {
    return QJsonObject{
        {"checkBox_31", true},
        {"comboBox_10", QStringLiteral("함초롬바탕")},
        {"comboBox", QStringLiteral("10 pt")},
        {"checkBox_37", false},
        {"comboBox_8", QStringLiteral("본문크기동일")},
        {"lineEdit_2", QString()},
        {"checkBox_30", true},
        {"comboBox_7", QStringLiteral("1 pt")},
        {"pushButton_20_color", QJsonArray{255, 255, 255}},
        {"checkBox_38", false},
        {"checkBox_28", true},
        {"checkBox_29", true},
        {"comboBox_9", QStringLiteral("일반")},
        {"lineEdit", QString()},
        {"comboBox_11", QStringLiteral("10열")},
        {"checkBox_32", true},
        {"comboBox_2", QStringLiteral("2개")},
        {"comboBox_6", QStringLiteral("auto")},
        {"해설저장", false},
        {"문서저장", false},
        {"해설종료", false},
        {"문서종료", false},
    };
}

bool saves_by_default(const hwp::HwpFactory& factory) { return !factory.shows_documents(); }

QJsonObject outline_defaults() {
    return QJsonObject{
        {"font", QStringLiteral("한컴 윤체 B")},
        {"lang", QStringLiteral("대표")},
        {"rel_size", 100},
        {"char_width", 95},
        {"char_spacing", 0},
        {"char_position", 0},
        {"bold", false},
        {"italic", false},
        {"emboss", false},
        {"engrave", false},
        {"superscript", false},
        {"subscript", false},
        {"shadow", false},
        {"font_size", 12.0},
        {"font_color", QStringLiteral("#564b27")},
        {"shade_color", QStringLiteral("#ffffff")},
        {"outline_format", QStringLiteral("^1.")},
    };
}

// Strips one leading '#', then reads three pairs of digits: "#564b27" gives 86, 75, 39. The check
// comes first because toInt() would turn bad digits into 0 silently. The error quotes at most 20
// characters of the input.
std::vector<int> hex_to_rgb(const QString& text) {
    const QString digits = text.startsWith(QLatin1Char('#')) ? text.mid(1) : text;
    static const QRegularExpression hex(QStringLiteral("^[0-9A-Fa-f]{6}$"));
    if (!hex.match(digits).hasMatch()) {
        throw Error(ErrorKind::outside_input, "색 값이 올바르지 않습니다: \"" + text.left(20).toStdString() + "\"");
    }
    std::vector<int> rgb;
    for (int i = 0; i < 6; i += 2) rgb.push_back(digits.mid(i, 2).toInt(nullptr, 16));
    return rgb;
}

MacroProcessThread::MacroProcessThread(QString mode_, QStringList files, const QString& settings_text,
                                       std::optional<QStringList> answers, hwp::HwpFactory& factory, QObject* parent)
    : QThread(parent),
      mode(std::move(mode_)),
      파일목록(std::move(files)),
      answer_files(std::move(answers)),
      factory_(factory) {
    QJsonObject stored;
    // Text of nothing but white space counts as no record. Where the factory shows no documents,
    // both save options are then switched on; a stored record is not altered this way.
    if (settings_text.trimmed().isEmpty() && saves_by_default(factory_)) {
        stored.insert(QStringLiteral("문서저장"), true);
        stored.insert(QStringLiteral("해설저장"), true);
    } else if (!settings_text.trimmed().isEmpty()) {
        QJsonParseError error{};
        const QJsonDocument doc = QJsonDocument::fromJson(settings_text.toUtf8(), &error);
        if (error.error != QJsonParseError::NoError || !doc.isObject()) {
            // `settings` stays empty here and the flag is the only trace, which run() turns into
            // an error report on the worker thread.
            settings_valid_ = false;
            return;
        }
        stored = doc.object();
    }
    settings = macro_settings_defaults();
    // Stored values win and unknown keys are kept. A record holding only "checkBox_31" changes
    // that key and leaves the other 21 at their defaults.
    for (auto it = stored.begin(); it != stored.end(); ++it) settings.insert(it.key(), it.value());
}

MacroProcessThread::~MacroProcessThread() = default;

namespace {

// The factory's per-thread initialisation, undone however run() ends.
class ThreadInit {
public:
    // If initialize_thread() throws, the object was never built, so uninitialize_thread() is not
    // called.
    explicit ThreadInit(hwp::HwpFactory& factory) : factory_(factory) { factory_.initialize_thread(); }
    ~ThreadInit() { factory_.uninitialize_thread(); }
    ThreadInit(const ThreadInit&) = delete;
    ThreadInit& operator=(const ThreadInit&) = delete;

private:
    hwp::HwpFactory& factory_;
};

}  // namespace

// Exceptions must not leave a QThread's run(), as that would end the process, so both handlers
// turn them into a report. Failures the two modes do not catch themselves arrive here.
void MacroProcessThread::run() {
    if (_stop_flag.load()) return;
    const bool explanation = mode == QStringLiteral("해설");
    const QString report_mode = explanation ? QStringLiteral("해설") : QStringLiteral("문서");
    try {
        // Lives in the outer scope so that the automation objects, which are locals of the mode
        // functions, are released before the thread is uninitialised, also when an exception
        // unwinds.
        ThreadInit init(factory_);
        // An unknown mode ends without any signal, even when the settings are invalid.
        if (mode != QStringLiteral("문서") && !explanation) return;
        if (!settings_valid_) {
            emit macro_err(QStringLiteral("설정값 오류"), QStringLiteral("설정값이 없습니다. 설정값을 정해주세요."),
                           explanation ? QStringLiteral("해설") : QString());
            return;
        }
        if (explanation) {
            explanation_mode();
        } else {
            document_mode();
        }
    } catch (const std::exception& e) {
        emit macro_err(QStringLiteral("오류"), to_q(e.what()), report_mode);
    } catch (...) {
        emit macro_err(QStringLiteral("오류"), QStringLiteral("알 수 없는 오류"), report_mode);
    }
}

namespace {

// The endnotes of the document: the "Goto" search into the next endnote's
// text goes round until it comes back to the first one or fails.
int count_endnotes(hwp::HwpObject& hwp, const std::function<void(int)>& found) {
    // With notes at A, B and C, the search finds A (1), B (2) and C (3), then A again, which ends
    // the loop with 3. `found` is told each new count as it is reached.
    if (!goto_note(hwp, 32)) return 0;
    const hwp::Pos first = hwp.GetPos();
    // Steps off the reached position so that the next search does not start from where it stands.
    hwp.Run("MoveRight");
    int count = 1;
    found(count);
    LoopGuard guard("미주 세기");
    hwp::Pos last = first;
    while (goto_note(hwp, 32)) {
        const hwp::Pos at = hwp.GetPos();
        if (at == first) break;
        // Meeting the same position twice running, other than the first one, means the search no
        // longer advances; the guard is told of this apart from an ordinary round.
        if (at == last) guard.stalled();
        guard.round();
        last = at;
        ++count;
        found(count);
        hwp.Run("MoveRight");
    }
    return count;
}

// The character height at the top of the body, in points.
double body_height_at_top(hwp::HwpObject& hwp) {
    // Read at the top of the body: after the endnote count the cursor stands
    // in the first endnote, whose size is not the body's.
    hwp.MovePos(hwp::moveTopOfFile, 0, 0);
    hwp::Action shape = hwp.CreateAction("CharShape");
    hwp::ParameterSet set = shape.CreateSet();
    shape.GetDefault(set);
    // The height is held in hundredths of a point, so 1050 becomes 10.5.
    return static_cast<double>(set.get_int("Height")) / 100.0;
}

}  // namespace

// Empty when the work was saved or the documents are on screen. Otherwise the text starts with a
// line break, so it can be appended directly to the end report.
QString MacroProcessThread::unsaved_note(bool saved, const QString& option) const {
    if (saved || factory_.shows_documents()) return {};
    return QStringLiteral("\n작업 결과는 저장되지 않았습니다. 저장하려면 \"") + option +
           QStringLiteral("\"을 켜고 다시 실행해 주세요.");
}

void MacroProcessThread::document_mode() {
    emit macro_ing(QStringLiteral("문서 처리 시작 합니다..."));
    // Read once, so one set of jobs applies to all documents of the run.
    const DocumentJobs jobs = read_document_jobs(settings);
    int done = 0;
    QString last_path;
    for (const QString& path : 파일목록) {
        emit macro_ing(path + QStringLiteral(" 파일을 처리합니다."));
        std::unique_ptr<hwp::HwpObject> hwp = hwpopen(path);
        // hwpopen() has already reported the reason. Returning ends the run without an end report,
        // even if earlier documents were finished.
        if (!hwp) return;
        try {
            // Checked before the first edit, so a document that cannot be saved is refused while
            // still unchanged. Closing counts as saving here too.
            if (jobs.save || jobs.close) check_savable(*hwp, path);
            hwp->MovePos(hwp::moveTopOfFile, 0, 0);
            hwp->SetMessageBoxMode(65536);

            int count = 0;
            // Without this count `count` stays 0, and the test for missing endnotes below would
            // stop the run. needs_endnotes() must therefore be true for each job named in
            // `marks_need_notes`.
            if (jobs.needs_endnotes()) {
                count = count_endnotes(
                    *hwp, [this](int n) { emit macro_ing(QString::number(n) + QStringLiteral("개의 미주발견")); });
            }

            int body_size = jobs.body_size;
            double s = body_size;
            // Without the font job the size comes from the document itself. A body of 10.5 pt
            // gives `s` = 10.5 for the layout but `body_size` = 10, and "same as body" equations
            // and endnotes get 10. With the font job both are the chosen whole number.
            if (!jobs.font) {
                s = body_height_at_top(*hwp);
                body_size = static_cast<int>(std::floor(s));
            }
            const double equation_size = jobs.equation_same_as_body ? body_size : jobs.equation_size;
            const double endnote_size = jobs.endnote_same_as_body ? body_size : jobs.endnote_size;

            if (jobs.font) {
                emit macro_ing(QStringLiteral("폰트작업 시작..."));
                폰트(*hwp, jobs.face, body_size);
            }
            if (jobs.equation) {
                emit macro_ing(QStringLiteral("수식작업 시작..."));
                수식편집(*hwp, equation_size, jobs.equation_removal);
            }

            const bool marks_need_notes = jobs.layout || jobs.endnote || jobs.outline || jobs.answers;
            // The font and equation jobs need no endnotes and have already run by now. Their
            // changes are still unsaved, as saving comes last, and the return also skips the
            // documents that follow.
            if (count == 0 && marks_need_notes) {
                emit macro_err(QStringLiteral("미주오류"),
                               path + QStringLiteral(" 파일에 미주가 없어 작업이 중단되었습니다."),
                               QStringLiteral("문서"));
                return;
            }
            // Either 정리 or 정리no runs, not both: 정리 receives the outline and endnote choices as
            // well, so the second branch is for those marks without the layout.
            if (jobs.layout) {
                emit macro_ing(QStringLiteral("문서정리 시작..."));
                정리(*hwp, jobs.gap, jobs.per_column, jobs.automatic, jobs.outline, jobs.endnote, jobs.colour,
                     endnote_size, s);
            } else if (jobs.endnote || jobs.outline) {
                if (jobs.endnote && jobs.outline) emit macro_ing(QStringLiteral("미주 개요 작업 시작..."));
                if (jobs.endnote) emit macro_ing(QStringLiteral("미주 작업 시작..."));
                if (jobs.outline) emit macro_ing(QStringLiteral("개요 작업 시작..."));
                정리no(*hwp, jobs.gap, jobs.per_column, jobs.automatic, jobs.outline, jobs.endnote, jobs.colour,
                       endnote_size, s);
            }

            if (jobs.answers) {
                emit macro_ing(QStringLiteral("빠른정답 작업 시작..."));
                // The style is matched by its exact text, and one that matches no branch adds no
                // answers and reports nothing. The first two styles differ in the line gap alone,
                // 0.5 against 10; the column count is passed for the table style.
                if (jobs.answer_style == QStringLiteral("일반")) {
                    빠른정답(*hwp, 0.5, false, 0, jobs.answer_removal, count);
                } else if (jobs.answer_style == QStringLiteral("일반+10개당 한줄 띄기")) {
                    빠른정답(*hwp, 10, false, 0, jobs.answer_removal, count);
                } else if (jobs.answer_style == QStringLiteral("표 스타일")) {
                    빠른정답(*hwp, 0.5, true, jobs.answer_columns, jobs.answer_removal, count);
                }
            }

            // Counted before saving, which does no harm: a failed save goes to the handler and
            // returns, so the end report is reached only when `done` equals the length of the
            // list.
            ++done;
            last_path = path;
            // Closing implies saving, so Quit() does not discard the edits even when the save
            // option is off.
            if (jobs.save || jobs.close) save_member_document(*hwp, path);
            if (jobs.close) hwp->Quit();
        } catch (const std::exception& e) {
            emit macro_err(
                QStringLiteral("문서작업 중 오류"),
                path + QStringLiteral(" 오류로 작업이 중단되었습니다. ") + QStringLiteral("\n") + to_q(e.what()),
                QStringLiteral("문서"));
            return;
        }
    }
    emit macro_end(QStringLiteral("문서 작업 완료"),
                   last_path + QStringLiteral(" / ") + QString::number(done) +
                       QStringLiteral("문서작업 완료되었습니다.") +
                       unsaved_note(jobs.save || jobs.close, QStringLiteral("작업 후 문서 저장")));
}

void MacroProcessThread::explanation_mode() {
    emit macro_ing2(QStringLiteral("해설 작업 시작 합니다..."));
    try {
        // value(0) yields an empty string for an empty list, where direct indexing would be
        // invalid. Entries after the first are not used in this mode.
        const QString problem_path = 파일목록.value(0);
        const QString answer_path = answer_files ? answer_files->value(0) : QString();
        // Both documents are opened before either result is tested, so a run with two bad paths
        // reports both.
        std::unique_ptr<hwp::HwpObject> problem = hwpopen(problem_path);
        std::unique_ptr<hwp::HwpObject> answers = hwpopen(answer_path);
        emit macro_ing2(problem_path + QStringLiteral(" 해설 작업 중..."));
        if (!problem || !answers) return;
        const bool save = settings.value("해설저장").toBool();
        const bool close = settings.value("해설종료").toBool();
        // Both documents are checked before the work starts, so a problem with the second one is
        // found while the first is still unedited.
        if (save || close) {
            check_savable(*problem, problem_path);
            check_savable(*answers, answer_path);
        }
        // False follows a refusal that was already reported, so the run ends here with nothing
        // saved and no second message.
        if (!해설작업(*problem, *answers)) return;
        // The two saves run one after the other, before either Quit(). If the second throws, the
        // first document is already written and both are still open when the handler takes over.
        if (save || close) {
            save_member_document(*problem, problem_path);
            save_member_document(*answers, answer_path);
        }
        if (close) {
            problem->Quit();
            answers->Quit();
        }
        emit macro_end(QStringLiteral("해설 작업 완료"),
                       problem_path + QStringLiteral(" 해설작업 완료되었습니다.") +
                           unsaved_note(save || close, QStringLiteral("작업 후 두 문서 저장")));
    } catch (const std::exception& e) {
        // Caught here so that the report carries this mode's own title instead of the general one
        // in run().
        emit macro_err(QStringLiteral("해설작업 중 오류"), to_q(e.what()), QStringLiteral("해설"));
    }
}

}  // namespace tovi::macro
