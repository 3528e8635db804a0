#pragma once

// A user at the main picture: clicks and drags on the paint box, and the
// answers given in the drawing tools' text window, which is modal.

#include "viewer/model/VvComplete.h"
#include "viewer/ui/SlotPaintBox.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QDialog>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTabWidget>
#include <QTimer>

#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace viewer::testing {

class PictureUser {
  public:
    // The fixture's picture, found once its window exists; `now` is the
    // test's clock: a click comes well after any pan.
    PictureUser(SlotPaintBox *&box, std::uint32_t &now) : box(box), now(now) {}
    void MoveTo(QPoint at, Qt::MouseButtons buttons = Qt::NoButton) {
        QCursor::setPos(box->mapToGlobal(at));
        Send(QEvent::MouseMove, at, Qt::NoButton, buttons);
    }
    void Click(QPoint at) {
        MoveTo(at);
        now += 300;
        Send(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
        Send(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
    }
    void Drag(QPoint from, QPoint to) {
        MoveTo(from);
        Send(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
        MoveTo(to, Qt::LeftButton);
        Send(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
    }

    void Send(QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons) {
        QMouseEvent event(type, at, box->mapToGlobal(at), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(box, &event);
    }

  private:
    SlotPaintBox *&box;
    std::uint32_t &now;
};

// Runs `answer` on the text window once it is shown and no drawing pass runs
// (a pass lets events through, and the window does not close during one); a
// window that never shows fails the test.
inline void AnswerTextWindow(ViewComplete &view, std::function<void(QDialog &)> answer) {
    auto *poll = new QTimer;
    auto tries = std::make_shared<int>(0);
    QObject::connect(poll, &QTimer::timeout, [poll, tries, answer, &view] {
        for (QWidget *w : view.IsBusy() ? QWidgetList() : QApplication::topLevelWidgets())
            if (auto *form = qobject_cast<QDialog *>(w);
                form != nullptr && form->objectName() == "FormInputText" && form->isVisible()) {
                poll->stop();
                poll->deleteLater();
                answer(*form);
                return;
            }
        if (++*tries > 100000) {
            poll->stop();
            poll->deleteLater();
            ADD_FAILURE() << "the text window did not show";
        }
    });
    poll->start(0);
}

template <class T> T *Control(QWidget &parent, const char *name) {
    T *control = parent.findChild<T *>(name);
    if (control == nullptr)
        ADD_FAILURE() << name;
    return control;
}

// The "Variable value" page: the text before, a variable, a format code, the text after.
inline void FillValuePage(QDialog &form, const QString &before, const QString &variable,
                          const QString &format, const QString &after) {
    auto *page = Control<QTabWidget>(form, "PageControlText");
    auto *textBefore = Control<QLineEdit>(form, "EditTextBefore");
    auto *name = Control<QComboBox>(form, "ComboBoxVarName");
    auto *code = Control<QComboBox>(form, "ComboBoxFormat");
    auto *textAfter = Control<QLineEdit>(form, "EditTextAfter");
    if (!page || !textBefore || !name || !code || !textAfter)
        return;
    page->setCurrentIndex(1);
    textBefore->setText(before);
    name->setCurrentText(variable);
    code->setCurrentText(format);
    textAfter->setText(after);
}

// A pixel over a cell of the mesh, found through the picture's owners.
inline QPoint OverACell(SlotPaintBox &box, ViewComplete &view, QPoint from) {
    const DrawingSlot &slot = box.OwnSlot();
    for (int y = from.y(); y < box.height(); y += 3)
        for (int x = from.x(); x < box.width(); x += 3) {
            std::int32_t cell = slot.GetSlotOwner(x, y);
            view.CheckCellNumber(cell);
            if (cell > 0)
                return {x, y};
        }
    return {-1, -1};
}

// The pixel where a variable is highest in the frame shown.
inline QPoint HighestSpot(const QWidget &box, ViewComplete &view, const std::string &variable) {
    const int n = view.FindVariable(variable);
    QPoint best(-1, -1);
    double highest = -1e300;
    for (int y = 0; y < box.height(); y += 4)
        for (int x = 0; x < box.width(); x += 4) {
            double mx = 0, my = 0, value = 0;
            bool found = false;
            view.Unproject(std::abs((x - view.xOffset) / view.scale), (y - view.yOffset) / view.scale, mx, my);
            view.ValueAtPoint(0, n, mx, my, value, found);
            if (found && value > highest) {
                highest = value;
                best = {x, y};
            }
        }
    return best;
}

}  // namespace viewer::testing
