/*
 * Finds the pictures by name among the Qt resources under :/circuit.
 */
#include "circuit/ui/Pictures.h"

#include <QPixmap>

QIcon ToolGlyph(const char *name) { return QIcon(QStringLiteral(":/circuit/glyphs/%1.png").arg(QLatin1String(name))); }

QCursor CircuitCursor(int number) {
    struct Shape {
        const char *name;
        int hotX, hotY;
    };
    // Pointers aim with their tip; the others at their centre.
    static const Shape shapes[9] = {{"CRMAIN", 1, 1},  {"CRMOVE", 16, 16}, {"CRCROSS", 16, 16},
                                    {"CRWATCH", 1, 1}, {"CRDEL", 1, 1},    {"CRZERO", 1, 1},
                                    {"CRBREAK", 1, 1}, {"CRUNION", 1, 1},  {"CRDRAG", 16, 16}};
    // Any number outside 0..8 takes entry 0, so -1 and 9 both give CRMAIN.
    const Shape &shape = shapes[number >= 0 && number <= 8 ? number : 0];
    const QPixmap picture(QStringLiteral(":/circuit/cursors/%1.png").arg(QLatin1String(shape.name)));
    // A picture that cannot be loaded gives a null pixmap; the plain arrow then keeps the pointer
    // visible.
    if (picture.isNull())
        return QCursor(Qt::ArrowCursor);
    return QCursor(picture, shape.hotX, shape.hotY);
}
