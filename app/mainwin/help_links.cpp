// Help labels that open their help post in the browser.
#include <QCommandLinkButton>
#include <QEvent>
#include <QLabel>
#include <QMouseEvent>

#include "app/mainwin/window.h"
#include "platform/log/process_log.h"

namespace tovi::app {
namespace {

// The label list only points at its elements. They last for the whole run because kHelpPosts
// initialises them in place with static lifetime; an entry filled later from a temporary list
// would dangle.
struct HelpPost {
    int post;
    std::initializer_list<const char*> labels;
};

// The number becomes the last part of the address: the entry for 142 makes both label_97 and
// label_112 open BLOG_URL + "/142". A name that finds no label is skipped.
const HelpPost kHelpPosts[] = {
    {139, {"label_14"}},
    {140, {"label_7"}},
    {141, {"label_94"}},
    {142, {"label_97", "label_112"}},
    {143, {"label_95"}},
    {144, {"label_96"}},
    {145, {"label_98", "label_99", "label_100"}},
    {146, {"label_90"}},
    {147, {"label_101"}},
    {148, {"label_105", "label_108"}},
    {149, {"label_74", "label_88"}},
    {150, {"label_89"}},
    {151, {"label_107"}},
    {152, {"label_110"}},
    {153, {"label_91", "label_92", "label_93"}},
    {161, {"label_119"}},
    {170, {"label_127"}},
    {172, {"label_15"}},
    {173, {"label_137"}},
    {178, {"label_142", "label_151"}},
    {179, {"label_16", "label_138"}},
    {180, {"label_144"}},
    {181, {"label_141"}},
};

// Opens the post on a mouse press and lets the label handle the press as before.
class PressOpens final : public QObject {
public:
    // `parent` is the watched label, so the filter is deleted with it. The window is not owned and
    // must outlive the filter.
    PressOpens(WindowClass* window, QString name, QString url, QObject* parent)
        : QObject(parent), window_(window), name_(std::move(name)), url_(std::move(url)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonPress) {
            // Qt does not support exceptions passing through its event delivery, so one from
            // open_url is logged here with the label's name.
            try {
                window_->open_url(url_);
            } catch (const std::exception& e) {
                log::error(name_.toStdString() + " 클릭 처리 오류: " + e.what());
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    WindowClass* window_;
    QString name_;
    QString url_;
};

// Chooses the kind of wiring, since a picture has no text to turn into a link. A movie is asked
// for separately because QLabel may hold one without a pixmap.
bool shows_picture(const QLabel* label) {
    return (label->pixmap(Qt::ReturnByValue).isNull() == false) || label->movie() != nullptr;
}

}  // namespace

// Needs the form's labels and BLOG_URL in place: the post addresses are put together here and
// kept, so a later change of BLOG_URL does not reach them. DOC_URL_UTIL is read at each click
// instead.
void WindowClass::setup_clickable_labels() {
    try {
        wire<QCommandLinkButton>("commandLinkButton", &QAbstractButton::clicked,
                                 [this] { open_url(session().DOC_URL_UTIL); });
        for (const HelpPost& help : kHelpPosts) {
            const QString url = session().BLOG_URL + QStringLiteral("/") + QString::number(help.post);
            for (const char* name : help.labels) {
                auto* label = w<QLabel>(name);
                if (!label) continue;
                if (shows_picture(label))
                    setup_image_label_click(label, name, url);
                else
                    setup_text_label_click(label, name, url);
            }
        }
    } catch (const std::exception& e) {
        log::error(std::string("클릭 가능한 라벨 설정 오류: ") + e.what());
    }
}

void WindowClass::setup_image_label_click(QLabel* label, const QString& label_name, const QString& url) {
    try {
        // QLabel has no clicked signal, hence the filter. Every filter opens the post by itself,
        // so setting up a label twice would open it twice per press.
        label->installEventFilter(new PressOpens(this, label_name, url, label));
        label->setCursor(Qt::PointingHandCursor);
    } catch (const std::exception& e) {
        log::error("이미지 라벨 클릭 설정 오류 " + label_name.toStdString() + ": " + e.what());
    }
}

void WindowClass::setup_text_label_click(QLabel* label, const QString& label_name, const QString& url) {
    try {
        const QString text = label->text();
        // Text that already starts as a link keeps its own address, and `url` goes unused.
        // Otherwise both places are filled in one arg call, which leaves a percent sequence in the
        // address, such as %20, alone.
        if (!text.isEmpty() && !text.startsWith(QLatin1String("<a href"))) {
            label->setTextFormat(Qt::RichText);
            label->setText(QStringLiteral("<a href=\"%1\">%2</a>").arg(url.toHtmlEscaped(), text));
        }
        // If this were on, QLabel would open the link itself and not emit linkActivated, so
        // open_url would not be reached.
        label->setOpenExternalLinks(false);
        label->setTextInteractionFlags(Qt::TextBrowserInteraction);
        connect(
            label, &QLabel::linkActivated, this, [this](const QString& link) { open_url(link); }, Qt::UniqueConnection);
        label->setCursor(Qt::PointingHandCursor);
    } catch (const std::exception& e) {
        log::error("텍스트 라벨 클릭 설정 오류 " + label_name.toStdString() + ": " + e.what());
    }
}

}  // namespace tovi::app
