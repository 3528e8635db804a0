#pragma once

#include <QDialog>
#include <QString>

class QListWidget;
class QPushButton;

namespace viewer {

class FolderBrowser;

// "Load Active Regions": browse to a folder, pick a series of results files by
// its name ("led" for led(10).cgs, led(20).cgs, ...), choose and order its
// files. Result() holds the chosen paths, each followed by ";".
class TFormSelCpFiles : public QDialog {
  public:
    TFormSelCpFiles(const QString &startFolder, QWidget *owner = nullptr);

    const QString &Result() const { return result; }
    void FillCpFiles();
    // Swaps the selected file with its neighbour above (-1) or below (+1).
    void MoveCpFiles(int step);
    void AcceptSelect();
    FolderBrowser *Browser() const { return browser; }

  protected:
    // The dialog sees Enter before its lists do.
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

  private:
    void CheckAll(bool checked);
    void Enter();

    FolderBrowser *browser = nullptr;
    QListWidget *files = nullptr;
    QPushButton *buttons[5] = {};
    QString result;
};

// Shows the dialog modally; the chosen paths each followed by ";", empty when cancelled.
QString SelectSeriesFiles(QWidget *owner, const QString &startFolder);

}  // namespace viewer
