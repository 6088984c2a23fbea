#pragma once
// Mouse and wheel events sent straight to a widget, and pixel reads of grab().

#include <QApplication>
#include <QColor>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QWidget>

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

}  // namespace tovi::test
