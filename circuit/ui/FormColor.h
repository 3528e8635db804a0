#pragma once

#include <QDialog>

#include <cstdint>
#include <functional>

class OSettings;
class QComboBox;

// The six colours of the circuit canvas. Apply puts them on the canvas; Cancel
// keeps what was applied before.
class TFormColor : public QDialog {
  public:
    // applied runs after each Apply (the page repaints).
    TFormColor(OSettings &canvas, std::function<void()> applied, QWidget *parent = nullptr);

    // A picker's colour as 0x00BBGGRR.
    static std::uint32_t Selected(const QComboBox *box);
    static void Select(QComboBox *box, std::uint32_t colour);

  private:
    void Apply();

    OSettings &canvas;
    std::function<void()> applied;
    QComboBox *boxes[6] = {};
};
