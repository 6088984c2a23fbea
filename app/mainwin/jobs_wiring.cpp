// The jobs area's controls, connected after sign-in.
#include <QAbstractButton>
#include <QAction>
#include <QCommandLinkButton>
#include <QPushButton>
#include <QSlider>
#include <QTableWidget>

#include "app/mainwin/window.h"

namespace tovi::app {

// Ties the job controls, found by object name, to the window's methods, with the fixed arguments
// kept in the lambdas. session() is called inside the lambdas, so a handler gets the id and member
// number as they are when the signal fires, not as they were at wiring time.
void WindowClass::wire_jobs_controls() {
    using B = QAbstractButton;
    // clicked is declared in QAbstractButton, so wiring by that base type serves command links and
    // push buttons alike.
    for (const char* name : {"commandLinkButton_64", "commandLinkButton_65", "commandLinkButton_66",
                             "commandLinkButton_67", "commandLinkButton_68"})
        wire<B>(QString::fromLatin1(name), &B::clicked, [this] { poin_re(1, 1); });
    // QTableWidget emits cellChanged for changes made by code too, so filling the table also calls
    // tablere unless its signals are blocked.
    wire<QTableWidget>(QStringLiteral("tableWidget"), &QTableWidget::cellChanged,
                       [this](int, int) { tablere(session().id, session().고유번호, 0, 1); });
    wire<B>(QStringLiteral("commandLinkButton_44"), &B::clicked, [this] { nexf(session().id, session().고유번호); });
    wire<B>(QStringLiteral("pushButton_2"), &B::clicked,
            [this] { pdfup1(session().id, session().고유번호, session().루미셈); });
    wire<B>(QStringLiteral("commandLinkButton_8"), &B::clicked,
            [this] { show_payment_options(QStringLiteral("profile")); });
    wire<B>(QStringLiteral("commandLinkButton_71"), &B::clicked,
            [this] { fnc_changed(QStringLiteral("pdfid"), 1, 0); });
    wire<B>(QStringLiteral("pushButton_15"), &B::clicked, [this] { dirse(); });
    // The slider's new value is dropped, so fontzz, dpich and rowcont receive no number from here.
    // With a slider's default tracking they run repeatedly during a drag.
    wire<QSlider>(QStringLiteral("horizontalSlider_2"), &QSlider::valueChanged, [this](int) { fontzz(); });
    wire<QSlider>(QStringLiteral("horizontalSlider"), &QSlider::valueChanged, [this](int) { dpich(); });
    wire<QSlider>(QStringLiteral("horizontalSlider_3"), &QSlider::valueChanged, [this](int) { rowcont(); });
    const char* columns[] = {"pushButton_8", "pushButton_9", "pushButton_10", "pushButton_11"};
    // pushButton_8 to pushButton_11 pass the texts 1 to 4 by their place in the array, so its
    // order matters. i is captured by value because the lambda outlives the loop.
    for (int i = 0; i < 4; ++i)
        wire<B>(QString::fromLatin1(columns[i]), &B::clicked, [this, i] { h단선택(QString::number(i + 1), 1); });
    wire<B>(QStringLiteral("pushButton_7"), &B::clicked, [this] { hwps(); });
    wire<B>(QStringLiteral("commandLinkButton_40"), &B::clicked, [this] { prref(); });
    wire<B>(QStringLiteral("commandLinkButton_42"), &B::clicked, [this] { prre(); });
    wire<B>(QStringLiteral("commandLinkButton_43"), &B::clicked, [this] { nex(); });
    for (const char* name : {"commandLinkButton_51", "commandLinkButton_52", "commandLinkButton_53",
                             "commandLinkButton_57", "commandLinkButton_60"})
        wire<B>(QString::fromLatin1(name), &B::clicked, [this] { workingg(0); });
    for (const char* name : {"commandLinkButton_6", "commandLinkButton_58", "commandLinkButton_11",
                             "commandLinkButton_19", "commandLinkButton_17"})
        wire<B>(QString::fromLatin1(name), &B::clicked, [this] { firstwo(); });
    // firstwo is handed to smart_navigate as a callback here, while the buttons above call it
    // directly.
    wire<QAction>(QStringLiteral("pdf"), &QAction::triggered, [this] { smart_navigate(1, 0, [this] { firstwo(); }); });
    // The text argument is what tells show_payment_options the entries apart: usage here, purchase
    // and member below, profile for the button above.
    wire<QAction>(QStringLiteral("action_2"), &QAction::triggered,
                  [this] { show_payment_options(QStringLiteral("usage")); });
    for (const char* name : {"actionvhdls", "actiondwq"})
        wire<QAction>(QString::fromLatin1(name), &QAction::triggered,
                      [this] { show_payment_options(QStringLiteral("purchase")); });
    wire<QAction>(QStringLiteral("actionxhqlt"), &QAction::triggered,
                  [this] { show_payment_options(QStringLiteral("member")); });
    wire<QAction>(QStringLiteral("actionds"), &QAction::triggered, [this] { open_tovitovi_scan(); });
}

}  // namespace tovi::app
