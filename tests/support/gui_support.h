#pragma once
// Mouse and wheel events sent straight to a widget, pixel reads of grab(),
// and how long the event loop stood still during a call.

#include <QApplication>
#include <QColor>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QTimer>
#include <QWheelEvent>
#include <QWidget>
#include <algorithm>
#include <functional>

namespace tovi::test {

inline void mouse(QWidget* w, QEvent::Type type, Qt::MouseButton button, QPoint pos, Qt::MouseButtons held) {
    QMouseEvent e(type, pos, w->mapToGlobal(pos), button, held, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}
inline void press(QWidget* w, Qt::MouseButton b, QPoint p, Qt::MouseButtons held = {}) {
    mouse(w, QEvent::MouseButtonPress, b, p, held | b);
}
inline void move(QWidget* w, QPoint p, Qt::MouseButtons held) { mouse(w, QEvent::MouseMove, Qt::NoButton, p, held); }
inline void release(QWidget* w, Qt::MouseButton b, QPoint p) { mouse(w, QEvent::MouseButtonRelease, b, p, {}); }
inline void click(QWidget* w, QPoint p) {
    press(w, Qt::LeftButton, p);
    release(w, Qt::LeftButton, p);
}
inline void wheel(QWidget* w, int dy) {
    QWheelEvent e(QPointF(10, 10), QPointF(w->mapToGlobal(QPoint(10, 10))), QPoint(), QPoint(0, dy), Qt::NoButton,
                  Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(w, &e);
}

inline QColor pixel(QWidget* w, int x, int y) { return w->grab().toImage().pixelColor(x, y); }

// The longest stretch, in milliseconds, in which the event loop ran no 10 ms
// timer while `call` ran on this thread (what a member sees as a frozen window).
inline qint64 longest_loop_gap_ms(const std::function<void()>& call) {
    QElapsedTimer clock;
    clock.start();
    qint64 last = 0, longest = 0;
    QTimer tick;
    tick.setInterval(10);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        longest = std::max(longest, clock.elapsed() - last);
        last = clock.elapsed();
    });
    tick.start();
    call();
    return std::max(longest, clock.elapsed() - last);
}

}  // namespace tovi::test
