#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

class QLineEdit;

namespace viewer {

class ViewComplete;

// "Reference vector": the value the reference vector of the active pair
// stands for (fixed-value mode). At most one exists; it frees itself on close.
class TFormRefVectInput : public QWidget {
  public:
    TFormRefVectInput(ViewComplete &view, std::function<void()> redraw, QWidget *owner);
    static TFormRefVectInput *Instance();

    // Takes the typed value; false (with its box) when refused.
    bool ApplyParam();
    QLineEdit &Input() { return *editInput; }

  protected:
    void showEvent(QShowEvent *event) override;

  private:
    ViewComplete &view;
    std::function<void()> redraw;
    QPointer<QWidget> owner;
    bool shownOnce = false;
    QLineEdit *editInput = nullptr;
};

}  // namespace viewer
