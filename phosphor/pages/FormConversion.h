#pragma once

#include "phosphor/module/GlowmixModule.h"
#include "phosphor/pages/ChartHelpers.h"
#include "phosphor/pages/FieldGate.h"
#include "phosphor/pages/QtControls.h"

#include <QWidget>

#include <memory>
#include <vector>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QTimer;

// Sums of `factor` consecutive bins of values[0..n-1]: n / factor bins; the old
// bins left over at the end are dropped. Empty when there is no whole new bin.
std::vector<double> RebinValues(const std::vector<double> &values, int n, int factor);

// Puts a panel one pixel above the chart's legend, right-aligned with it (at the
// axis rectangle's top right corner while no legend shows).
void PlaceSmoothingPanel(QWidget &panel, const QCustomPlot &chart);

// The conversion-medium page: the project's media, the phosphors each one holds
// (ticked in the list of all phosphors), the settings of the slab test common to
// all media, and "Run", which tests the selected medium on this thread and shows
// its spectra, final pattern, lengths and report. While the test runs only
// "Stop" can be used.
class TForm_Conversion : public QWidget, public TestProgressSink {
  public:
    TForm_Conversion(TGlowmixModule &module, ControlStore &store);
    ~TForm_Conversion() override;
    TForm_Conversion(const TForm_Conversion &) = delete;
    TForm_Conversion &operator=(const TForm_Conversion &) = delete;

    // What the exports ask of the page.
    void ShowIn(void *applicationWindow, void *parentWindow);
    int NChanges() const { return changes; }
    void ClearPage();
    void BeginLoad() { ++suspended; }
    void ShowLoaded();
    void Close();
    void SetBusy(bool busy);
    void ReloadSpectrumList();
    void RefillPhosphors();

    // TestProgressSink: the slab test's progress; false once "Stop" was pressed.
    bool Report(int percent) override;

    // The test settings and the ticks into the media; false when a changed field
    // was refused (with a box naming it) and kept its stored value.
    bool StoreMedium(int index);
    void ShowMedium(int index);
    void FillMediumList(int index);
    void SelectMedium(int index);
    void ShowResults(int index);
    void NewMedium();
    void RenameMedium();
    void DeleteMedium();
    void RunTest();

    int Selected() const { return selected; }

  protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

  private:
    QLineEdit *AddEdit(QWidget *parent, class QFormLayout *form, const char16_t *key, const char16_t *caption,
                       const char16_t *defaultText);
    QCustomPlot *MakeChart(QWidget *parent, const QString &name, const QString &xTitle, const QString &yTitle);
    // Counts a change unless the page is suspended; true when counted.
    bool IncChanges();
    void StoreOnLeaving(QWidget *field);
    // The ticks of the phosphor list from the medium at index, and back.
    void ShowTicks(int index);
    void StoreTicks(int index);
    void SpectrumChanged();
    void PlaceSpectrumStrip();
    void ChartSettings();
    void SaveChart();
    QCustomPlot *MenuChart(const char16_t *&key) const;
    void ShowMessage(const std::u16string &text, const char16_t *caption);

    TGlowmixModule &module;
    ControlStore &store;
    int changes = 0;
    UnstoredEdits unstoredEdits;
    int suspended = 0;
    int selected = -1;
    bool running = false;

    // The stored widths of the left panel and the "Conversion Mediums" group;
    // they follow the user's drags of the splitters.
    int conversWidth = 400;
    int convWidth = 200;
    QWidget *left = nullptr;
    QGroupBox *groupMedia = nullptr;
    QListWidget *listNames = nullptr;
    QPushButton *buttonNew = nullptr;
    QPushButton *buttonRename = nullptr;
    QPushButton *buttonDelete = nullptr;
    QGroupBox *groupPhosphors = nullptr;
    QListWidget *listPhosphors = nullptr;
    QGroupBox *groupTest = nullptr;
    QComboBox *comboSpectrum = nullptr;
    QLineEdit *editCurrent = nullptr;
    QLabel *labelCurrent = nullptr;
    QPushButton *buttonRun = nullptr;
    QWidget *progressStrip = nullptr;
    QLabel *labelProgress = nullptr;
    QProgressBar *progressBar = nullptr;
    QPushButton *buttonStop = nullptr;
    QGroupBox *groupResults = nullptr;
    QTabWidget *resultTabs = nullptr;
    QCustomPlot *chartSpectrum = nullptr;
    QCustomPlot *chartPattern = nullptr;
    QCustomPlot *chartLength = nullptr;
    QLabel *spectrumStrip = nullptr;
    QComboBox *smoothSpectrum = nullptr;
    QComboBox *smoothPattern = nullptr;
    QPlainTextEdit *report = nullptr;
    QMenu *chartMenu = nullptr;
    QTimer *timer = nullptr;
    QCPGraph *forward = nullptr;
    QCPGraph *backward = nullptr;
    QCPGraph *scatteringLength = nullptr;
    QCPGraph *absorptionLength = nullptr;
    QCPGraph *extinctionLength = nullptr;
    std::unique_ptr<ChartLabels> patternLabels;
    std::unique_ptr<ChartSegments> patternGrid;
    std::unique_ptr<ChartSegments> patternLine;
    std::unique_ptr<ChartSegments> finalPattern;
};
