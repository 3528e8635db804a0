#pragma once

#include <QGroupBox>
#include <QStringList>

#include <functional>

class QButtonGroup;

// A captioned group of radio buttons with one selected index (-1 none), one
// below the other. onClick runs on the user's clicks only.
class TRadioGroup : public QGroupBox {
  public:
    explicit TRadioGroup(const QString &caption, const QStringList &items, QWidget *parent = nullptr);

    int ItemIndex() const;
    // Outside 0..items-1 nothing is selected.
    void SetItemIndex(int index);
    int ItemCount() const;
    std::function<void()> onClick;

  private:
    QButtonGroup *buttons = nullptr;
};
