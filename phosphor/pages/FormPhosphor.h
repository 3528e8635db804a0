#pragma once

#include "phosphor/module/GlowmixModule.h"
#include "phosphor/pages/ChartHelpers.h"
#include "phosphor/pages/FieldGate.h"
#include "phosphor/pages/QtControls.h"
#include "phosphor/pages/Staleness.h"
#include "phosphor/services/LogMaster.h"
#include "phosphor/services/Module.h"

#include <QWidget>

#include <array>
#include <memory>
#include <optional>
#include <vector>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPushButton;
class QTabWidget;
class QTimer;

// The phosphor editor page: the project's phosphors on the left, the selected
// phosphor's twelve property panels on the right, one at a time, each with its
// description, its values, an "Apply" that builds the property's table and a
// chart of it. An edit greys out the charts of everything built from the edited
// property and enables their "Apply" again. The page is the message log's window
// and while it is open both pages keep their widths in the settings file.
class TForm_Phosphor : public QWidget, public LogWindow, public CalculationProgressSink {
  public:
    TForm_Phosphor(TGlowmixModule &module, ControlStore &store);
    ~TForm_Phosphor() override;
    TForm_Phosphor(const TForm_Phosphor &) = delete;
    TForm_Phosphor &operator=(const TForm_Phosphor &) = delete;

    // What the exports ask of the page.
    void ShowIn(void *applicationWindow, void *parentWindow);
    int NChanges() const { return changes; }
    void ClearPage();
    void BeginLoad();
    void EndLoad();
    void OnShowPage();
    void Close();
    void SetBusy(bool busy);

    // LogWindow: the log protocol.
    void SendLogMessage(unsigned message, std::intptr_t wParam, std::intptr_t lParam) override;
    // CalculationProgressSink: the wait panel of the Mie builds.
    void ShowWait(const std::u16string &text) override;
    void SetProgress(int percent) override;
    void HideWait() override;

    // The controls into the phosphor at index; false when a changed field was
    // refused (with a box naming it) and kept its stored value.
    bool StorePhosphor(int index);
    void ShowPhosphor(int index);
    // Shows the two cross sections' stored pair, or none of it when its two values differ.
    void ShowCrossSectionPair(const Wstring_base &params);
    void FillPhosphorList(int index);
    void SelectPhosphor(int index);
    void ShowProperty(int k);
    void ReloadFunctionLists();
    void MarkStale(int q);
    void MarkUnused();
    void ClearCharts(int k);
    bool ShowTables(int index, int k);

    void NewPhosphor();
    void RenamePhosphor();
    void CopyPhosphor();
    void DeletePhosphor();
    void ImportPhosphors();
    void ApplyProperty(int k);
    void CalculateAllProperties();
    void ChartSettings();
    void SaveChart();
    // Writes the current property's chart as a text table (".txt" added to a
    // name without a dot).
    void SaveChartTo(const QString &name);
    void TogglePolarScale();

    int Selected() const { return selected; }
    int CurrentProperty() const { return currentProperty; }
    QCustomPlot *ChartOf(int k) const;
    TArrowSeriesArray &PolarPattern() { return *polarPattern; }
    TSeriesArray &GeneralPattern() { return *generalPattern; }
    // The polar menu's toggle text as it reads when opened.
    QString PolarToggleText() const;

  protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

  private:
    struct Panel {
        QWidget *panel = nullptr;
        RadioGroupBox *description = nullptr;
        std::vector<QWidget *> subPanels;  // per description index, may be null
        QPushButton *apply = nullptr;
        QCustomPlot *chart = nullptr;
        QCPGraph *series = nullptr;
    };

    void BuildLeft(QWidget *parent);
    QWidget *BuildNavigation();
    void BuildPanels(QWidget *area);
    QCustomPlot *MakeChart(QWidget *parent, const QString &name, const QString &xTitle, const QString &yTitle);
    QLineEdit *AddEditControl(QWidget *parent, class QFormLayout *form, const char16_t *key, const char16_t *caption,
                              const char16_t *defaultText, int k);
    QComboBox *AddComboControl(QWidget *parent, class QFormLayout *form, const char16_t *key,
                               const char16_t *caption, const char16_t *defaultText, int k, bool list,
                               const QStringList &items, bool withLabel = true);
    // The peak approximation's formula over its group "Parameters" (the peak, the
    // two widths and the exponent keys).
    QWidget *AddPeakParameters(QWidget *parent, const char *groupName, const std::array<const char16_t *, 4> &keys,
                               const char16_t *alphaDefault, int k);
    RadioGroupBox *AddDescription(Panel &panel, const char16_t *key, const QString &caption, const QStringList &items,
                                  int k);
    void DescriptionChanged(int k, int index);
    // An edit of a field of property k's panel, counted for the field's key.
    void PropertyEdited(int k, const std::u16string &key);
    // Counts a change unless the page is suspended; true when counted.
    bool IncChanges();
    void ShowVolumeFraction();
    void UpdateListButtons();
    PhosphorDescriptions Descriptions() const;
    int DescriptionIndex(int k) const;
    void MarkProperty(int k, const PhosphorDescriptions &d);
    TPhosphor *SelectedPhosphor();
    void ApplyChartSettingsFromSet();
    void NavigationClicked(QListWidget *list, const std::array<int, 4> &properties);
    bool TabRing(QWidget *from);
    void ShowModelError(const std::u16string &error);
    void ShowMessage(const std::u16string &text, const char16_t *caption);
    // After a change of the phosphor list: the list refilled with index selected
    // and shown, and the conversion page showing its medium again.
    void ShowListChange(int index);
    // The name of a new phosphor or a copy: free, else refused with "New Phosphor".
    std::optional<std::u16string> AskNewPhosphorName();

    TGlowmixModule &module;
    int changes = 0;
    // A built table went out of date since the fields were last stored: that
    // changes what Save writes, whatever the fields hold then.
    bool tablesStaled = false;
    UnstoredEdits unstoredEdits;
    int suspended = 0;
    int selected = -1;
    int currentProperty = -1;
    bool firstShowDone = false;
    bool busy = false;

    // The stored widths of the "Phosphors" group and the navigation panel; they
    // follow the user's drags of the splitters.
    int phosphWidth = 140;
    int propListWidth = 230;
    QGroupBox *groupPhosphors = nullptr;
    QListWidget *listNames = nullptr;
    QPushButton *buttonNew = nullptr;
    QPushButton *buttonRename = nullptr;
    QPushButton *buttonDelete = nullptr;
    QMenu *listMenu = nullptr;
    QAction *menuRename = nullptr;
    QAction *menuCopy = nullptr;
    QAction *menuDelete = nullptr;
    QGroupBox *groupPhosphor = nullptr;
    QTabWidget *tabs = nullptr;
    QWidget *navigation = nullptr;
    QListWidget *listParameters = nullptr;
    QListWidget *listOptical = nullptr;
    QListWidget *listConversion = nullptr;
    QListWidget *listScattering = nullptr;
    QLineEdit *editTemperature = nullptr;
    QLineEdit *editVolumeFraction = nullptr;
    QPushButton *buttonCalculateAll = nullptr;
    QCustomPlot *polarChart = nullptr;
    QCustomPlot *generalChart = nullptr;
    RadioGroupBox *patternMode = nullptr;
    QMenu *chartMenu = nullptr;
    QMenu *polarMenu = nullptr;
    QAction *polarToggle = nullptr;
    QTimer *labelTimer = nullptr;
    std::array<Panel, PropertyCount> panels;
    std::unique_ptr<TArrowSeriesArray> polarPattern;
    std::unique_ptr<TSeriesArray> generalPattern;
    ControlStore &store;
    std::vector<std::pair<QWidget *, QString>> keyedControls;  // for the Tab rings
};
