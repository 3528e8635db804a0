#include "viewer/ui/PassPump.h"

#include "viewer/ui/Cursors.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <utility>
#include <vector>

namespace viewer {

namespace {

bool IsUserInput(QEvent::Type type) {
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
    case QEvent::ContextMenu:
        return true;
    default:
        return false;
    }
}

// Lets the picture's wheel and moves through, ends the pass on Esc and keeps
// the rest of the input, Esc included, for after the turn.
class PassInputFilter : public QObject {
  public:
    PassInputFilter(QWidget *picture, const std::function<void()> &endPass)
        : picture(picture), endPass(endPass) {}
    bool eventFilter(QObject *receiver, QEvent *event) override {
        const QEvent::Type type = event->type();
        if (!IsUserInput(type))
            return false;
        const bool onPicture = picture != nullptr && receiver == picture;
        if (onPicture && (type == QEvent::Wheel || type == QEvent::MouseMove))
            return false;
        // Esc also goes on to its receiver after the pass (a recording stops on it).
        if (type == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape &&
            endPass)
            endPass();
        kept.emplace_back(QPointer<QObject>(receiver), std::unique_ptr<QEvent>(event->clone()));
        return true;
    }
    // The input kept back goes to its receivers after the pass, in its order.
    void PostKept() {
        for (auto &[receiver, event] : kept)
            if (receiver)
                QCoreApplication::postEvent(receiver, event.release());
        kept.clear();
    }

  private:
    QPointer<QWidget> picture;
    std::function<void()> endPass;
    std::vector<std::pair<QPointer<QObject>, std::unique_ptr<QEvent>>> kept;
};

}  // namespace

void PumpDuringPass(QWidget *picture, const std::function<void()> &endPass) {
    ShowBusyCursor();
    PassInputFilter filter(picture, endPass);
    qApp->installEventFilter(&filter);
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    qApp->removeEventFilter(&filter);
    filter.PostKept();
}

}  // namespace viewer
