#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>

#include <map>
#include <vector>

class QWidget;

namespace comm {

// Windows tied to host windows: fitted children that fill their parent and follow
// its size, and tool windows that belong to a parent's top-level window. Also the
// last known position of every window Comm has seen. Ties end when either window
// is destroyed. GUI thread only.
class WindowTies : public QObject {
  public:
    WindowTies() = default;

    // The window becomes a borderless child of the parent, filling it.
    void TieFitted(QWidget *window, QWidget *parent);
    // The window becomes a tool window above the parent's top-level window.
    void TieTool(QWidget *window, QWidget *parent);
    void Untie(QWidget *window);

    void FitAll();
    void RepaintAll();

    // Current position of a live window Comm knows, else the last one seen.
    bool Position(const QWidget *window, QPoint &position) const;
    void Move(QWidget *window, QPoint position);

  protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

  private:
    struct TieEntry {
        QPointer<QWidget> window;
        QPointer<QWidget> parent;
        bool fitted;
    };

    void Add(QWidget *window, QWidget *parent, bool fitted);
    void Prune();
    static void Fit(const TieEntry &tie);

    std::vector<TieEntry> ties;
    std::map<const QWidget *, QPoint> positions;
};

}  // namespace comm
