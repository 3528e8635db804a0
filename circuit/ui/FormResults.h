#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>
#include <string>

struct OResult;
class QCustomPlot;
class QCPGraph;
class QPlainTextEdit;
class QTabWidget;
namespace electric {
class TRwLib;
}

// The results window: the voltage and current of one element, the light power,
// the spectrum and the solver's report of the last run, each chart savable as a
// text table. A tool window of the circuit panel, moved and sized by the user;
// closing it only hides it.
class TForm1 : public QWidget {
  public:
    // Pages by number, the hidden "Watch" page included.
    enum Page { Contact = 0, Watch = 1, LedPower = 2, Spectrum = 3, Result = 4 };
    using Warn = std::function<void(const std::u16string &text, const std::u16string &caption)>;

    TForm1(const OResult &results, electric::TRwLib &rw, Warn warn, QWidget *owner);

    // At the owner's top right, 5 pixels from its edges.
    void PlaceOnOwner();
    // The panel the window belongs to (its parent until Comm ties it to the
    // panel's top-level window).
    QWidget *Owner() const { return owner; }
    void FillRunResults();
    // The curves of element (its index): nodes a and b, kind, direction (1 or -1) and id.
    void ShowElementResults(int element, int a, int b, int kind, int direction, int id);
    void ClearCurves();
    // Chooses the visible pages, makes the preferred one (or the first with
    // content for a negative number) active and shows the window, while its
    // owner is on show (else once the owner shows again, FollowOwner).
    void ShowPage(int preferred);
    // The window goes with its panel: hidden with it, and back with it when it
    // was on show.
    void FollowOwner(bool ownerShown);
    // Hidden until the next ShowPage (results cleared, or the user closed it).
    void Withdraw();
    int ActivePage() const;
    bool PageVisible(int page) const;

    // The active page's chart as a text table (the "Result" page writes an
    // empty file). False, with a box, when the file cannot be written.
    bool SaveChart(const std::u16string &file);
    // Asks for the file of a save (empty: cancelled); tests answer it.
    std::function<QString()> askFile;

  protected:
    void closeEvent(QCloseEvent *event) override;

  private:
    QWidget *MakeContactPage();
    void AddSaveMenu(QCustomPlot *chart);
    void SaveChartClick();

    QPointer<QWidget> owner;
    // Shown by ShowPage and not withdrawn since.
    bool wanted = false;
    const OResult &results;
    electric::TRwLib &rw;
    Warn warn;
    QTabWidget *pages = nullptr;
    QCustomPlot *chart1 = nullptr, *chart2 = nullptr, *chart4 = nullptr, *chart5 = nullptr;
    QCPGraph *series1 = nullptr, *series2 = nullptr, *fastLine1 = nullptr, *fastLine2 = nullptr;
    QCPGraph *series3 = nullptr, *series4 = nullptr, *series5 = nullptr;
    QPlainTextEdit *memo = nullptr;
};
