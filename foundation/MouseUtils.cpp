/*
 * Reads and moves the global cursor through QCursor, doing so only when the running application
 * object is a QGuiApplication.
 */
#include "foundation/MouseUtils.h"

#include <QCursor>
#include <QGuiApplication>

namespace {

bool HaveGui() { return qobject_cast<QGuiApplication *>(QCoreApplication::instance()) != nullptr; }

}  // namespace

void GetMousePos(int &x, int &y) {
    x = 0;
    y = 0;
    if (!HaveGui())
        return;
    QPoint p = QCursor::pos();
    x = p.x();
    y = p.y();
}

void SetMousePos(int x, int y) {
    if (HaveGui())
        QCursor::setPos(x, y);
}
