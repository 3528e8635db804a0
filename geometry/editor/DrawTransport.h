#pragma once

#include <QWidget>

// The "Blocks" page (page 2 "TRANSPORT"). Its tools come with the Blocks page
// itself; until then it is an empty form that the page manager docks and switches.
class TFormTransport final : public QWidget {
  public:
    explicit TFormTransport(QWidget *parent = nullptr);
};
