#pragma once

#include <QObject>
#include <QStringList>

#include <functional>

class QButtonGroup;
class QGroupBox;
class QWidget;

namespace viewer {

// A captioned group of radio buttons with an item index (from 0; -1 none),
// named after the group: the box is `name`, the buttons `name`_0, _1, ...
// Owned by its box, so it goes with the window.
class RadioGroup : public QObject {
  public:
    RadioGroup(QWidget *parent, const char *name, const QString &caption,
               const QStringList &items);
    QGroupBox *Box() const { return box; }
    int ItemIndex() const;
    void SetItemIndex(int index);
    std::function<void()> onClick;

  private:
    QGroupBox *box;
    QButtonGroup *buttons;
};

}  // namespace viewer
