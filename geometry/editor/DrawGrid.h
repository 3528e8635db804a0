#pragma once

#include <QWidget>

// The "Grids" page (page 3 "GRID"). Its tools come with the Grids page itself;
// until then it is an empty form that the page manager docks and switches.
class TFormGrid final : public QWidget {
  public:
    explicit TFormGrid(QWidget *parent = nullptr);
};
