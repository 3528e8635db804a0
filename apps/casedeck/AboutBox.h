#pragma once

#include <QDialog>

struct HostLibraries;

// Help → About: the hub's caption and version, then its about lines.
class AboutBox : public QDialog {
  public:
    AboutBox(QWidget *parent, HostLibraries &libraries);
};
