/*
 * Builds the page on which conversion mediums are kept, their phosphors ticked and a ray test run,
 * with the results drawn in three charts and a text report. Commands follow one path: StoreMedium
 * puts fields and ticks into the module, FillMediumList and SelectMedium move the selection, and
 * ShowMedium fills the page again, ending in ShowResults. The depth counter "suspended" marks
 * changes made by the program, so that IncChanges counts only the user's edits. RunTest stores and
 * checks the settings, then runs the module's test, during which Report keeps the window alive and
 * passes on a press of "Stop".
 */
#include "phosphor/pages/FormConversion.h"

#include "phosphor/module/Formeditparam.h"
#include "phosphor/module/ValueChecks.h"
#include "phosphor/pages/FieldGate.h"
#include "phosphor/pages/FormChartSett.h"
#include "phosphor/pages/FormInput.h"
#include "foundation/LeavingField.h"
#include "phosphor/services/Binders.h"
#include "phosphor/services/Module.h"
#include "platform/IniFile.h"

#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTime>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

const char *const IniSection = "Conversion Medium";

QString Param(const Wstring_base &text, const char16_t *key) {
    std::u16string value;
    text.GetParam(key, value);
    return QString::fromStdU16String(value);
}

} // namespace

// Adds up groups of "factor" neighbouring bins; the result holds sums, not averages. A remainder
// that fills no whole group is dropped: n = 10 and factor = 3 give 3 bins from values 0 to 8, and
// value 9 is left out. A factor above n gives no bins, which callers must expect.
std::vector<double> RebinValues(const std::vector<double> &values, int n, int factor) {
    std::vector<double> bins;
    // Keeps the division below from a zero factor and the loop from reading past a table shorter
    // than the n it claims.
    if (factor < 1 || n < 1 || static_cast<int>(values.size()) < n)
        return bins;
    const int count = n / factor;
    bins.assign(static_cast<std::size_t>(count), 0.0);
    for (int i = 0; i < count * factor; ++i)
        bins[static_cast<std::size_t>(i / factor)] += values[static_cast<std::size_t>(i)];
    return bins;
}

// Lines up the right edges of panel and legend, or of the axis rectangle when the legend is
// hidden. QRect::right() is the last pixel inside, hence the + 1. One row stays free below the
// panel: a legend top at 40 and a height of 24 put the panel at 15, so it covers rows 15 to 38 and
// row 39 is the gap.
void PlaceSmoothingPanel(QWidget &panel, const QCustomPlot &chart) {
    const QRect area = chart.legend->visible() ? chart.legend->outerRect() : chart.axisRect()->rect();
    const QPoint place(area.right() + 1 - panel.width(), area.top() - 1 - panel.height());
    // This runs after every replot, so the panel is moved only when its place really differs.
    if (panel.pos() != place)
        panel.move(place);
}

TForm_Conversion::TForm_Conversion(TGlowmixModule &owner, ControlStore &controlStore)
    : module(owner), store(controlStore) {
    setObjectName("Form_Conversion");
    setWindowTitle("Conversion");
    int smoothPatternIndex = 0, smoothSpectrumIndex = 0;
    if (module.PhosphorEditor()) {
        const platform::IniFile ini(EditorSettingsFile());
        // Stored widths are raised to the minimum, so a damaged or outdated entry cannot shrink a
        // pane to nothing. The bound for the left side is doubled because it holds two panes next
        // to each other.
        convWidth = std::max(ini.ReadInteger(IniSection, "ConvWidth", 200), MinimumPaneWidth);
        conversWidth = std::max(ini.ReadInteger(IniSection, "ConversWidth", 400), 2 * MinimumPaneWidth);
        smoothPatternIndex = ini.ReadInteger(IniSection, "SmoothPattern", 0);
        smoothSpectrumIndex = ini.ReadInteger(IniSection, "SmoothSpectrum", 0);
    }

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    left = new QWidget;
    left->setObjectName("PanelConvers");
    auto *leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    auto *lists = new QHBoxLayout;
    leftLayout->addLayout(lists, 1);

    groupMedia = new QGroupBox("Conversion Mediums");
    groupMedia->setObjectName("GroupBoxConvNames");
    groupMedia->setMinimumWidth(MinimumPaneWidth);
    listNames = new QListWidget(groupMedia);
    listNames->setObjectName("ListBoxConvNames");
    buttonNew = new QPushButton("New", groupMedia);
    buttonNew->setObjectName("BitBtnConvNew");
    buttonRename = new QPushButton("Rename", groupMedia);
    buttonRename->setObjectName("BitBtnConvRename");
    buttonDelete = new QPushButton("Delete", groupMedia);
    buttonDelete->setObjectName("BitBtnConvDelete");
    auto *mediaLayout = new QVBoxLayout(groupMedia);
    mediaLayout->addWidget(listNames, 1);
    for (QPushButton *b : {buttonNew, buttonRename, buttonDelete})
        mediaLayout->addWidget(b);
    groupPhosphors = new QGroupBox("List of Phosphors");
    groupPhosphors->setObjectName("GroupBoxConvPhosphors");
    listPhosphors = new QListWidget(groupPhosphors);
    listPhosphors->setObjectName("CheckListBoxPhosphors");
    auto *phosphorsLayout = new QVBoxLayout(groupPhosphors);
    phosphorsLayout->addWidget(listPhosphors);
    lists->addWidget(MakeSideSplitter("SplitterConvNames", groupMedia, groupPhosphors, KeptSide::First, &convWidth, left),
                     1);

    groupTest = new QGroupBox("Diagnostic of Conversion Medium", left);
    groupTest->setObjectName("PanelDiagnostic");
    auto *form = new QFormLayout(groupTest);
    AddEdit(groupTest, form, u"NRays", u"Number of Rays:", u"1e5");
    AddEdit(groupTest, form, u"Length", u"Box Length, $181$m:", u"100");
    AddEdit(groupTest, form, u"AbsCoef", u"Absorption Coefficient, 1/cm:", u"1e-3");
    // Makes one row of the test form and registers it under its key. The label starts without
    // text, as the caption goes to the registry along with it. With "list" true the user can only
    // pick an item; otherwise any text can be typed.
    auto addCombo = [&](const char16_t *key, const char16_t *caption, const char16_t *defaultText, bool list,
                        const QStringList &items) {
        auto *combo = new QComboBox(groupTest);
        combo->setObjectName(QString::fromStdU16String(key));
        combo->setEditable(!list);
        combo->addItems(items);
        auto *label = new QLabel(groupTest);
        label->setObjectName("Label" + combo->objectName());
        form->addRow(label, combo);
        module.registry.AddComboBox(store.Keep(MakeComboControl(combo)), store.Keep(MakeLabelControl(label)), key,
                                    caption, defaultText);
        module.registry.SetGroupFlag(key, 0);
        return combo;
    };
    addCombo(u"Distr", u"Emission Pattern:", u"Lambertian", true, {"Unidirectional", "Lambertian", "Isotropic"});
    // Starts without items, since ReloadSpectrumList fills it from the function library. It stays
    // editable because a plain wavelength such as the default 400 is allowed as well.
    comboSpectrum = addCombo(u"Spectrum", u"Test Spectrum:", u"400", false, {});
    StoreOnLeaving(comboSpectrum);
    AddEdit(groupTest, form, u"Temp", u"Temperature, K:", u"300");
    editCurrent = AddEdit(groupTest, form, u"Current", u"Current, mA:", u"0");
    // Finds the label by the name AddEdit gave it, "Label" plus the key. Renaming either one would
    // leave a null pointer here, which ClearPage then uses.
    labelCurrent = groupTest->findChild<QLabel *>("LabelCurrent");
    buttonRun = new QPushButton("Run", groupTest);
    buttonRun->setObjectName("BitBtnTestRun");
    form->addRow(buttonRun);
    leftLayout->addWidget(groupTest);

    progressStrip = new QWidget(left);
    progressStrip->setObjectName("PanelProgress");
    auto *strip = new QHBoxLayout(progressStrip);
    strip->setContentsMargins(0, 0, 0, 0);
    labelProgress = new QLabel("Completed: 0%", progressStrip);
    labelProgress->setObjectName("LabelProgress");
    progressBar = new QProgressBar(progressStrip);
    progressBar->setObjectName("ProgressBarTest");
    buttonStop = new QPushButton("Stop", progressStrip);
    buttonStop->setObjectName("BitBtnTestStop");
    strip->addWidget(labelProgress);
    strip->addWidget(progressBar, 1);
    strip->addWidget(buttonStop);
    leftLayout->addWidget(progressStrip);
    progressStrip->hide();
    groupResults = new QGroupBox;
    groupResults->setObjectName("GroupBoxResults");
    auto *results = new QHBoxLayout(groupResults);
    resultTabs = new QTabWidget(groupResults);
    resultTabs->setObjectName("PageControlTestResult");
    // A "Smoothing:" panel floats over its chart, right above the legend, which
    // moves down to make room for it.
    auto smoothing = [](QCustomPlot *chart, const char *name, int index) {
        auto *panel = new QWidget(chart);
        panel->setObjectName(QString(name).replace("ComboBox", "Panel"));
        auto *row = new QHBoxLayout(panel);
        row->setContentsMargins(0, 0, 0, 0);
        row->addWidget(new QLabel("Smoothing:", panel));
        auto *combo = new QComboBox(panel);
        combo->setObjectName(name);
        combo->addItems({"1", "2", "3", "4", "5"});
        // The combo index is one less than the smoothing factor, so 0 to 4 stand for factors 1 to
        // 5. A stored index out of that range is brought to the nearest end.
        combo->setCurrentIndex(std::clamp(index, 0, 4));
        row->addWidget(combo);
        // The panel needs its final size here, since its height enters the legend margin just
        // below.
        panel->adjustSize();
        QCPLayoutInset *inset = chart->axisRect()->insetLayout();
        QMargins margins = inset->margins();
        // The two extra pixels match PlaceSmoothingPanel, which leaves one free row between panel
        // and legend, so one more remains above the panel.
        margins.setTop(margins.top() + panel->height() + 2);
        inset->setMargins(margins);
        // The legend's rectangle is settled by the layout during a replot, so the panel can follow
        // it only afterwards.
        QObject::connect(chart, &QCustomPlot::afterReplot, panel, [chart, panel] { PlaceSmoothingPanel(*panel, *chart); });
        return combo;
    };

    auto *spectrumTab = new QWidget(resultTabs);
    auto *spectrumLayout = new QVBoxLayout(spectrumTab);
    chartSpectrum = MakeChart(spectrumTab, "ChartTestSpectrum", "Wavelength, nm", "Intensity");
    chartSpectrum->xAxis->setPadding(chartSpectrum->xAxis->padding() + 16);
    forward = chartSpectrum->addGraph();
    forward->setName("Forward");
    SetGraphColour(forward, 0x0000FF);
    backward = chartSpectrum->addGraph();
    backward->setName("Backward");
    SetGraphColour(backward, 0xFF0000);
    chartSpectrum->legend->setVisible(true);
    spectrumStrip = new QLabel(chartSpectrum);
    spectrumStrip->setObjectName("PaintBoxTestSpectrum");
    // The strip shows the wavelengths of the visible axis range, so a zoom or a resize has to
    // repaint it; both end in a replot.
    connect(chartSpectrum, &QCustomPlot::afterReplot, this, [this] { PlaceSpectrumStrip(); });
    smoothSpectrum = smoothing(chartSpectrum, "ComboBoxSmoothSpectrum", smoothSpectrumIndex);
    spectrumLayout->addWidget(chartSpectrum, 1);
    resultTabs->addTab(spectrumTab, "Spectrum");

    auto *patternTab = new QWidget(resultTabs);
    auto *patternLayout = new QVBoxLayout(patternTab);
    chartPattern = new QCustomPlot(patternTab);
    chartPattern->setObjectName("ChartTestPattern");
    SetupChartFrame(*chartPattern);
    patternLabels = std::make_unique<ChartLabels>(*chartPattern);
    patternGrid = std::make_unique<ChartSegments>(*chartPattern, chartPattern->xAxis, chartPattern->yAxis);
    patternLine = std::make_unique<ChartSegments>(*chartPattern, chartPattern->xAxis, chartPattern->yAxis);
    finalPattern = std::make_unique<ChartSegments>(*chartPattern, chartPattern->xAxis, chartPattern->yAxis);
    finalPattern->Curve()->setName(" Final Pattern");
    finalPattern->Curve()->setPen(QPen(ColourFromBgr(DrawnSeriesColour), 2));
    SetupPolarChart(*chartPattern, patternLabels.get(), patternGrid.get(), patternLine.get());
    DrawPolarGrid(patternLabels.get(), patternGrid.get(), nullptr, 12, 10, 1, true);
    finalPattern->Curve()->addToLegend();
    chartPattern->legend->setVisible(true);
    smoothPattern = smoothing(chartPattern, "ComboBoxSmoothPattern", smoothPatternIndex);
    patternLayout->addWidget(chartPattern, 1);
    resultTabs->addTab(patternTab, "Pattern");

    auto *lengthTab = new QWidget(resultTabs);
    auto *lengthLayout = new QVBoxLayout(lengthTab);
    chartLength = MakeChart(lengthTab, "ChartSctLength", "Wavelength, nm", "Length, um");
    scatteringLength = chartLength->addGraph();
    scatteringLength->setName("Scattering Length ");
    SetGraphColour(scatteringLength, SeriesColorOf(1));
    absorptionLength = chartLength->addGraph();
    absorptionLength->setName("Absorption Length ");
    SetGraphColour(absorptionLength, SeriesColorOf(2));
    extinctionLength = chartLength->addGraph();
    extinctionLength->setName("Extinction Length ");
    SetGraphColour(extinctionLength, DrawnSeriesColour);
    chartLength->legend->setVisible(true);
    lengthLayout->addWidget(chartLength, 1);
    resultTabs->addTab(lengthTab, "Extinction Length");
    results->addWidget(resultTabs, 3);

    report = new QPlainTextEdit(groupResults);
    report->setObjectName("MemoReport");
    report->setReadOnly(true);
    report->setFont(QFont("DejaVu Sans Mono", 9));
    results->addWidget(report, 2);
    left->setMinimumWidth(2 * MinimumPaneWidth);
    layout->addWidget(MakeSideSplitter("SplitterConvers", left, groupResults, KeptSide::First, &conversWidth, this));

    chartMenu = new QMenu(this);
    chartMenu->addAction("Settings", this, [this] { ChartSettings(); })->setObjectName("PopMenuSettings");
    chartMenu->addAction("Save", this, [this] { SaveChart(); })->setObjectName("PopMenuChartSave");

    // Gathers bursts of events: each start() begins the 100 ms anew, so dragging the window edge
    // refits the charts once, after the last resize.
    timer = new QTimer(this);
    timer->setInterval(100);
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, this, [this] {
        // The first replot is immediate and brings the layout to the present widget size, which
        // the fitting relies on. The second one, queued, draws the axes as fitted.
        chartPattern->replot();
        FitPolarAxes(*chartPattern, 1, true);
        chartPattern->replot(QCustomPlot::rpQueuedReplot);
        AdjustAxisLabels(*chartLength);
        chartLength->replot(QCustomPlot::rpQueuedReplot);
    });
    // The overload without an argument is chosen on purpose: start(int) would take the tab index
    // as the interval in milliseconds. A chart may get its real size only when its tab is first
    // shown, hence the refit.
    connect(resultTabs, &QTabWidget::currentChanged, timer, qOverload<>(&QTimer::start));
    // Undoing a zoom of the pattern: the axes fitted again, so that circles stay round.
    connect(chartPattern, &QCustomPlot::mouseDoubleClick, timer, qOverload<>(&QTimer::start));
    chartPattern->installEventFilter(this);
    chartSpectrum->installEventFilter(this);
    // The test fields form a ring: Tab on "Run" goes back to the number of rays.
    buttonRun->installEventFilter(this);

    // The old medium is stored before the selection moves, because the ticks on screen still
    // belong to it. In the other order they would be written into the medium just clicked. A
    // refused field does not hold the selection back.
    connect(listNames, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) {
        const int row = listNames->row(item);
        StoreMedium(selected);
        SelectMedium(row);
        ShowMedium(selected);
    });
    // A tick is the medium's content: it goes into the medium at once, so that no
    // refill of the list can lose it, and it is an edit to save.
    connect(listPhosphors, &QListWidget::itemChanged, this, [this] {
        // ShowTicks sets the check states one by one and each change lands here. Without this test
        // a half-filled list would be stored over the medium's own lines.
        if (suspended > 0)
            return;
        StoreTicks(selected);
        IncChanges();
    });
    connect(buttonNew, &QPushButton::clicked, this, [this] { NewMedium(); });
    connect(buttonRename, &QPushButton::clicked, this, [this] { RenameMedium(); });
    connect(buttonDelete, &QPushButton::clicked, this, [this] { DeleteMedium(); });
    connect(buttonRun, &QPushButton::clicked, this, [this] { RunTest(); });
    // The disabled button is itself the stop request: Report returns its enabled state to the
    // running test.
    connect(buttonStop, &QPushButton::clicked, this, [this] { buttonStop->setEnabled(false); });
    connect(comboSpectrum, &QComboBox::currentTextChanged, this, [this] { SpectrumChanged(); });
    for (const char *name : {"Distr"})
        connect(groupTest->findChild<QComboBox *>(name), &QComboBox::currentTextChanged, this,
                [this] { IncChanges(); });

    ClearPage();
    SetTestProgressSink(this);
    suspended = 0;
}

TForm_Conversion::~TForm_Conversion() {
    if (SetTestProgressSink(nullptr) != this)
        SetTestProgressSink(nullptr);
}

// Adds an edit and its label to the form and registers both under the key. Each edit by the user
// is counted twice, in "changes" for the whole page and in unstoredEdits under its key, so that
// StoreMedium can take back exactly the counts of a field that was refused or ended up unchanged.
QLineEdit *TForm_Conversion::AddEdit(QWidget *parent, QFormLayout *form, const char16_t *key, const char16_t *caption,
                                     const char16_t *defaultText) {
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromStdU16String(key));
    auto *label = new QLabel(parent);
    label->setObjectName("Label" + edit->objectName());
    form->addRow(label, edit);
    module.registry.AddEdit(store.Keep(MakeEditControl(edit)), store.Keep(MakeLabelControl(label)), key, caption,
                            defaultText);
    module.registry.SetGroupFlag(key, 0);
    // The lambda owns a copy of the key, so it does not depend on the lifetime of the caller's
    // pointer. Texts set while the page is suspended are counted in neither place.
    connect(edit, &QLineEdit::textChanged, this, [this, key = std::u16string(key)] {
        if (IncChanges())
            unstoredEdits.Count(key);
    });
    StoreOnLeaving(edit);
    return edit;
}

// Leaving a field puts it into the settings, where a text that is no value of
// the field is refused at once.
void TForm_Conversion::StoreOnLeaving(QWidget *field) {
    // Focus can move while the page is being filled, and also during a test, when Report handles
    // pending events. Storing then would write half-filled fields or change the settings under the
    // running test.
    OnLeavingField(field, [this] {
        if (suspended == 0 && !running)
            StoreMedium(selected);
    });
}

// Serves the two charts with plain axes. The pattern chart is built separately, so it gets neither
// this note nor the context menu, and its double click goes to the refit timer instead.
QCustomPlot *TForm_Conversion::MakeChart(QWidget *parent, const QString &name, const QString &xTitle,
                                         const QString &yTitle) {
    auto *chart = new QCustomPlot(parent);
    chart->setObjectName(name);
    SetupChartFrame(*chart);
    chart->xAxis->setLabel(xTitle);
    chart->yAxis->setLabel(yTitle);
    AddEmptyChartNote(*chart, "Press Run to test the medium");
    ResetZoomOnDoubleClick(*chart);
    chart->setContextMenuPolicy(Qt::CustomContextMenu);
    // The menu acts on the chart of the current tab, found by MenuChart, not on the chart passed
    // here. The two agree because only the current tab's chart can be clicked.
    connect(chart, &QWidget::customContextMenuRequested, this,
            [this, chart](const QPoint &at) { chartMenu->popup(chart->mapToGlobal(at)); });
    return chart;
}

void TForm_Conversion::ShowIn(void *applicationWindow, void *parentWindow) {
    (void)applicationWindow;
    DockPage(*this, parentWindow);
    // Loads the data only when the page was hidden; a call on a visible page just docks it again
    // and keeps what the user typed. The suspension raised here is lowered at the end of
    // ShowLoaded, so the two must stay paired.
    if (!isVisible()) {
        ++suspended;
        ShowLoaded();
    }
    ShowDockedPage(*this);
}

// Counts one edit unless the page is suspended. The result tells callers whether it was counted,
// so that they keep unstoredEdits in step with "changes".
bool TForm_Conversion::IncChanges() {
    if (suspended > 0)
        return false;
    ++changes;
    return true;
}

// Sets "suspended" to 0 at the end instead of lowering it by one. It therefore ends any suspension
// and must not be called between a raise and its matching decrease, which would then take the
// counter below zero.
void TForm_Conversion::ClearPage() {
    ++suspended;
    changes = 0;
    unstoredEdits.Clear();
    listNames->clear();
    SelectMedium(-1);
    ShowMedium(-1);
    editCurrent->hide();
    labelCurrent->hide();
    resultTabs->setCurrentIndex(2);
    suspended = 0;
}

// Must be entered with "suspended" already raised, as ShowIn does; the last line lowers it. The
// medium is selected before the phosphors are listed because RefillPhosphors shows the ticks of
// "selected".
void TForm_Conversion::ShowLoaded() {
    FillMediumList(0);
    SelectMedium(0);
    RefillPhosphors();
    ShowMedium(selected);
    resultTabs->setCurrentIndex(2);
    // Called here too because ShowMedium skips it when there is no medium, and the fields for the
    // current must match the spectrum in that case as well.
    SpectrumChanged();
    for (auto [chart, key] : {std::pair{chartSpectrum, u"TestSpectrum"}, std::pair{chartLength, u"SctLength"}})
        if (module.phosphors.charts.IndexOf(key) >= 0)
            ApplyChartSettings(Wstring(module.phosphors.charts.TextOf(key)), chart);
    --suspended;
}

void TForm_Conversion::Close() {
    if (module.PhosphorEditor()) {
        // Read now: other libraries of the host write the same file meanwhile.
        platform::IniFile ini(EditorSettingsFile());
        ini.WriteInteger(IniSection, "ConvWidth", convWidth);
        ini.WriteInteger(IniSection, "ConversWidth", conversWidth);
        // The combo index is stored, not the factor: 2 in the file means a smoothing of 3.
        ini.WriteInteger(IniSection, "SmoothPattern", smoothPattern->currentIndex());
        ini.WriteInteger(IniSection, "SmoothSpectrum", smoothSpectrum->currentIndex());
        ini.UpdateFile();
    }
    changes = 0;
    unstoredEdits.Clear();
    hide();
}

// "Stop" escapes because its strip is a direct child of the left pane, outside the four group
// boxes. Moving it into one of them would leave a running test without a way to stop it.
void TForm_Conversion::SetBusy(bool busy) {
    // Only "Stop" stays usable while a test runs.
    for (QWidget *w : {static_cast<QWidget *>(groupMedia), static_cast<QWidget *>(groupPhosphors),
                       static_cast<QWidget *>(groupTest), static_cast<QWidget *>(groupResults)})
        w->setEnabled(!busy);
}

// Refills the test spectrum list from the function library; without a loaded library or a
// registered combo the old items stay. Refilling may change the combo's text, which the suspension
// keeps from counting as an edit.
void TForm_Conversion::ReloadSpectrumList() {
    ++suspended;
    TFunctLib &functions = ModuleFunctLib();
    ICOMBOBOX *entry = module.registry.FindComboBox(u"Spectrum");
    if (functions.IsLoaded() && entry) {
        // The entry point is optional: the call is skipped when the library does not offer it.
        if (auto setLayout = reinterpret_cast<std::int32_t (*)(std::int32_t)>(functions.Entry("FnSetActiveLayout")))
            setLayout(1);
        Wstrings names;
        functions.FunctionList(8);
        // The names are copied out before the next FunctionList call, which fills the same list
        // anew. The suffix matters beyond display: a function "F" becomes "F(wl,T,J)", and
        // SpectrumChanged looks for that ending to show the current.
        for (int i = 0; i < functions.Names().Count(); ++i)
            names.Add((functions.Names().Item(i).Str() + u"(wl,T,J)").c_str());
        functions.FunctionList(2);
        for (int i = 0; i < functions.Names().Count(); ++i)
            names.Add((functions.Names().Item(i).Str() + u"(wl,T)").c_str());
        ICOMBOBOXSTECK batch;
        batch.Push(entry);
        batch.Refill(names);
    }
    --suspended;
}

// Builds the rows unticked and then takes the ticks from the selected medium, so a new phosphor
// list loses none. The rows can be ticked but not selected, since the flags leave that out.
void TForm_Conversion::RefillPhosphors() {
    ++suspended;
    listPhosphors->clear();
    for (int i = 0; i < module.phosphors.Count(); ++i) {
        auto *item = new QListWidgetItem(QString::fromStdU16String(module.phosphors.Item(i).Name.Str()));
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
        listPhosphors->addItem(item);
    }
    ShowTicks(selected);
    --suspended;
}

// Matches by name, not by position, as the medium keeps phosphor names. Callers must have raised
// "suspended", because every changed tick would otherwise be stored at once.
void TForm_Conversion::ShowTicks(int index) {
    if (index < 0 || index >= module.media.Count())
        return;
    const TConvers &medium = module.media.Item(index);
    for (int i = 0; i < listPhosphors->count(); ++i) {
        QListWidgetItem *item = listPhosphors->item(i);
        const bool ticked = medium.IndexOfLine(item->text().toStdU16String().c_str()) >= 0;
        item->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
    }
}

// Rewrites the medium's lines from the ticks, keeping the order of the lines that stay and
// appending new ones in list order. With lines A, X, B, where X is not in the list, and A and C
// ticked but B not, the result is A, X, C.
void TForm_Conversion::StoreTicks(int index) {
    if (index < 0 || index >= module.media.Count())
        return;
    TConvers &medium = module.media.Item(index);
    // Has three answers: 1 for ticked, 0 for unticked and -1 for a name the list does not hold.
    // Only 0 removes a line.
    const auto ticked = [this](const std::u16string &name) {
        const QList<QListWidgetItem *> items = listPhosphors->findItems(QString::fromStdU16String(name), Qt::MatchExactly);
        return items.isEmpty() ? -1 : items.front()->checkState() == Qt::Checked ? 1 : 0;
    };
    // A line naming no phosphor of the list stays as written, for Check to name:
    // no tick stands for it, so none can take it away.
    std::vector<std::u16string> lines;
    for (int i = 0; i < medium.lines.Count(); ++i)
        if (ticked(medium.lines.Text(i)) != 0)
            lines.push_back(medium.lines.Text(i));
    for (int i = 0; i < listPhosphors->count(); ++i) {
        const std::u16string name = listPhosphors->item(i)->text().toStdU16String();
        // A ticked phosphor is added only when no kept line names it, so storing the same ticks
        // again leaves the lines as they are.
        if (ticked(name) == 1 && std::find(lines.begin(), lines.end(), name) == lines.end())
            lines.push_back(name);
    }
    // The lines are cleared only now, as the first loop above still reads them.
    medium.lines.Clear();
    for (const std::u16string &line : lines)
        medium.lines.Add(line.c_str());
}

void TForm_Conversion::SpectrumChanged() {
    if (IncChanges())
        unstoredEdits.Count(u"Spectrum");
    // Only functions with J in their arguments depend on the current, so its field is hidden for
    // plain numbers and for "(wl,T)" functions.
    const bool current = comboSpectrum->currentText().endsWith("(wl,T,J)");
    editCurrent->setVisible(current);
    labelCurrent->setVisible(current);
}

// Called from inside the test. A percentage outside 0 to 99 leaves the display as it is but still
// handles events, and the result is false once "Stop" was pressed.
bool TForm_Conversion::Report(int percent) {
    if (percent >= 0 && percent < 100) {
        labelProgress->setText(QString("Completed: %1%").arg(percent));
        progressBar->setValue(percent);
    }
    // Lets the press of "Stop" and repaints through while the test occupies this thread. Other
    // events get in as well, which is why RunTest and StoreOnLeaving look at "running".
    QCoreApplication::processEvents();
    return buttonStop->isEnabled();
}

// ---- moving values -------------------------------------------------------------

bool TForm_Conversion::StoreMedium(int index) {
    ++suspended;
    std::vector<std::u16string> unchanged;
    // The fields go into one set of settings shared by all mediums; only the ticks further down
    // belong to the medium at "index".
    const std::vector<FieldRefusal> refusals =
        StoreCheckedFields(module.registry, 0, module.media.settings, RefusedTestFields, &unchanged);
    --suspended;
    // A refused edit, or one typed back to the value held, changed nothing that Save writes.
    changes = std::max(0, changes - unstoredEdits.TakeBack(refusals, unchanged));
    // Ticks are stored even when a field was refused, so a bad number cannot cost the user the
    // phosphor selection. An index of -1 does nothing here.
    StoreTicks(index);
    if (refusals.empty())
        return true;
    // The message comes last, when settings, edit count and ticks already agree. The false
    // returned afterwards keeps RunTest from starting.
    ShowMessage(RefusalText(refusals), u"Diagnostic");
    return false;
}

// With an index out of range the fields keep their texts and only the results are cleared.
void TForm_Conversion::ShowMedium(int index) {
    ++suspended;
    if (index >= 0 && index < module.media.Count()) {
        module.registry.Restore(module.media.settings, 0);
        ShowTicks(index);
        // A blank current is shown as 100, not as the default 0 the field was registered with.
        // Being suspended, this does not count as an edit.
        if (editCurrent->text().trimmed().isEmpty())
            editCurrent->setText("100");
        SpectrumChanged();
    }
    ShowResults(index);
    --suspended;
}

// Only fills the list and marks a row; "selected" is left to SelectMedium, which must follow.
// Setting the row from here does not emit itemClicked, so the handler that stores the old medium
// stays quiet.
void TForm_Conversion::FillMediumList(int index) {
    listNames->clear();
    for (int i = 0; i < module.media.Count(); ++i)
        listNames->addItem(QString::fromStdU16String(module.media.Item(i).Name.Str()));
    listNames->setCurrentRow(index >= 0 && index < listNames->count() ? index : -1);
}

// Turns an index out of range into -1 and hides all that needs a medium, while the list with "New"
// stays visible. Nothing is stored here: a caller that leaves a medium must call StoreMedium
// first.
void TForm_Conversion::SelectMedium(int index) {
    selected = index >= 0 && index < module.media.Count() ? index : -1;
    const bool any = selected >= 0;
    groupResults->setTitle(any ? "Diagnostic Results for \"" +
                                     QString::fromStdU16String(module.media.Item(selected).Name.Str()) +
                                     "\" Conversion Medium"
                               : QString());
    buttonDelete->setEnabled(any);
    buttonRename->setEnabled(any);
    groupResults->setVisible(any);
    groupPhosphors->setVisible(any);
    groupTest->setVisible(any);
}

// ---- results -------------------------------------------------------------------

void TForm_Conversion::ShowResults(int index) {
    // The curves are emptied before any test of the data, so the early exits below leave blank
    // charts and not those of the medium shown before.
    for (QCPGraph *graph : {forward, backward, scatteringLength, absorptionLength, extinctionLength})
        graph->data()->clear();
    finalPattern->Clear();
    timer->start();
    auto replot = [this] {
        for (QCustomPlot *chart : {chartSpectrum, chartLength}) {
            AdjustAxisLabels(*chart);
            chart->replot(QCustomPlot::rpQueuedReplot);
        }
        chartPattern->replot(QCustomPlot::rpQueuedReplot);
    };
    if (index < 0 || index >= module.media.Count()) {
        replot();
        return;
    }
    TConvers &m = module.media.Item(index);
    // A medium without a complete set of spectra and pattern has nothing to draw; the replot shows
    // the emptied charts.
    if (!m.topSpectrum.IsOk || !m.bottomSpectrum.IsOk || !m.pattern.IsOk) {
        replot();
        return;
    }
    smoothSpectrum->setEnabled(false);
    smoothPattern->setEnabled(false);
    const int s = smoothSpectrum->currentIndex() + 1;
    const int p = smoothPattern->currentIndex() + 1;

    // Both spectra must have the same number of bins: n comes from the top one, and the drawing
    // loop reads "bottom" by the index of "top".
    const int n = m.topSpectrum.N;
    const std::vector<double> top = RebinValues(m.topSpectrum.values, n, s);
    const std::vector<double> bottom = RebinValues(m.bottomSpectrum.values, n, s);
    // One maximum serves both curves, so forward and backward stay comparable and the highest bin
    // of either is drawn as 1.
    double largest = 0;
    for (double v : top)
        largest = std::max(largest, v);
    for (double v : bottom)
        largest = std::max(largest, v);
    // A smoothing wider than the table leaves no bin: nothing to draw.
    if (!top.empty() && largest > 0) {
        // Width of a merged bin; points are set at bin centres. A range of 400 to 800 with n = 200
        // and s = 2 gives a step of 4, so the first point lies at 402 and not at 400.
        const double step = s * (m.topSpectrum.max - m.topSpectrum.min) / n;
        for (std::size_t i = 0; i < top.size(); ++i) {
            const double x = m.topSpectrum.min + (static_cast<double>(i) + 0.5) * step;
            forward->addData(x, top[i] / largest);
            backward->addData(x, bottom[i] / largest);
        }
    }

    const std::vector<double> rebinned = RebinValues(m.pattern.values, m.pattern.N, p);
    if (!rebinned.empty()) {
        Tarray_one perSolidAngle;
        // The pattern spans the polar angle from 0 to pi in radians, whereas the angles handed to
        // the drawing below are in degrees.
        perSolidAngle.SetRange(0, M_PI);
        perSolidAngle.SetSize(static_cast<int>(rebinned.size()));
        std::copy(rebinned.begin(), rebinned.end(), perSolidAngle.values.begin());
        // Merging comes before this conversion because it adds bins up, which suits amounts per
        // bin but not values per solid angle. When the conversion fails, the pattern stays empty.
        if (PatternPerSolidAngle(perSolidAngle)) {
            const int bins = static_cast<int>(rebinned.size());
            double top = 0;
            for (int j = 0; j < bins; ++j)
                top = std::max(top, perSolidAngle.values[static_cast<std::size_t>(j)]);
            std::vector<double> angles, radii;
            for (int j = 0; j < bins; ++j) {
                // Centre of the bin in degrees: with 36 bins of 5 degrees the first angle is 2.5
                // and the last 177.5.
                angles.push_back((j + 0.5) * 180.0 / bins);
                radii.push_back(top > 0 ? perSolidAngle.values[static_cast<std::size_t>(j)] / top : 0);
            }
            DrawPolarCurve(angles.data(), radii.data(), bins - 1, *finalPattern);
        }
    }

    const Tarray_one &sct = m.scatteringLength;
    const Tarray_one &abs = m.absorptionLength;
    // Despite their names the tables hold reciprocals of lengths, so they can be added to give
    // extinction, and lengths appear only in the division when drawing. Values of 3e10 for
    // scattering and 1e10 for absorption are drawn as lengths 33.3 and 100, and their sum 4e10 as
    // 25.
    if (sct.IsOk && abs.IsOk && sct.N > 0 && abs.N > 0) {
        double lo = 0, sctMax = 0, absMax = 0;
        sct.MinMax(lo, sctMax);
        abs.MinMax(lo, absMax);
        // Points at or below a quarter of the smaller maximum are left out, as their long lengths
        // would flatten the rest of the chart. Maxima of 8e10 and 2e10 give r = 5e9, so no length
        // of 200 or more is drawn. If one table is all zero, r is 0 and the "> 1" tests still
        // prevent a division by zero.
        const double r = std::min(sctMax, absMax) / 4;
        // Sampled only where both tables are defined. If they do not overlap, "to > from" fails at
        // once and no point is added.
        const double from = std::max(sct.min, abs.min);
        const double to = std::min(sct.max, abs.max);
        // Short tables are still sampled at 11 points or more, since the loop includes both ends.
        const int intervals = std::max(std::min(sct.N, abs.N), 10);
        for (int i = 0; i <= intervals && to > from; ++i) {
            const double x = from + i * (to - from) / intervals;
            const double vs = sct.Value(x);
            const double va = abs.Value(x);
            const double ve = vs + va;
            if (ve > 1 && ve > r)
                extinctionLength->addData(x, 1e12 / ve);
            if (va > 1 && va > r)
                absorptionLength->addData(x, 1e12 / va);
            if (vs > 1 && vs > r)
                scatteringLength->addData(x, 1e12 / vs);
        }
    }

    const Wstring &line = m.resultLine;
    QStringList lines = {"Diagnostic results:", " "};
    // The format looks like printf but is filled by plain replacement: "Rays Forward %ls %%" with
    // 42.1 for Itop ends as "Rays Forward 42.1 %".
    auto value = [&](const char *format, const char16_t *key) {
        lines << QString(format).replace("%ls", Param(line, key)).replace("%%", "%");
    };
    value("Rays Forward             %ls %%", u"Itop");
    value("Rays Backward            %ls %%", u"Ibot");
    value("Rays Absorbed            %ls %%", u"Iabs");
    lines << " ";
    value("Energy Forward           %ls %%", u"Etop");
    value("Energy Backward          %ls %%", u"Ebot");
    value("Energy Loss              %ls %%", u"Eabs");
    value("Energy Stokes Shift Loss %ls %%", u"Stock");
    lines << " ";
    value("Rays Conversed           %ls %%", u"Conv");
    value("Average Distance           %ls", u"Dist");
    value("Average Number of Contacts %ls", u"Cont");
    // Rays still scattered at the bound are left out of the figures above.
    if (const QString endless = Param(line, u"Endless"); !endless.isEmpty() && endless != "0")
        lines << " "
              << QString("Rays Scattered Without End %1 of %2 (left out of the figures above: "
                         "still scattered after %3 events)")
                     .arg(endless, Param(line, u"Rays"), QString::number(MaxScatteringSteps));
    lines << " " << " ";
    lines << QString("Date: %1,  %2.").arg(Param(line, u"Date"), Param(line, u"Time"));
    report->setPlainText(lines.join('\n'));
    smoothSpectrum->setEnabled(true);
    smoothPattern->setEnabled(true);
    replot();
}

bool TForm_Conversion::eventFilter(QObject *watched, QEvent *event) {
    // A resized chart refits its axes (round circles) and places its strip again.
    if (event->type() == QEvent::Resize && (watched == chartPattern || watched == chartSpectrum))
        timer->start();
    // Shift+Tab arrives as Key_Backtab, so going backwards keeps Qt's usual order.
    if (watched == buttonRun && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent *>(event)->key() == Qt::Key_Tab) {
        if (auto *rays = groupTest->findChild<QLineEdit *>("NRays"))
            rays->setFocus(Qt::TabFocusReason);
        // The event ends here; passed on, it would make Qt move the focus once more.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// Runs after each replot and touches only the label, not the plot, so it cannot set off another
// replot. Until the chart has a usable width there is no place for the strip and nothing is
// painted.
void TForm_Conversion::PlaceSpectrumStrip() {
    const QRect place = SpectrumStripPlace(*chartSpectrum);
    if (place.width() <= 0)
        return;
    if (spectrumStrip->geometry() != place)
        spectrumStrip->setGeometry(place);
    const QCPRange range = chartSpectrum->xAxis->range();
    // Painted for the visible range, so that the colours stay under their wavelengths after a
    // zoom.
    spectrumStrip->setPixmap(QPixmap::fromImage(SpectrumStripPaint(place.size(), range.lower, range.upper, Qt::white)));
    spectrumStrip->show();
}

// ---- commands ------------------------------------------------------------------

void TForm_Conversion::ShowMessage(const std::u16string &text, const char16_t *caption) {
    ModuleDialogLib().Exclamation(text.c_str(), caption);
}

void TForm_Conversion::NewMedium() {
    // The name is checked while the dialog is open; -1 says that no existing medium is being
    // renamed. On cancel nothing has been changed yet.
    const auto name = glowmix::AskName("New Conversion Medium", "", [this](const std::u16string &text) {
        return CheckMediumName(module.media, text, -1);
    });
    if (!name)
        return;
    IncChanges();
    module.media.Add().Name.Assign(name->c_str());
    // Stores the ticks of the medium that was selected until now, before the page turns to the new
    // one.
    StoreMedium(selected);
    const int last = module.media.Count() - 1;
    FillMediumList(last);
    SelectMedium(last);
    ShowMedium(selected);
}

void TForm_Conversion::RenameMedium() {
    if (selected < 0)
        return;
    TConvers &medium = module.media.Item(selected);
    const auto name = glowmix::AskName("Rename Conversion Medium", QString::fromStdU16String(medium.Name.Str()),
                                       [this](const std::u16string &text) {
                                           return CheckMediumName(module.media, text, selected);
                                       });
    if (!name)
        return;
    IncChanges();
    medium.Name.Assign(name->c_str());
    // Puts pending field texts and ticks into the module first, since ShowMedium below fills the
    // page from there and would overwrite them.
    StoreMedium(selected);
    FillMediumList(selected);
    SelectMedium(selected);
    ShowMedium(selected);
}

void TForm_Conversion::DeleteMedium() {
    if (selected < 0)
        return;
    IncChanges();
    module.media.Delete(selected);
    // The selection goes to the medium above: deleting index 2 selects 1. Deleting index 0 gives
    // -1, which leaves none selected and hides the groups until a medium is clicked.
    const int previous = selected - 1;
    // The old index may now name another medium or none, so it is dropped before the list is
    // filled again. StoreMedium is left out for the same reason: the ticks on screen belong to the
    // deleted medium.
    selected = -1;
    FillMediumList(previous);
    SelectMedium(previous);
    ShowMedium(selected);
}

void TForm_Conversion::RunTest() {
    // Events are handled during a test, so a second start could arrive while the first one still
    // runs.
    if (running)
        return;
    IncChanges();
    // A stop in an earlier run left the button disabled, and Report would then end the new test at
    // its first call.
    buttonStop->setEnabled(true);
    if (selected < 0)
        return;
    // StoreMedium has already told the user which field was refused, so there is no further
    // message here.
    if (!StoreMedium(selected))
        return;
    if (const std::u16string refusal = CheckTestSettings(module.media.settings); !refusal.empty()) {
        ShowMessage(refusal, u"Diagnostic");
        return;
    }
    // The test and the display of its results use this fixed index, even if "selected" should
    // change in between.
    const int index = selected;
    running = true;
    progressBar->setValue(0);
    labelProgress->setText("Completed: 0%");
    progressStrip->show();
    buttonRun->hide();
    TGlowmixModule::MediumTest result;
    {
        // ISO forms, the same in every locale.
        const std::u16string date = QDate::currentDate().toString(Qt::ISODate).toStdU16String();
        const std::u16string time = QTime::currentTime().toString("HH:mm:ss").toStdU16String();
        // The busy state lasts to the closing brace, so the page is usable again before the strip
        // goes and any message appears.
        ModuleBusyScope busy(module);
        result = module.TestMedium(index, [](int percent) { return ReportTestProgress(percent); }, date.c_str(),
                                   time.c_str());
    }
    progressStrip->hide();
    buttonRun->show();
    running = false;
    switch (result.stage) {
    case TGlowmixModule::MediumTest::Done:
        // The phosphor page exists only when its editor is open; it is refreshed before the
        // results are shown here.
        if (TGlowmixEditor *phosphorPage = module.PhosphorEditor())
            phosphorPage->RefreshPage();
        ShowResults(index);
        break;
    case TGlowmixModule::MediumTest::NotPrepared:
        ShowMessage(result.text, u"Diagnostioc");
        break;
    default:
        ShowMessage(result.text, u"Diagnostic");
        break;
    }
}

// ---- chart menus ---------------------------------------------------------------

QCustomPlot *TForm_Conversion::MenuChart(const char16_t *&key) const {
    // The numbers follow the order of the addTab calls: 0 spectrum, 1 pattern, 2 extinction
    // length. The keys must equal those ShowLoaded uses to apply the settings again. The pattern
    // has none, so chart and key are both null.
    switch (resultTabs->currentIndex()) {
    case 0:
        key = u"TestSpectrum";
        return chartSpectrum;
    case 2:
        key = u"SctLength";
        return chartLength;
    default:
        key = nullptr;
        return nullptr;
    }
}

void TForm_Conversion::ChartSettings() {
    const char16_t *key = nullptr;
    QCustomPlot *chart = MenuChart(key);
    if (!chart)
        return;
    // The dialog works on a copy, so that the comparison below can tell whether "Apply" changed
    // anything; the same text applied again is not an edit.
    Wstring text(module.phosphors.charts.TextOf(key));
    if (RunChartSettings(text, this) > 0) {
        // The chart settings are saved with the project.
        if (text.Str() != module.phosphors.charts.TextOf(key))
            IncChanges();
        module.phosphors.charts.SetText(key, text.Text());
        ApplyChartSettings(text, chart);
        chart->replot();
    }
}

void TForm_Conversion::SaveChart() {
    const char16_t *key = nullptr;
    QCustomPlot *chart = MenuChart(key);
    if (!chart || chart->graphCount() == 0)
        return;
    // An empty name means the file dialog was cancelled.
    const QString name = QFileDialog::getSaveFileName(this, "Save", QString(), "Text File (*.txt)");
    if (!name.isEmpty())
        SaveChartAs(name, *chart);
}
