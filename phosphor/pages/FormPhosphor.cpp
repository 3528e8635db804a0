/*
 * Runs the phosphor page: it moves values between the controls and the selected phosphor, has the
 * model build its tables and draws them. An edit is counted, marks dependent tables stale, and
 * reaches the phosphor through StorePhosphor; ShowPhosphor goes the other way. So a change of
 * selection needs the order store, select, show, or typed values end up lost or in the wrong
 * phosphor. While the suspended count is above zero, control changes are taken as the page's own
 * and are not counted. One property number, 0 to 11, links the panels, tables, charts and build
 * functions.
 */
#include "phosphor/pages/FormPhosphor.h"

#include "phosphor/module/Formeditparam.h"
#include "phosphor/module/ValueChecks.h"
#include "phosphor/pages/FieldGate.h"
#include "phosphor/pages/FormChartSett.h"
#include "phosphor/pages/FormImp.h"
#include "phosphor/pages/FormInput.h"
#include "foundation/LeavingField.h"
#include "phosphor/services/Binders.h"
#include "platform/IniFile.h"

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// The phosphor's build errors read as a run says them: a set may hold several.
std::u16string NamedRefusal(const TPhosphor &p, const std::u16string &text) {
    return u"Phosphor " + p.Name.Str() + u": " + text;
}

// The section of the settings file that holds the two pane widths, read by the constructor and
// written by Close.
const char *const IniSection = "Phosphor Editor";

// One row per property. The row's position is the property number used throughout the page, so a
// new property must get the same number here and in TableOf, IsBuilt, Build, BuildPanels and the
// navigation lists.
struct PropertyInfo {
    const char *suffix;     // of the panel's, chart's and handler's names
    const char *applyName;  // nullptr: no Apply
    const char *title;
    const char16_t *chartKey;
    const char *xTitle;
    const char *yTitle;
    double yMin, yMax;  // fixed left axis at creation when yMax > yMin
};

const PropertyInfo Properties[PropertyCount] = {
    {"Concentration", nullptr, "Concentration", nullptr, "", "", 0, 0},
    {"EmissSpectrum", "BitBtnApplyEmissSpectrum", "Emission Spectrum", u"EmissSp", "Wavelength, nm", "Intensity", 0, 1},
    {"QuantEff", "BitBtnApplyQuntEff", "Quantum Efficiency", u"QuantEff", "Temperature, K", "Efficiency", 0, 1},
    {"SctSect", "BitBtnApplySctSect", "Scattering Cross Section", u"SctCrSect", "Wavelength, nm",
     "Cross Section, um^2", 0, 0},
    {"AbsSect", "BitBtnApplyAbsSect", "Absorption Cross Section", u"AbsCrSect", "Wavelength, nm",
     "Cross Section, um^2", 0, 0},
    {"RadPatt", "BitBtnApplyRadPatt", "Scattering Pattern", u"SctPatt", "Angle, degree", "Intensity", 0, 0},
    {"GFactor", "BitBtnApplyGFactor", "Asymmetry Factor", u"GFactor", "Wavelength, nm", "Asymetry Factor", -1, 1},
    {"RefIndMatrix", "BitBtnApplyRefIndMatrix", "Refractive Index of Matrix", u"RefIndMatrix", "Wavelength, nm",
     "Refractive Index", 0, 0},
    {"SizeDistr", "BitBtnApplySizeDistr", "Size Distribution of Particles", u"SizeDistr", "Radius, um",
     "Size Distribution", 0, 1},
    {"RefIndPart", "BitBtnApplyRefIndPart", "Refractive Index of Particles", u"RefIndPart", "Wavelength, nm",
     "Refractive Index", 0, 0},
    {"AbsIndPart", "BitBtnApplyAbsCFPart", "Absorption Coefficient of Particles", u"AbsCFPart", "Wavelength, nm",
     "Absorption Coefficient, 1/cm", 0, 0},
    {"EffRefInd", "BitBtnApplyEffRefInd", "Effective Refractive Index", u"EffRefInd", "Wavelength, nm",
     "Effective Refractive Index", 0, 0},
};

// The description keys of the properties that have one.
const char16_t *const DescriptionKeys[PropertyCount] = {nullptr,       u"EmSpType",   u"QEffType",   u"SctSctType",
                                                        u"AbsSctType", u"PtrnType",   u"GFctrType",  u"RIndMtType",
                                                        u"SDstrType",  u"RIndPhType", u"AbsCfType",  u"EffRefInd"};

// For captions that the registry does not set itself: the codes between $ signs are replaced here
// before the text goes to a label.
QString Caption(const char16_t *caption) {
    Wbuffer text(caption);
    text.ReplaceCodes(u'$');
    return QString::fromStdU16String(text.Str());
}

// Null for 0, which has no table, and for 5 and 8, whose tables are of other types. Callers handle
// those two themselves before they ask here.
Tarray_one *TableOf(TPhosphor &p, int k) {
    switch (k) {
    case 1: return &p.emission;
    case 2: return &p.quantumEfficiency;
    case 3: return &p.scatteringCrossSection;
    case 4: return &p.absorptionCrossSection;
    case 6: return &p.asymmetry;
    case 7: return &p.matrixIndex;
    case 9: return &p.phosphorIndex;
    case 10: return &p.absorption;
    case 11: return &p.effectiveIndex;
    default: return nullptr;
    }
}

// The concentration, 0, counts as not built, since TableOf gives null for it.
bool IsBuilt(TPhosphor &p, int k) {
    if (k == 5)
        return p.pattern.IsOk;
    if (k == 8)
        return p.sizeDistribution.IsOk;
    Tarray_one *table = TableOf(p, k);
    return table && table->IsOk;
}

// Builds the one table of property k and returns the error text, empty on success. A number
// without a table is no error and gives an empty text too.
std::u16string Build(TPhosphor &p, int k) {
    switch (k) {
    case 1: return p.BuildEmission(true);
    case 2: return p.BuildQuantumEfficiency(true);
    case 3: return p.BuildScatteringCrossSection(true);
    case 4: return p.BuildAbsorptionCrossSection(true);
    case 5: return p.BuildPattern(true);
    case 6: return p.BuildAsymmetry(true);
    case 7: return p.BuildMatrixIndex(true);
    case 8: return p.BuildSizeDistribution(true);
    case 9: return p.BuildPhosphorIndex(true);
    case 10: return p.BuildAbsorption(true);
    case 11: return p.BuildEffectiveIndex();
    default: return u"";
    }
}

// Formula pictures beside the parametric approximations, as the model computes them.
QLabel *FormulaPicture(const QString &html, QWidget *parent) {
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::RichText);
    label->setText(html);
    label->setStyleSheet("QLabel { background: white; border: 1px solid #c0c0c0; padding: 6px; }");
    return label;
}

// On two lines: beside the absorption coefficient's other group one line would
// be cut off at the page's usual width.
const QString PeakFormula = QStringLiteral(
    "<i>I</i>(&lambda;) = 1 / ( exp[((&lambda; &minus; &lambda;<sub>max</sub>)/&Delta;<sub>1</sub>)"
    "<sup>&gamma;</sup>]<br>&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;"
    "+ exp[(&lambda;<sub>max</sub> &minus; &lambda;)/&Delta;<sub>2</sub>] )");
// At T = T1 the exponential is 1, so the efficiency is half of its low-temperature value; T2 sets
// how fast it falls around that point.
const QString EfficiencyFormula = QStringLiteral(
    "&eta;(<i>T</i>) = &eta;<sub>o</sub> / ( exp[(<i>T</i> &minus; <i>T</i><sub>1</sub>)/<i>T</i><sub>2</sub>] + 1 )");
// With g = 0 the value is 1 at each angle. With g = 0.5 it is 0.75 / 0.125 = 6 straight ahead and
// 0.75 / 3.375, about 0.22, straight back.
const QString PatternFormula = QStringLiteral(
    "<i>p</i>(&phi;) = (1 &minus; <i>g</i><sup>2</sup>) / (1 + <i>g</i><sup>2</sup> &minus; 2<i>g</i> cos &phi;)"
    "<sup>3/2</sup>");

} // namespace

// Builds the whole page under suspension, so that texts set on the way are not counted as the
// user's edits. ClearPage comes after the building because it touches the lists, tabs, charts and
// patterns, and the page offers itself as progress sink and lets the log post to it only when it
// is complete.
TForm_Phosphor::TForm_Phosphor(TGlowmixModule &owner, ControlStore &controlStore)
    : module(owner), store(controlStore) {
    setObjectName("Form_Phosphor");
    setWindowTitle("Phosphor");
    suspended = 1;
    TLogMaster &log = ModuleLog();
    log.SetWindow(this);

    const platform::IniFile ini(EditorSettingsFile());
    // A stored width below the minimum is raised to it, so that a pane cannot come up too narrow
    // to use; 140 and 230 apply when the file has no entry.
    phosphWidth = std::max(ini.ReadInteger(IniSection, "PhosphWidth", 140), MinimumPaneWidth);
    propListWidth = std::max(ini.ReadInteger(IniSection, "PropListWidth", 230), MinimumPaneWidth);

    // ShowProperty starts this timer. Starting it again while it runs begins the 100 ms anew, so
    // quick clicks through the lists lead to one adjustment of the labels.
    labelTimer = new QTimer(this);
    labelTimer->setInterval(100);
    labelTimer->setSingleShot(true);
    connect(labelTimer, &QTimer::timeout, this, [this] {
        for (int k : {10, 4, 3})
            if (QCustomPlot *chart = ChartOf(k)) {
                AdjustAxisLabels(*chart);
                chart->replot(QCustomPlot::rpQueuedReplot);
            }
    });

    chartMenu = new QMenu(this);
    chartMenu->setObjectName("PopupMenuChart");
    chartMenu->addAction("Settings", this, [this] { ChartSettings(); })->setObjectName("PopMemuChartSettings");
    chartMenu->addAction("Save", this, [this] { SaveChart(); })->setObjectName("PopMemuChartSave");
    polarMenu = new QMenu(this);
    polarMenu->setObjectName("PopupMenuPolarChart");
    polarToggle = polarMenu->addAction("Logarithmic", this, [this] { TogglePolarScale(); });
    polarToggle->setObjectName("PopMenuChartLogariphic");
    // SaveChart works on the current property, so the pattern's number is put in for the call and
    // the old one restored after it. ChartOf(5) is the general chart, which is therefore the one
    // written.
    polarMenu->addAction("Save", this, [this] {
        const int k = currentProperty;
        currentProperty = 5;
        SaveChart();
        currentProperty = k;
    })->setObjectName("PopMenuChartSave");
    // The text is worked out at each opening, because clearing the charts also puts the polar
    // scale back to linear without passing through this menu.
    connect(polarMenu, &QMenu::aboutToShow, this, [this] { polarToggle->setText(PolarToggleText()); });

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    BuildLeft(this);

    groupPhosphor = new QGroupBox(this);
    groupPhosphor->setObjectName("GroupBoxPhosphor");
    auto *right = new QVBoxLayout(groupPhosphor);
    tabs = new QTabWidget(groupPhosphor);
    tabs->setObjectName("PageControlPhosphor");
    auto *parameters = new QWidget(tabs);
    parameters->setObjectName("TabSheetParameters");
    auto *split = new QHBoxLayout(parameters);
    auto *area = new QWidget;
    area->setObjectName("PanelProperties");
    BuildPanels(area);
    navigation = BuildNavigation();
    navigation->setMinimumWidth(MinimumPaneWidth);
    // The splitter is given the address of the width, and Close writes the value found there. The
    // same holds for the phosphor list's splitter below.
    split->addWidget(MakeSideSplitter("SplitterNavigation", area, navigation, KeptSide::Second, &propListWidth,
                                      parameters));
    tabs->addTab(parameters, "Parameters");
    right->addWidget(tabs);
    groupPhosphors->setMinimumWidth(MinimumPaneWidth);
    layout->addWidget(
        MakeSideSplitter("SplitterPhosphors", groupPhosphors, groupPhosphor, KeptSide::First, &phosphWidth, this));

    // Leaving a field puts it into the phosphor, where a text that is no value of
    // the field is refused at once.
    for (const auto &[widget, key] : keyedControls)
        OnLeavingField(widget, [this] {
            // While suspended the fields are being filled by the page, and while busy a build is
            // using the phosphor; in neither case may they be stored.
            if (suspended == 0 && !busy)
                StorePhosphor(selected);
        });

    // BuildPanels made this group box with an empty title, because its caption holds a code that
    // has to be replaced first.
    Wbuffer absCaption(u"Absorption Coefficient for $955$o");
    absCaption.ReplaceCodes(u'$');
    if (auto *group = findChild<QGroupBox *>("GroupBoxAbsCfLambda0"))
        group->setTitle(QString::fromStdU16String(absCaption.Str()));

    // ClearPage itself ends with the count at zero, so the suspension begun at the top of the
    // constructor is over from here on.
    ClearPage();
    SetCalculationProgressSink(this);
    suspended = 0;
    log.EnablePosting(true);
}

TForm_Phosphor::~TForm_Phosphor() {
    // The log's window is cleared only while it is still this page; one set by someone else since
    // then stays in place.
    if (ModuleLog().Window() == this)
        ModuleLog().SetWindow(nullptr);
    if (SetCalculationProgressSink(nullptr) != this)
        SetCalculationProgressSink(nullptr);
}

void TForm_Phosphor::BuildLeft(QWidget *parent) {
    groupPhosphors = new QGroupBox("Phosphors", parent);
    groupPhosphors->setObjectName("GroupBoxPhosphors");
    listNames = new QListWidget(groupPhosphors);
    listNames->setObjectName("ListBoxPhosphNames");
    listNames->setContextMenuPolicy(Qt::CustomContextMenu);
    buttonNew = new QPushButton("New", groupPhosphors);
    buttonNew->setObjectName("BitBtnPhosphNew");
    buttonRename = new QPushButton("Rename", groupPhosphors);
    buttonRename->setObjectName("BitBtnPhosphRename");
    buttonDelete = new QPushButton("Delete", groupPhosphors);
    buttonDelete->setObjectName("BitBtnPhosphDelete");
    auto *layout = new QVBoxLayout(groupPhosphors);
    layout->addWidget(listNames, 1);
    for (QPushButton *b : {buttonNew, buttonRename, buttonDelete})
        layout->addWidget(b);

    listMenu = new QMenu(this);
    listMenu->setObjectName("PopupMenuList");
    listMenu->addAction("New", this, [this] { NewPhosphor(); })->setObjectName("PopItemListNew");
    menuRename = listMenu->addAction("Rename", this, [this] { RenamePhosphor(); });
    menuRename->setObjectName("PopItemListRename");
    menuCopy = listMenu->addAction("Copy", this, [this] { CopyPhosphor(); });
    menuCopy->setObjectName("PopItemListCopy");
    menuDelete = listMenu->addAction("Delete", this, [this] { DeletePhosphor(); });
    menuDelete->setObjectName("PopItemListDelete");
    listMenu->addAction("Import", this, [this] { ImportPhosphors(); })->setObjectName("PopItemListImport");
    menuRename->setEnabled(false);

    connect(listNames, &QListWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { listMenu->popup(listNames->mapToGlobal(at)); });
    // The row is read first, then the fields are stored while they still show the old phosphor,
    // and only then does the selection move. A refused field does not stop the switch: it is
    // reported and its phosphor keeps the stored value.
    connect(listNames, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) {
        const int row = listNames->row(item);
        StorePhosphor(selected);
        SelectPhosphor(row);
        ShowPhosphor(selected);
    });
    connect(buttonNew, &QPushButton::clicked, this, [this] { NewPhosphor(); });
    connect(buttonRename, &QPushButton::clicked, this, [this] { RenamePhosphor(); });
    connect(buttonDelete, &QPushButton::clicked, this, [this] { DeletePhosphor(); });
}

// Builds the four lists that choose a property, the temperature field and the button that
// calculates everything. The order of the rows matters twice: the number arrays at the end map
// them to properties, and MarkUnused rewrites their texts by row.
QWidget *TForm_Phosphor::BuildNavigation() {
    auto *panel = new QWidget;
    panel->setObjectName("PanelNavigation");
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    auto list = [&](const char *name, const QString &heading, const QStringList &items) {
        auto *title = new QLabel("<b>" + heading + "</b>", panel);
        layout->addWidget(title);
        QListWidget *widget = MakeWholeRowsList(name, items, panel);
        layout->addWidget(widget);
        return widget;
    };
    listParameters = list("ListBoxParameters", "Particles Parameters",
                          {"Concentration", "Size Distribution", "Refractive Index"});
    listOptical = list("ListBoxOptical", "Optical Properties",
                       {"Emission Spectrum", "Absorption  Coefficient", "Quantum Efficiency"});
    auto *temperatureRow = new QHBoxLayout;
    auto *temperatureLabel = new QLabel(panel);
    temperatureLabel->setObjectName("LabelTemperature");
    editTemperature = new QLineEdit(panel);
    editTemperature->setObjectName("Temperature");
    temperatureRow->addWidget(temperatureLabel);
    temperatureRow->addWidget(editTemperature, 1);
    layout->addLayout(temperatureRow);
    buttonCalculateAll = new QPushButton("Calculate All Properties", panel);
    buttonCalculateAll->setObjectName("BitBtnApplyPhosphor");
    layout->addWidget(buttonCalculateAll);
    listConversion = list("ListBoxConversion", "Conversion Medium Parameters",
                          {"Refractive Index of Matrix", "Effective Refractive Index"});
    listScattering = list("ListBoxScattering", "Scattering Properties",
                          {"Scattering Cross Section", "Absorption Cross Section", "Assimetry Factor",
                           "Scattering Pattern"});
    layout->addStretch();

    // The field is registered with a default of 300 before its textChanged is connected, so the
    // registration cannot be taken for an edit.
    module.registry.AddEdit(store.Keep(MakeEditControl(editTemperature)), store.Keep(MakeLabelControl(temperatureLabel)),
                            u"Temperature", u"T, K:", u"300");
    keyedControls.emplace_back(editTemperature, "Temperature");
    // A new temperature goes stale table by table, by how each one is described on the page. The
    // pattern has no line of its own here: its functions take an angle with g or a wavelength, not
    // T, and what depends on a marked table is found by MarkStale.
    connect(editTemperature, &QLineEdit::textChanged, this, [this] {
        if (suspended > 0 || busy)
            return;
        // The edit is noted under its key as well, so that StorePhosphor can take the count back
        // when the value is refused or typed back.
        if (IncChanges())
            unstoredEdits.Count(u"Temperature");
        TPhosphor *p = SelectedPhosphor();
        if (!p)
            return;
        // Only tables that are functions of the temperature go out of date: those
        // a user function describes, and those whose numbers one gives.
        auto namesFunction = [p](std::initializer_list<const char16_t *> keys) {
            // Reads the phosphor's stored values, not the text in the fields. A value that starts
            // with # names a function; a plain number such as 450 does not depend on the
            // temperature.
            std::u16string value;
            return std::any_of(keys.begin(), keys.end(), [&](const char16_t *key) {
                return p->params.GetParam(key, value) && value.starts_with(u'#');
            });
        };
        // Index 1 is the function of wavelength and T. Index 0 is the parametric curve, which
        // depends on T only when one of its three values names a function.
        const int emission = DescriptionIndex(1);
        if (emission == 1 || (emission == 0 && namesFunction({u"EmSpD1", u"EmSpD2", u"EmSpMax"})))
            MarkStale(1);
        // This table runs over the temperature itself, so the constant and the function of T stay
        // valid; only parameters that name functions make it stale.
        if (DescriptionIndex(2) == 1 && namesFunction({u"QEffNu0", u"QEffT1", u"QEffT2"}))
            MarkStale(2);
        // Index 0 is the user's function of wavelength and T for these three. The theories at the
        // other indexes are not marked directly.
        const PhosphorDescriptions d = Descriptions();
        if (d.scattering == 0)
            MarkStale(3);
        if (d.absorption == 0)
            MarkStale(4);
        if (d.asymmetry == 0)
            MarkStale(6);
        // For both refractive indexes 0 is a constant, which the temperature leaves alone, and 1 a
        // function of wavelength and T.
        if (DescriptionIndex(9) == 1)
            MarkStale(9);
        if (DescriptionIndex(7) == 1)
            MarkStale(7);
        const int absorption = DescriptionIndex(10);
        if (absorption == 1 || (absorption == 0 && namesFunction({u"AbsCfMax", u"AbsCfD1", u"AbsCfD2"})))
            MarkStale(10);
    });
    connect(buttonCalculateAll, &QPushButton::clicked, this, [this] { CalculateAllProperties(); });
    // One entry per row, -1 where a list has no such row. The third row of the first list, for
    // example, opens property 9.
    NavigationClicked(listParameters, {0, 8, 9, -1});
    NavigationClicked(listOptical, {1, 10, 2, -1});
    NavigationClicked(listConversion, {7, 11, -1, -1});
    NavigationClicked(listScattering, {3, 4, 6, 5});
    return panel;
}

// The four lists act as one choice: a click in one takes the highlight from the others. Setting a
// row from code sends no itemClicked, so the handlers do not set each other off.
void TForm_Phosphor::NavigationClicked(QListWidget *list, const std::array<int, 4> &properties) {
    connect(list, &QListWidget::itemClicked, this, [this, list, properties](QListWidgetItem *item) {
        for (QListWidget *other : {listParameters, listOptical, listConversion, listScattering})
            if (other != list)
                other->setCurrentRow(-1);
        // A row outside the four entries becomes -1, for which ShowProperty hides the panels.
        const int row = list->row(item);
        ShowProperty(row >= 0 && row < 4 ? properties[static_cast<std::size_t>(row)] : -1);
    });
}

QCustomPlot *TForm_Phosphor::MakeChart(QWidget *parent, const QString &name, const QString &xTitle,
                                       const QString &yTitle) {
    auto *chart = new QCustomPlot(parent);
    chart->setObjectName(name);
    SetupChartFrame(*chart);
    chart->xAxis->setLabel(xTitle);
    chart->yAxis->setLabel(yTitle);
    chart->setMinimumHeight(160);
    AddEmptyChartNote(*chart, "Press Calculate All Properties or Apply to build the tables");
    ResetZoomOnDoubleClick(*chart);
    chart->setContextMenuPolicy(Qt::CustomContextMenu);
    // The menu's commands go by the current property, not by the chart clicked. The two agree
    // because only the current property's panel is visible.
    connect(chart, &QWidget::customContextMenuRequested, this,
            [this, chart](const QPoint &at) { chartMenu->popup(chart->mapToGlobal(at)); });
    return chart;
}

// The key serves as registry key, object name and entry in keyedControls, and TabRing finds the
// field by it, so the three must stay the same. Edits are connected last, after the registry has
// taken the control. k is the property whose tables an edit makes stale.
QLineEdit *TForm_Phosphor::AddEditControl(QWidget *parent, QFormLayout *form, const char16_t *key,
                                          const char16_t *caption, const char16_t *defaultText, int k) {
    auto *edit = new QLineEdit(parent);
    const QString name = QString::fromStdU16String(key);
    edit->setObjectName(name);
    auto *label = new QLabel(parent);
    label->setObjectName("Label" + name);
    form->addRow(label, edit);
    module.registry.AddEdit(store.Keep(MakeEditControl(edit)), store.Keep(MakeLabelControl(label)), key, caption,
                            defaultText);
    keyedControls.emplace_back(edit, name);
    connect(edit, &QLineEdit::textChanged, this, [this, k, key = std::u16string(key)] { PropertyEdited(k, key); });
    return edit;
}

// With list true the user can only pick an entry; otherwise a number or a function's name can be
// typed as well. Combos made with no items here get their functions from ReloadFunctionLists.
QComboBox *TForm_Phosphor::AddComboControl(QWidget *parent, QFormLayout *form, const char16_t *key,
                                           const char16_t *caption, const char16_t *defaultText, int k, bool list,
                                           const QStringList &items, bool withLabel) {
    auto *combo = new QComboBox(parent);
    const QString name = QString::fromStdU16String(key);
    combo->setObjectName(name);
    combo->setEditable(!list);
    combo->addItems(items);
    combo->setMinimumContentsLength(10);
    auto *label = new QLabel(parent);
    label->setObjectName("Label" + name);
    form->addRow(label, combo);
    // Captions beside the approximations' values only name them; the registry
    // gives them no label of its own.
    if (!withLabel)
        label->setText(Caption(caption));
    module.registry.AddComboBox(store.Keep(MakeComboControl(combo)),
                                withLabel ? store.Keep(MakeLabelControl(label)) : nullptr, key, caption, defaultText);
    keyedControls.emplace_back(combo, name);
    connect(combo, &QComboBox::currentTextChanged, this,
            [this, k, key = std::u16string(key)] { PropertyEdited(k, key); });
    return combo;
}

// The formula and the four values of a peak, shared by the emission spectrum and the absorption
// coefficient. The keys must come in the order maximum, first width, second width, exponent, since
// the captions are fixed by position.
QWidget *TForm_Phosphor::AddPeakParameters(QWidget *parent, const char *groupName,
                                           const std::array<const char16_t *, 4> &keys, const char16_t *alphaDefault,
                                           int k) {
    auto *parametric = new QWidget(parent);
    auto *layout = new QVBoxLayout(parametric);
    layout->addWidget(FormulaPicture(PeakFormula, parametric));
    auto *box = new QGroupBox("Parameters", parametric);
    box->setObjectName(groupName);
    auto *form = new QFormLayout(box);
    layout->addWidget(box);
    AddComboControl(box, form, keys[0], u"$955$max, nm:", u"", k, false, {}, false);
    AddComboControl(box, form, keys[1], u"$916$1, nm:", u"", k, false, {}, false);
    AddComboControl(box, form, keys[2], u"$916$2, nm:", u"", k, false, {}, false);
    // The exponent is picked from 1 to 4 only. The emission spectrum starts with 2, the absorption
    // coefficient with 4.
    AddComboControl(box, form, keys[3], u"$947$     :", alphaDefault, k, true, {"1", "2", "3", "4"}, false);
    return parametric;
}

// The group's index is what the phosphor stores under the key, so the order of the items is part
// of the saved data. New choices belong at the end. The handler is set after the registration.
RadioGroupBox *TForm_Phosphor::AddDescription(Panel &panel, const char16_t *key, const QString &caption,
                                              const QStringList &items, int k) {
    auto *group = new RadioGroupBox(QString::fromStdU16String(key), caption, items, panel.panel);
    panel.description = group;
    module.registry.AddRadioGroup(store.Keep(MakeRadioGroupControl(group)), key, caption.toStdU16String().c_str(), 0);
    group->onIndexChanged = [this, k](int index) { DescriptionChanged(k, index); };
    return group;
}

// Makes one hidden panel per property, with its description group, the fields of each description,
// an Apply button and a chart. The charts are made after the fields, so nothing in the switch may
// use them while the panel is being built.
void TForm_Phosphor::BuildPanels(QWidget *area) {
    auto *areaLayout = new QVBoxLayout(area);
    areaLayout->setContentsMargins(0, 0, 0, 0);
    for (int k = 0; k < PropertyCount; ++k) {
        const PropertyInfo &info = Properties[k];
        Panel &p = panels[static_cast<std::size_t>(k)];
        p.panel = new QWidget(area);
        p.panel->setObjectName(QString("Panel") + info.suffix);
        auto *layout = new QVBoxLayout(p.panel);
        auto *title = new QLabel(QString("<b>%1</b>").arg(info.title), p.panel);
        layout->addWidget(title);
        auto *row = new QHBoxLayout;
        layout->addLayout(row);
        // The form is handed back through the reference and replaced at each call, so fields must
        // be added right after the group they belong to.
        auto group = [&](const char *name, const QString &caption, QFormLayout *&form) {
            auto *box = new QGroupBox(caption, p.panel);
            box->setObjectName(name);
            form = new QFormLayout(box);
            return box;
        };
        // One sub-panel per description index; the panel shows the chosen one.
        auto sub = [&](int index, QWidget *w) {
            // The list grows as needed and gaps stay null. A scattering cross section has a
            // sub-panel for index 0 only: with Mie or Rayleigh chosen DescriptionChanged finds
            // none to show and hides that one.
            if (static_cast<int>(p.subPanels.size()) <= index)
                p.subPanels.resize(static_cast<std::size_t>(index) + 1, nullptr);
            p.subPanels[static_cast<std::size_t>(index)] = w;
            row->addWidget(w);
        };
        QFormLayout *form = nullptr;
        const QStringList functionItems = {"Function (wl,T)", "Mie Theory", "Rayleigh Theory"};
        switch (k) {
        case 0: {
            auto *box = group("GroupBoxConcConst", "Constant", form);
            AddEditControl(box, form, u"Conc", u"Np, 1/cm$179$:", u"", 0);
            // Not registered, because it is computed from the concentration and the particle sizes
            // and is not a value of the phosphor.
            editVolumeFraction = new QLineEdit(box);
            editVolumeFraction->setObjectName("EditVolumeFraction");
            editVolumeFraction->setReadOnly(true);
            // The fraction needs the particles' sizes.
            editVolumeFraction->setPlaceholderText("Size distribution not built");
            form->addRow("Volume Fraction: ", editVolumeFraction);
            row->addWidget(box);
            break;
        }
        case 1: {
            row->addWidget(AddDescription(p, u"EmSpType", "Description", {"Parametric Approximation", "Function (wl,T)"}, 1));
            sub(0, AddPeakParameters(p.panel, "GroupBoxEmSpParameters", {u"EmSpMax", u"EmSpD1", u"EmSpD2", u"EmSpG"},
                                     u"2", 1));
            auto *function = group("GroupBoxEmSpFunction", "Function", form);
            AddComboControl(function, form, u"EmSpF", u"I ($955$,T)  :", u"", 1, true, {});
            sub(1, function);
            break;
        }
        case 2: {
            row->addWidget(AddDescription(p, u"QEffType", "Description",
                                          {"Constant", "Parametric Approximation", "Function (T)"}, 2));
            auto *constant = group("GroupBoxQEffConst", "Constant", form);
            AddEditControl(constant, form, u"QEffC", u"$951$, [0-1]:", u"1", 2);
            sub(0, constant);
            auto *parametric = new QWidget(p.panel);
            auto *pl = new QVBoxLayout(parametric);
            pl->addWidget(FormulaPicture(EfficiencyFormula, parametric));
            auto *box = group("GroupBoxQEffParameters", "Parameters", form);
            box->setParent(parametric);
            pl->addWidget(box);
            AddEditControl(box, form, u"QEffNu0", u"$951$o, [0-1]:", u"", 2);
            AddEditControl(box, form, u"QEffT1", u"T1, K  :", u"", 2);
            AddEditControl(box, form, u"QEffT2", u"T2, K  :", u"", 2);
            sub(1, parametric);
            auto *function = group("GroupBoxQEffFunction", "Function", form);
            AddComboControl(function, form, u"QEffF", u"$951$ (T)  :", u"", 2, true, {});
            sub(2, function);
            break;
        }
        // Both cross sections have the same choices and differ only in their keys and names.
        // DescriptionChanged keeps the two choices equal when the user picks one.
        case 3:
        case 4: {
            const bool scattering = k == 3;
            row->addWidget(AddDescription(p, scattering ? u"SctSctType" : u"AbsSctType",
                                          "Description of Absorption and Scattering Scross Sections", functionItems, k));
            auto *function = group(scattering ? "GroupBoxSctSctFunction" : "GroupBoxAbsSctFunction", "Function", form);
            AddComboControl(function, form, scattering ? u"SctSctF" : u"AbsSctF", u"$963$ ($955$,T), $181$m$178$:", u"",
                            k, true, {});
            sub(0, function);
            break;
        }
        case 5: {
            row->addWidget(AddDescription(p, u"PtrnType", "Description",
                                          {"Henney-Greenstein", "Function (fi,g)", "Function (fi,wl)", "Mie Theory",
                                           "Rayleigh Theory"},
                                          5));
            sub(0, FormulaPicture(PatternFormula, p.panel));
            auto *fg = group("GroupBoxPtrnFg", "Function", form);
            AddComboControl(fg, form, u"PtrnFg", u"$402$($415$,g)  :", u"", 5, true, {});
            sub(1, fg);
            auto *fwl = group("GroupBoxPtrnFwl", "Function", form);
            AddComboControl(fwl, form, u"PtrnFwl", u"$402$($415$,$955$)  :", u"", 5, true, {});
            sub(2, fwl);
            // Only a choice of view: it is not registered, so it is not stored with the phosphor.
            // The index is set before the handler, which uses two charts that do not exist until
            // after the switch.
            patternMode = new RadioGroupBox("RadioGroupMode", "Mode", {"Polar", "General"}, p.panel);
            patternMode->SetItemIndex(1);
            patternMode->onIndexChanged = [this](int index) {
                polarChart->setVisible(index == 0);
                generalChart->setVisible(index != 0);
                if (index == 0)
                    polarPattern->StartTimer();
            };
            row->addWidget(patternMode);
            break;
        }
        case 6: {
            row->addWidget(AddDescription(p, u"GFctrType", "Description", {"Function (wl,T)", "Mie Theory"}, 6));
            auto *function = group("GroupBoxGFctrFunction", "Function", form);
            AddComboControl(function, form, u"GFctrF", u"g ($955$,T)  :", u"", 6, true, {});
            sub(0, function);
            break;
        }
        case 7:
        case 9: {
            const bool matrix = k == 7;
            row->addWidget(AddDescription(p, matrix ? u"RIndMtType" : u"RIndPhType", "Description",
                                          {"Constant", "Function (wl,T)"}, k));
            auto *constant = group(matrix ? "GroupBoxRIndMtConst" : "GroupBoxRIndPhConst", "Constant", form);
            AddEditControl(constant, form, matrix ? u"RIndMtC" : u"RIndPhC", u"n  :", u"", k);
            sub(0, constant);
            auto *function = group(matrix ? "GroupBoxRIndMtFunction" : "GroupBoxRIndPhFunction", "Function", form);
            AddComboControl(function, form, matrix ? u"RIndMtF" : u"RIndPhF", u"n($955$,T):", u"", k, true, {});
            sub(1, function);
            break;
        }
        case 8: {
            row->addWidget(AddDescription(p, u"SDstrType", "Description", {"Gauss", "Function (r)"}, 8));
            auto *gauss = group("GroupBoxSDstrGauss", "Gauss", form);
            AddEditControl(gauss, form, u"SDstrM", u"ro, $181$m:", u"", 8);
            AddEditControl(gauss, form, u"SDstrW", u"$963$, $181$m:", u"", 8);
            sub(0, gauss);
            auto *function = group("GroupBoxSDstrFunction", "Function", form);
            AddComboControl(function, form, u"SDstrF", u"$402$ (r) :", u"", 8, true, {});
            sub(1, function);
            break;
        }
        case 10: {
            row->addWidget(AddDescription(p, u"AbsCfType", "Description",
                                          {"Parametric Approximation", "Excitation Spectrum (wl,T)"}, 10));
            sub(0, AddPeakParameters(p.panel, "GroupBoxAbsCfParameters",
                                     {u"AbsCfMax", u"AbsCfD1", u"AbsCfD2", u"AbsCfG"}, u"4", 10));
            auto *excitation = group("GroupBoxAbsCfFunction", "Excitation Spectrum", form);
            AddComboControl(excitation, form, u"AbsCfF", u"I ($955$,T)  :", u"", 10, true, {});
            sub(1, excitation);
            auto *lambda0 = group("GroupBoxAbsCfLambda0", "", form);
            AddEditControl(lambda0, form, u"AbsCfC", u"$945$o, 1/cm:", u"", 10);
            AddEditControl(lambda0, form, u"AbsCfWl", u"$955$o,   nm:", u"", 10);
            // Added to the row directly and not as a sub-panel, so the reference point stays
            // visible with both descriptions.
            row->addWidget(lambda0);
            break;
        }
        // Both models take their input from other properties, so there are no fields of its own
        // and no sub-panels.
        case 11:
            row->addWidget(AddDescription(p, u"EffRefInd", "Effective Refractive Index",
                                          {"Bruggeman Model", "Monecke Model"}, 11));
            break;
        }
        row->addStretch();
        // The concentration has no table to build and so no Apply button.
        if (info.applyName) {
            p.apply = new QPushButton("Apply", p.panel);
            p.apply->setObjectName(info.applyName);
            connect(p.apply, &QPushButton::clicked, this, [this, k] { ApplyProperty(k); });
            row->addWidget(p.apply, 0, Qt::AlignTop);
        }
        // The pattern is drawn twice, as polar and as general chart, and the panel's chart is the
        // general one. Its series member is not set; code that works on the series must treat
        // property 5 apart, as ClearCharts, MarkProperty and ShowTables do.
        if (k == 5) {
            generalChart = MakeChart(p.panel, "ChartRadPatt", info.xTitle, info.yTitle);
            polarChart = new QCustomPlot(p.panel);
            polarChart->setObjectName("ChartPolarPattern");
            SetupChartFrame(*polarChart);
            polarChart->setContextMenuPolicy(Qt::CustomContextMenu);
            // Undoing a zoom: the axes fitted again, so that circles stay round.
            connect(polarChart, &QCustomPlot::mouseDoubleClick, this, [this] { polarPattern->StartTimer(); });
            connect(polarChart, &QWidget::customContextMenuRequested, this,
                    [this](const QPoint &at) { polarMenu->popup(polarChart->mapToGlobal(at)); });
            polarPattern = std::make_unique<TArrowSeriesArray>();
            polarPattern->AttachChart(*polarChart);
            // Ten series, the largest number of curves ShowTables draws: rows 0 to 9. A higher
            // limit there needs a higher count here, for both patterns.
            polarPattern->SetCount(10);
            generalPattern = std::make_unique<TSeriesArray>(*generalChart);
            generalPattern->SetCount(10);
            layout->addWidget(generalChart, 1);
            layout->addWidget(polarChart, 1);
            polarChart->hide();
            p.chart = generalChart;
        } else if (k != 0) {
            p.chart = MakeChart(p.panel, QString("Chart") + info.suffix, info.xTitle, info.yTitle);
            p.series = p.chart->addGraph();
            SetGraphColour(p.series, DrawnSeriesColour);
            if (k == 8)
                p.series->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssDisc, 4));
            // The asymmetry factor, for instance, gets an axis from -1 to 1. With 0 and 0 the axis
            // stays as MakeChart left it.
            if (info.yMax > info.yMin)
                SetBounds(*p.chart->yAxis, AxisBounds{false, false, info.yMin, info.yMax});
            layout->addWidget(p.chart, 1);
        } else {
            layout->addStretch(1);
        }
        // Index 0 stays shown, matching the index the description groups are registered with.
        for (std::size_t i = 1; i < p.subPanels.size(); ++i)
            if (p.subPanels[i])
                p.subPanels[i]->hide();
        areaLayout->addWidget(p.panel);
        p.panel->hide();
    }
    // For the Tab key. The temperature field joins keyedControls later, in BuildNavigation, so it
    // has no filter and keeps Qt's own Tab order.
    for (auto &[widget, key] : keyedControls)
        widget->installEventFilter(this);
}

// Null for the concentration and for a number out of range, so callers have to test the result.
// For 5 it is the general chart.
QCustomPlot *TForm_Phosphor::ChartOf(int k) const {
    return k >= 0 && k < PropertyCount ? panels[static_cast<std::size_t>(k)].chart : nullptr;
}

// ---- the exports' side ---------------------------------------------------------

void TForm_Phosphor::ShowIn(void *applicationWindow, void *parentWindow) {
    (void)applicationWindow;
    DockPage(*this, parentWindow);
    // Shown again after closing, or first shown after a load: the sets may have
    // changed meanwhile.
    if (!isVisible()) {
        // EndLoad lowers the count once, as the partner of BeginLoad. Without this step it would
        // drop below zero here.
        ++suspended;
        EndLoad();
    }
    ShowDockedPage(*this);
}

// Empties the page without touching the phosphors. The count is set to zero at the end, not
// lowered by one, so this ends a suspension that was already running, as at the end of the
// constructor.
void TForm_Phosphor::ClearPage() {
    ++suspended;
    changes = 0;
    unstoredEdits.Clear();
    listNames->clear();
    ClearCharts(0);
    SelectPhosphor(-1);
    tabs->setCurrentIndex(0);
    editVolumeFraction->clear();
    MarkUnused();
    suspended = 0;
}

// The page stays suspended from here until EndLoad, so that filling it from the new project counts
// no changes. The function lists come first, which lets the values restored later find their
// entries.
void TForm_Phosphor::BeginLoad() {
    ReloadFunctionLists();
    ++suspended;
}

// Goes to the first phosphor and its concentration. With an empty set SelectPhosphor turns 0 into
// -1, and ShowPhosphor then clears the charts. The chart settings come from the set, not from a
// phosphor, so they are applied once per load.
void TForm_Phosphor::EndLoad() {
    FillPhosphorList(0);
    SelectPhosphor(0);
    ShowPhosphor(selected);
    tabs->setCurrentIndex(0);
    for (QListWidget *list : {listOptical, listConversion, listScattering})
        list->setCurrentRow(-1);
    // Setting the row sends no itemClicked, so the panel has to be shown by a call of its own.
    listParameters->setCurrentRow(0);
    ShowProperty(0);
    ApplyChartSettingsFromSet();
    MarkUnused();
    --suspended;
}

// Has the polar axes fitted again once the page is shown.
void TForm_Phosphor::OnShowPage() {
    firstShowDone = true;
    polarPattern->StartTimer();
}

void TForm_Phosphor::Close() {
    // Read now: other libraries of the host have written the same file meanwhile.
    platform::IniFile ini(EditorSettingsFile());
    // The widths are written as the user's drags left them, and UpdateFile ends the writing.
    ini.WriteInteger(IniSection, "PhosphWidth", phosphWidth);
    ini.WriteInteger(IniSection, "PropListWidth", propListWidth);
    ini.UpdateFile();
    // The project these edits belonged to is closed with the page.
    changes = 0;
    // The page is only hidden, not destroyed. ShowIn fills it anew from the sets when it is next
    // shown.
    unstoredEdits.Clear();
    hide();
}

// Disabling the groups keeps the user out, but the flag is needed too: progress calls let events
// through during a build, and the handlers that would store or build test it.
void TForm_Phosphor::SetBusy(bool on) {
    busy = on;
    groupPhosphors->setEnabled(!on);
    groupPhosphor->setEnabled(!on);
}

void TForm_Phosphor::SendLogMessage(unsigned message, std::intptr_t wParam, std::intptr_t lParam) {
    ModuleLog().ReceiveWindowMessage(message, wParam, lParam);
}

void TForm_Phosphor::ShowWait(const std::u16string &text) {
    ModuleCommLib().ShowWaitPanel(text.c_str());
    // Lets the panel be painted before the long work begins. Other waiting events run as well, so
    // a caller must be ready for the page to change during this call.
    QCoreApplication::processEvents();
}

// Called from within a running calculation. Events are handled here too, which is why
// ApplyProperty looks up its phosphor again after a build.
void TForm_Phosphor::SetProgress(int percent) {
    ModuleCommLib().SetWaitPanelProgress(percent);
    QCoreApplication::processEvents();
}

void TForm_Phosphor::HideWait() { ModuleCommLib().HideWaitPanel(); }

// ---- moving values -------------------------------------------------------------

TPhosphor *TForm_Phosphor::SelectedPhosphor() {
    // Null without a selection. The pointer belongs to the set, so it must not be used after the
    // phosphor is deleted or the set is cleared.
    return selected >= 0 && selected < module.phosphors.Count() ? &module.phosphors.Item(selected) : nullptr;
}

bool TForm_Phosphor::StorePhosphor(int index) {
    // Having nothing to store is no failure, so callers that go on only after success, and those
    // that ignore the result, work without a selection.
    if (index < 0 || index >= module.phosphors.Count())
        return true;
    TPhosphor &p = module.phosphors.Item(index);
    // Texts that change in the controls during the storing must not count as edits. The count is
    // lowered again before the message box opens.
    ++suspended;
    std::vector<std::u16string> unchanged;
    // A concentration or a size distribution typed anew is held, with the other
    // fields as they would be stored, to the volume fraction every run refuses.
    const auto check = [&p](const Wstring_base &stored, const TypedFields &typed) {
        std::vector<FieldRefusal> refusals = RefusedPhosphorFields(stored, typed);
        static const std::u16string FractionKeys[] = {u"Conc", u"SDstrType", u"SDstrM", u"SDstrW", u"SDstrF"};
        // A trial phosphor: the stored values with the typed ones put over them. The real phosphor
        // is left alone until the check has passed.
        TPhosphor edited;
        edited.params.AssignFrom(stored);
        edited.temperature = p.temperature;
        std::vector<std::u16string> changed;
        for (const std::u16string &key : FractionKeys) {
            const auto field = typed.find(key);
            if (field == typed.end())
                continue;
            // A field refused on its own already keeps its stored value.
            if (std::any_of(refusals.begin(), refusals.end(), [&](const FieldRefusal &r) { return r.key == key; }))
                continue;
            std::u16string was;
            stored.GetParam(key.c_str(), was);
            // Only fields that differ from the stored text go on. A phosphor that already holds
            // too high a fraction can therefore still be edited elsewhere without being refused
            // each time.
            if (field->second == was)
                continue;
            edited.params.SetParam(key.c_str(), field->second.c_str());
            changed.push_back(key);
        }
        // Nothing relevant typed, or a concentration that cannot be read as a number: the fraction
        // is not checked, and the refusals found field by field stand alone.
        double conc = 0;
        if (changed.empty() || !edited.GetConcentration(conc).empty())
            return refusals;
        // The limit is broken by the values together, so each changed field is refused. If both
        // the concentration and the mean radius were typed, both keep their stored values and
        // carry the same text.
        if (const std::u16string refusal = edited.ConcentrationRefusal(conc); !refusal.empty())
            for (const std::u16string &key : changed)
                refusals.push_back({key, NamedRefusal(p, refusal)});
        return refusals;
    };
    const std::vector<FieldRefusal> refusals = StoreCheckedFields(module.registry, 1, p.params, check, &unchanged);
    --suspended;
    // An edit typed back to the stored value normally gives its count back. If it made a built
    // table stale on the way, the phosphor did change, so the list is emptied and those edits stay
    // counted.
    if (tablesStaled)
        unchanged.clear();
    tablesStaled = false;
    // A refused edit, or one typed back to the value held, changed nothing that Save writes.
    changes = std::max(0, changes - unstoredEdits.TakeBack(refusals, unchanged));
    // The temperature is stored as text with the other values; the phosphor's own number is set
    // from that text, after a refusal has been settled, so it follows the value that was kept.
    std::u16string temperature;
    p.params.GetParam(u"Temperature", temperature);
    p.SetTemperature(temperature.c_str());
    if (refusals.empty())
        return true;
    // Shown last, when the phosphor, the counts and the suspension are in order again, since a
    // message box lets events run.
    ShowModelError(RefusalText(refusals));
    return false;
}

// Fills the controls from the phosphor while suspended. The order matters: the values first, then
// the cross section pair, which compares the restored choices, then the tables, whose Apply
// buttons depend on the descriptions now on the page.
void TForm_Phosphor::ShowPhosphor(int index) {
    ++suspended;
    if (index >= 0 && index < module.phosphors.Count()) {
        TPhosphor &p = module.phosphors.Item(index);
        module.registry.Restore(p.params, 1);
        ShowCrossSectionPair(p.params);
        // Sets written before the temperature was stored keep the phosphor's own.
        if (editTemperature->text().trimmed().isEmpty())
            editTemperature->setText(QString::number(p.temperature));
        ShowTables(index, 0);
        ShowVolumeFraction();
    } else {
        // Without a phosphor the charts and the fraction are emptied; the other controls keep
        // their texts, but SelectPhosphor has hidden their group.
        ClearCharts(0);
        editVolumeFraction->clear();
    }
    --suspended;
}

void TForm_Phosphor::ShowCrossSectionPair(const Wstring_base &params) {
    const char16_t *keys[] = {u"SctSctType", u"AbsSctType"};
    std::u16string texts[2];
    bool stored[2];
    // Both stored texts are read before anything is decided; a key that is missing from the
    // phosphor is left out below.
    for (int i = 0; i < 2; ++i)
        stored[i] = params.GetParam(keys[i], texts[i]);
    // Two equal choices can be shown as they are. If the scattering is stored as 1 and the
    // absorption as 0, both groups go on to be shown without a choice, each keeping its own text.
    if (DescriptionIndex(3) == DescriptionIndex(4) && DescriptionIndex(3) >= 0)
        return;
    // A pair the page cannot show as one choice shows none, each kept as written.
    for (int i = 0; i < 2; ++i)
        if (const int n = module.registry.IndexOfRadioGroup(keys[i]); n > 0 && stored[i])
            module.registry.RadioGroup(n).KeepUnshown(texts[i].c_str());
}

// Shows the names anew and highlights a row; it does not change which phosphor is selected. The
// conversion page lists the same phosphors, so it is told to refresh its list.
void TForm_Phosphor::FillPhosphorList(int index) {
    listNames->clear();
    for (int i = 0; i < module.phosphors.Count(); ++i)
        listNames->addItem(QString::fromStdU16String(module.phosphors.Item(i).Name.Str()));
    listNames->setCurrentRow(index >= 0 && index < listNames->count() ? index : -1);
    if (TGlowmixEditor *conversion = module.ConversionEditor())
        conversion->RefreshPhosphors();
}

// Changes the selection only. It neither stores the old phosphor nor shows the new one; callers do
// that before and after. An index out of range becomes -1 and hides the right side.
void TForm_Phosphor::SelectPhosphor(int index) {
    selected = index >= 0 && index < module.phosphors.Count() ? index : -1;
    if (selected >= 0) {
        groupPhosphor->setTitle("\"" + QString::fromStdU16String(module.phosphors.Item(selected).Name.Str()) +
                                "\" Phosphor");
        groupPhosphor->show();
    } else {
        groupPhosphor->setTitle(QString());
        groupPhosphor->hide();
    }
    UpdateListButtons();
    MarkUnused();
}

// New and Import need no selection and are left out here.
void TForm_Phosphor::UpdateListButtons() {
    const bool any = selected >= 0;
    for (QPushButton *b : {buttonRename, buttonDelete})
        b->setEnabled(any);
    for (QAction *a : {menuRename, menuCopy, menuDelete})
        a->setEnabled(any);
}

// The two timers fire later, from the event loop, when the chosen panel is already visible. With
// -1 no panel is left and the chart commands do nothing.
void TForm_Phosphor::ShowProperty(int k) {
    labelTimer->start();
    polarPattern->StartTimer();
    for (Panel &p : panels)
        p.panel->hide();
    if (k >= 0 && k < PropertyCount) {
        panels[static_cast<std::size_t>(k)].panel->show();
        currentProperty = k;
    } else {
        currentProperty = -1;
    }
}

// Fills the drop-down lists with the functions of the library. It is suspended because a refill
// can change a combo's text, which would otherwise count as an edit and make tables stale.
void TForm_Phosphor::ReloadFunctionLists() {
    ++suspended;
    TFunctLib &functions = ModuleFunctLib();
    struct Group {
        int group;
        std::initializer_list<const char16_t *> keys;
    };
    // The number goes with the arguments the functions take: 5 for T, 2 for wavelength and T, 6
    // for the radius, 3 for angle and g, 4 for angle and wavelength. A new combo belongs in the
    // group that matches its caption.
    const Group groups[] = {
        {5, {u"EmSpMax", u"EmSpD1", u"EmSpD2", u"QEffF", u"AbsCfMax", u"AbsCfD1", u"AbsCfD2"}},
        {2, {u"EmSpF", u"SctSctF", u"AbsSctF", u"GFctrF", u"RIndMtF", u"RIndPhF", u"AbsCfF"}},
        {6, {u"SDstrF"}},
        {3, {u"PtrnFg"}},
        {4, {u"PtrnFwl"}},
    };
    // Without the library the lists stay as they are.
    if (functions.IsLoaded()) {
        // The entry is looked up by name and may be absent, in which case the call is left out.
        if (auto setLayout = reinterpret_cast<std::int32_t (*)(std::int32_t)>(functions.Entry("FnSetActiveLayout")))
            setLayout(1);
        for (const Group &g : groups) {
            // FunctionList selects the group and Names then gives its list, so the refill has to
            // come before the next round.
            functions.FunctionList(g.group);
            ICOMBOBOXSTECK batch;
            for (const char16_t *key : g.keys)
                batch.Push(module.registry.FindComboBox(key));
            batch.Refill(functions.Names());
        }
    }
    --suspended;
}

// ---- staleness -----------------------------------------------------------------

int TForm_Phosphor::DescriptionIndex(int k) const {
    // -1 for the concentration, which has no description group.
    const RadioGroupBox *group = panels[static_cast<std::size_t>(k)].description;
    return group ? group->ItemIndex() : -1;
}

// Taken from the controls, not from the stored phosphor, so callers see a choice that has just
// been made.
PhosphorDescriptions TForm_Phosphor::Descriptions() const {
    return {DescriptionIndex(3), DescriptionIndex(4), DescriptionIndex(5), DescriptionIndex(6)};
}

// The result tells the caller whether to note the edit in unstoredEdits as well; both must be
// counted together, or StorePhosphor would take back more than was added.
bool TForm_Phosphor::IncChanges() {
    if (suspended > 0)
        return false;
    ++changes;
    return true;
}

void TForm_Phosphor::PropertyEdited(int k, const std::u16string &key) {
    // Counted per key, for StorePhosphor to undo if the value is refused.
    if (IncChanges())
        unstoredEdits.Count(key);
    MarkStale(k);
    if (k == 0)
        ShowVolumeFraction();
}

// Shows the fields of the chosen description and marks what depends on it. An index without a
// sub-panel simply hides the others.
void TForm_Phosphor::DescriptionChanged(int k, int index) {
    Panel &p = panels[static_cast<std::size_t>(k)];
    for (std::size_t i = 0; i < p.subPanels.size(); ++i)
        if (p.subPanels[i])
            p.subPanels[i]->setVisible(static_cast<int>(i) == index);
    // The two cross sections are described together, once the user picks one; a
    // phosphor being shown keeps its stored pair as written.
    if ((k == 3 || k == 4) && suspended == 0) {
        // Set only when it differs. That stops the two groups from setting each other in turn.
        RadioGroupBox *other = panels[k == 3 ? 4u : 3u].description;
        if (other->ItemIndex() != index)
            other->SetItemIndex(index);
    }
    // Not noted in unstoredEdits, so a changed description stays counted even if the user goes
    // back to the first choice.
    IncChanges();
    MarkStale(k);
    // These four decide which other properties are used. MarkUnused asks the phosphor, not the
    // controls, so the new choice has to be stored first.
    if (k >= 3 && k <= 6) {
        // While a phosphor is being shown its controls are half restored; storing
        // them then would write the previous phosphor's values into this one.
        if (suspended == 0)
            StorePhosphor(selected);
        MarkUnused();
    }
}

// Makes one table invalid but leaves its curve on the chart in the stale colour, so the user still
// sees the last result. The Apply button comes back if the description allows a single build.
void TForm_Phosphor::MarkProperty(int k, const PhosphorDescriptions &d) {
    TPhosphor *p = SelectedPhosphor();
    if (!p)
        return;
    Panel &panel = panels[static_cast<std::size_t>(k)];
    if (k == 5) {
        polarPattern->SetColor(-1, StaleSeriesColour);
        generalPattern->SetColor(-1, StaleSeriesColour);
        // Remembers that a built table was lost, not just one that was already stale.
        // StorePhosphor uses this to keep the edit counted, and then resets it.
        tablesStaled = tablesStaled || p->pattern.IsOk;
        p->pattern.IsOk = false;
        polarChart->replot(QCustomPlot::rpQueuedReplot);
    } else {
        SetGraphColour(panel.series, StaleSeriesColour);
        if (k == 8) {
            tablesStaled = tablesStaled || p->sizeDistribution.IsOk;
            p->sizeDistribution.IsOk = false;
        } else if (Tarray_one *table = TableOf(*p, k)) {
            // The flag is read before it is cleared below; the other way round the loss of a built
            // table would go unnoticed.
            tablesStaled = tablesStaled || table->IsOk;
            table->IsOk = false;
        }
    }
    if (panel.chart)
        panel.chart->replot(QCustomPlot::rpQueuedReplot);
    if (panel.apply)
        panel.apply->setEnabled(ApplyAvailable(k, d));
}

void TForm_Phosphor::MarkStale(int q) {
    if (suspended > 0 || !SelectedPhosphor())
        return;
    // Read once, so that the list of dependent properties and their Apply buttons are decided on
    // the same descriptions.
    const PhosphorDescriptions d = Descriptions();
    for (int k : StaleProperties(q, d))
        MarkProperty(k, d);
}

// Adds a note to the properties the selected phosphor does not need. The choice comes from its
// stored descriptions: the particle properties are needed for Mie or Rayleigh, the asymmetry
// factor only when the pattern uses it.
void TForm_Phosphor::MarkUnused() {
    TPhosphor *p = SelectedPhosphor();
    // Without a phosphor the three flags are false, so the properties named below carry the note.
    const bool asymmetry = p && p->PatternUsesAsymmetry();
    const bool rayleigh = p && p->NeedsRayleigh();
    const bool particles = p && (p->NeedsMie() || rayleigh);
    auto name = [](const char *text, bool used) { return used ? QString(text) : QString(text) + " (not used)"; };
    auto set = [](QListWidget *list, int row, const QString &text) {
        // The row numbers follow the lists made in BuildNavigation; if rows are moved there, they
        // must be changed in the calls below too.
        if (QListWidgetItem *item = list->item(row))
            item->setText(text);
    };
    set(listScattering, 2, name("Asymmetry Factor", asymmetry));
    set(listConversion, 1, name("Effective Refractive Index", rayleigh));
    set(listParameters, 1, name("Size Distribution", particles));
    set(listParameters, 2, name("Refractive Index", particles));
    set(listOptical, 1, name("Absorption Coefficient", particles));
    set(listConversion, 0, name("Refractive Index of Matrix", particles));
}

// ---- charts --------------------------------------------------------------------

void TForm_Phosphor::ClearCharts(int k) {
    // k = 0 clears the charts of all properties, another number only its own. The loop starts at 1
    // because the concentration has no chart. Only the drawing goes; the phosphor keeps its
    // tables.
    for (int q = 1; q < PropertyCount; ++q) {
        if (k != 0 && k != q)
            continue;
        Panel &panel = panels[static_cast<std::size_t>(q)];
        if (q == 5) {
            polarPattern->Clear(-1);
            // Detached as well as emptied, so that ShowTables can attach just the curves it needs
            // and leave no old names in the legend.
            polarPattern->Attach(-1, false);
            generalPattern->Clear(-1);
            generalPattern->Attach(-1, false);
            polarChart->legend->setVisible(false);
            generalChart->legend->setVisible(false);
            // The next data come in linear, so the scale has to go back with the clearing.
            polarPattern->ResetLogarithmic();
            polarPattern->StartTimer();
            generalChart->replot(QCustomPlot::rpQueuedReplot);
        } else if (panel.series) {
            panel.series->data()->clear();
            panel.chart->replot(QCustomPlot::rpQueuedReplot);
        }
    }
}

// Draws the tables of property k, or of each property for k = 0. The result is false without a
// phosphor or when the pattern was asked for and is not built; other tables that are not built do
// not change it.
bool TForm_Phosphor::ShowTables(int index, int k) {
    ClearCharts(k <= 0 ? 0 : k);
    if (index < 0 || index >= module.phosphors.Count())
        return false;
    TPhosphor &p = module.phosphors.Item(index);
    // The descriptions come from the controls, so these must already show the phosphor at index.
    const PhosphorDescriptions d = Descriptions();
    bool shown = true;
    for (int q = 1; q < PropertyCount; ++q) {
        if (k > 0 && k != q)
            continue;
        Panel &panel = panels[static_cast<std::size_t>(q)];
        // Apply is offered only for something to do: the description allows a single build and the
        // table is not up to date.
        if (q != 5 && panel.apply)
            panel.apply->setEnabled(ApplyAvailable(q, d) && !IsBuilt(p, q));
        if (q == 8) {
            panel.series->data()->clear();
            // The distribution has N steps and so N + 1 points. The second limit keeps the loop
            // within the array if it is shorter.
            if (p.sizeDistribution.IsOk)
                for (int i = 0; i <= p.sizeDistribution.N && i < static_cast<int>(p.sizeDistribution.x.size()); ++i)
                    panel.series->addData(p.sizeDistribution.x[static_cast<std::size_t>(i)],
                                          p.sizeDistribution.y[static_cast<std::size_t>(i)]);
            SetGraphColour(panel.series, DrawnSeriesColour);
        } else if (q == 5) {
            panel.apply->setEnabled(ApplyAvailable(5, d) && !p.pattern.IsOk);
            const Tarray_two &t = p.pattern;
            // The charts were emptied at the top, so an unbuilt pattern just stays blank.
            if (!t.IsOk || !t.HasRows()) {
                shown = false;
                continue;
            }
            const int n = t.Nx;
            const int m = t.Np;
            // n steps cover 0 to 180 degrees, which takes n + 1 angles. With n = 90 they are 2
            // degrees apart, and the last is exactly 180.
            std::vector<double> angles(static_cast<std::size_t>(n) + 1);
            for (int i = 0; i <= n; ++i)
                angles[static_cast<std::size_t>(i)] = i * 180.0 / n;
            // Both charts get the same row, so switching the mode needs no new drawing.
            auto drawRow = [&](int series, int row) {
                polarPattern->SetData(series, angles.data(), t.Row(row), n);
                generalPattern->SetData(series, angles.data(), t.Row(row), 0, n);
                polarPattern->Attach(series, true);
                generalPattern->Attach(series, true);
            };
            if (m >= 2) {
                // At most ten of the m + 1 rows are drawn, at a whole-number step. For m = 20 the
                // count is 9 and the step 2, giving rows 0, 2 and so on to 18; for m = 2 rows 0, 1
                // and 2. The last row is reached only when m divides evenly.
                const int count = std::min(9, m);
                int row = 0;
                for (int i = 0; i <= count; ++i) {
                    drawRow(i, row);
                    Wbuffer title(u"$955$=%i");
                    title.ReplaceCodes(u'$');
                    // The wavelength of the row, cut to a whole number. With a range of 400 to 800
                    // and m = 20, row 2 lies at 400 + 2 * 400 / 20 = 440.
                    const int wavelength = static_cast<int>(t.p_min + row * (t.p_max - t.p_min) / m);
                    const QString text = QString::fromStdU16String(title.Str()).replace("%i", QString::number(wavelength));
                    polarPattern->SetTitle(i, text);
                    generalPattern->SetTitle(i, text);
                    row += m / count;
                }
                polarChart->legend->setVisible(true);
                generalChart->legend->setVisible(true);
            } else {
                // Too few rows to compare by wavelength: the first one stands for the pattern, and
                // a legend would say nothing.
                drawRow(0, 0);
                polarPattern->SetActive(0, true);
                generalPattern->SetActive(0, true);
                polarChart->legend->setVisible(false);
                generalChart->legend->setVisible(false);
            }
            // An earlier edit may have left the curves in the stale colour.
            polarPattern->RestoreColors();
            generalPattern->RestoreColors();
            polarPattern->StartTimer();
            AdjustAxisLabels(*generalChart);
            generalChart->replot(QCustomPlot::rpQueuedReplot);
            // The pattern has drawn both of its charts here, so the common step at the end of the
            // loop is skipped.
            continue;
        } else if (Tarray_one *table = TableOf(p, q)) {
            // The table draws itself through the sink, which leads to this panel's graph.
            GraphSink sink(panel.series);
            table->ShowInSeries(sink, DrawnSeriesColour);
        }
        if (panel.chart) {
            AdjustAxisLabels(*panel.chart);
            panel.chart->replot(QCustomPlot::rpQueuedReplot);
        }
    }
    return shown;
}

void TForm_Phosphor::ApplyChartSettingsFromSet() {
    // Starts at 1, since the concentration has no chart key. A chart without stored settings keeps
    // the look it was made with.
    for (int k = 1; k < PropertyCount; ++k) {
        const char16_t *key = Properties[k].chartKey;
        if (module.phosphors.charts.IndexOf(key) >= 0)
            ApplyChartSettings(Wstring(module.phosphors.charts.TextOf(key)), ChartOf(k));
    }
}

QString TForm_Phosphor::PolarToggleText() const {
    return polarPattern->IsLogarithmic() ? QStringLiteral("Linear") : QStringLiteral("Logarithmic");
}

void TForm_Phosphor::TogglePolarScale() {
    // Going back to linear draws the pattern again from the table, because ShowTables clears the
    // chart and resets the scale on its way; only the step to logarithmic changes the drawn data.
    if (polarPattern->IsLogarithmic())
        ShowTables(selected, 5);
    else
        polarPattern->ToLogarithmic();
    polarChart->replot(QCustomPlot::rpQueuedReplot);
}

void TForm_Phosphor::ChartSettings() {
    const int k = currentProperty;
    if (k <= 0 || k >= PropertyCount)
        return;
    const char16_t *key = Properties[k].chartKey;
    Wstring text(module.phosphors.charts.TextOf(key));
    // The dialog edits the text in place, and a result of zero or less leaves the stored settings
    // alone.
    if (RunChartSettings(text, this) > 0) {
        // The chart settings are saved with the project.
        if (text.Str() != module.phosphors.charts.TextOf(key))
            IncChanges();
        module.phosphors.charts.SetText(key, text.Text());
        ApplyChartSettings(text, ChartOf(k));
        ChartOf(k)->replot();
    }
}

void TForm_Phosphor::SaveChart() {
    const int k = currentProperty;
    QCustomPlot *chart = ChartOf(k);
    // Nothing is asked when there is no chart or it has no graph. The polar menu reaches this with
    // 5 put in as the current property.
    if (k <= 0 || !chart || chart->graphCount() == 0)
        return;
    const QString name = QFileDialog::getSaveFileName(this, "Save", QString(), "Text File (*.txt)");
    if (!name.isEmpty())
        SaveChartTo(name);
}

// Writes without asking for a name. It tests the property again, since it does not rely on
// SaveChart having done so.
void TForm_Phosphor::SaveChartTo(const QString &name) {
    QCustomPlot *chart = ChartOf(currentProperty);
    if (currentProperty > 0 && chart)
        SaveChartAs(name, *chart);
}

// ---- commands ------------------------------------------------------------------

void TForm_Phosphor::ShowMessage(const std::u16string &text, const char16_t *caption) {
    ModuleDialogLib().Exclamation(text.c_str(), caption);
}

void TForm_Phosphor::ShowModelError(const std::u16string &error) { ShowMessage(error, u"Phosphor"); }

// Brings the page in line after the set has changed. Whatever was typed is overwritten by
// ShowPhosphor, so callers that want to keep it must store first. An index of -1 leaves nothing
// selected.
void TForm_Phosphor::ShowListChange(int index) {
    FillPhosphorList(index);
    SelectPhosphor(index);
    ShowPhosphor(selected);
    if (TGlowmixEditor *conversion = module.ConversionEditor())
        conversion->RefreshPage();
}

std::optional<std::u16string> TForm_Phosphor::AskNewPhosphorName() {
    return glowmix::AskName("New Phosphor", "", [this](const std::u16string &text) {
        return CheckPhosphorName(module.phosphors, text, -1);
    });
}

void TForm_Phosphor::NewPhosphor() {
    const auto name = AskNewPhosphorName();
    if (!name)
        return;
    // Counted only now, so a cancelled or refused name changes nothing.
    IncChanges();
    module.phosphors.Add().Name.Assign(name->c_str());
    // The fields still show the old phosphor, and the selected index still points to it because
    // the new one is at the end of the set.
    StorePhosphor(selected);
    const int last = module.phosphors.Count() - 1;
    ShowListChange(last);
}

void TForm_Phosphor::RenamePhosphor() {
    TPhosphor *p = SelectedPhosphor();
    if (!p)
        return;
    const auto name = glowmix::AskName("Rename Phosphor", QString::fromStdU16String(p->Name.Str()),
                                       [this](const std::u16string &text) {
                                           return CheckPhosphorName(module.phosphors, text, selected);
                                       });
    if (!name)
        return;
    IncChanges();
    // The media refer to phosphors by name, so they must be given the new one while the phosphor
    // still has the old. After the assignment there would be nothing left to look for.
    module.media.RenamePhosphor(p->Name.Text(), name->c_str());
    p->Name.Assign(name->c_str());
    // ShowListChange fills the fields from the phosphor again, which would drop edits that are not
    // yet stored.
    StorePhosphor(selected);
    ShowListChange(selected);
}

void TForm_Phosphor::CopyPhosphor() {
    if (!SelectedPhosphor())
        return;
    const auto name = AskNewPhosphorName();
    if (!name)
        return;
    IncChanges();
    // Stored before the copying, so that the copy gets what the fields show and not only what was
    // stored earlier.
    StorePhosphor(selected);
    TPhosphor &copy = module.phosphors.Add();
    // The source is looked up by index after Add. The name is assigned after CopyFrom, so the name
    // the user gave is the one that stands.
    copy.CopyFrom(module.phosphors.Item(selected));
    copy.Name.Assign(name->c_str());
    const int last = module.phosphors.Count() - 1;
    ShowListChange(last);
}

void TForm_Phosphor::DeletePhosphor() {
    TPhosphor *p = SelectedPhosphor();
    if (!p)
        return;
    IncChanges();
    // Taken out of the media first, while the phosphor that owns the name still exists.
    module.media.RemovePhosphor(p->Name.Text());
    module.phosphors.Delete(selected);
    // The phosphor above becomes the selected one: deleting index 2 goes to 1. Deleting index 0
    // gives -1, and nothing is selected.
    const int previous = selected - 1;
    // Until ShowListChange sets the selection again, the index must not point to the phosphor that
    // has moved into the freed place. The fields are not stored, since they belong to the deleted
    // one.
    selected = -1;
    ShowListChange(previous);
}

void TForm_Phosphor::ImportPhosphors() {
    const QString file = QFileDialog::getOpenFileName(this, "Import", QString(), "Project File (*.kvr)");
    if (file.isEmpty())
        return;
    // Stored first, because the page is filled from the set again after the dialog, whether or not
    // something was imported.
    StorePhosphor(selected);
    // The dialog gets the page's own change counter. The phosphors read from the file go into the
    // module's import set, not into the project's.
    TFormImp dialog(module.importSource, module.phosphors, &changes, this);
    dialog.LoadImportSource(file.toStdU16String().c_str(), u"%Glowmix");
    dialog.exec();
    ShowListChange(selected);
}

// Follows the typing: the concentration comes from the field as it stands, not from the phosphor,
// while the particle sizes come from the built distribution. Without that table the field is
// emptied and its placeholder shows.
void TForm_Phosphor::ShowVolumeFraction() {
    TPhosphor *p = SelectedPhosphor();
    if (!p || !p->sizeDistribution.IsOk) {
        editVolumeFraction->clear();
        return;
    }
    // Text or a negative number in the field has no volume fraction.
    double conc = 0;
    // An index of 0 means that the field is not registered.
    const int field = module.registry.IndexOfEdit(u"Conc");
    if (field == 0 || !module.registry.Edit(field).edit ||
        !TextToNumber(module.registry.Edit(field).edit->Text(), conc) || conc < 0) {
        editVolumeFraction->clear();
        return;
    }
    const double fraction = p->VolumeFraction(conc);
    // A negative fraction means that there is none, and the field is left empty.
    editVolumeFraction->setText(fraction < 0 ? QString() : QString::fromStdU16String(FormatCompactText(fraction, 4)));
}

// Builds one property: store the fields, check them, build, then draw. The old curve goes first,
// so a refused or failed build does not leave a result that looks current.
void TForm_Phosphor::ApplyProperty(int k) {
    ClearCharts(k);
    TPhosphor *p = SelectedPhosphor();
    if (!p || busy)
        return;
    // A refusal while storing has already been shown by StorePhosphor, so only the text of the
    // second check is shown here.
    const bool stored = StorePhosphor(selected);
    const std::u16string refusal = stored ? CheckPhosphorFields(p->params, k) : u"";
    if (!stored || !refusal.empty()) {
        if (!refusal.empty())
            ShowModelError(refusal);
        // Left enabled, so that the user can correct the value and try again.
        if (QPushButton *apply = panels[static_cast<std::size_t>(k)].apply)
            apply->setEnabled(true);
        return;
    }
    std::u16string error;
    {
        // The block limits the busy state to the build, which ends before messages and charts are
        // shown.
        ModuleBusyScope busyScope(module);
        error = Build(*p, k);
    }
    // A build rewrites the table Save writes, even one that fails (it clears it first).
    IncChanges();
    // The page may have been cleared while the build let events through.
    p = SelectedPhosphor();
    if (!p)
        return;
    if (!error.empty()) {
        ShowModelError(NamedRefusal(*p, error));
        if (QPushButton *apply = panels[static_cast<std::size_t>(k)].apply)
            apply->setEnabled(true);
        return;
    }
    // Draws the new table and, as it is now built, disables its Apply button.
    ShowTables(selected, k);
    // The size distribution is what the volume fraction depends on, so the fraction is worked out
    // again. A fraction that a run would refuse is still shown, with a message; the table stays
    // built.
    if (k == 8) {
        double fraction = 0;
        const std::u16string fractionError = p->GetVolumeFraction(fraction);
        double conc = 0;
        if (fractionError.empty()) {
            editVolumeFraction->setText(QString::fromStdU16String(FormatCompactText(fraction, 4)));
            // The fraction is shown, and said when a run would refuse it.
            p->GetConcentration(conc);
            if (const std::u16string refusal = p->VolumeFractionRefusal(conc); !refusal.empty())
                ShowModelError(NamedRefusal(*p, refusal));
        } else {
            editVolumeFraction->clear();
            ShowModelError(NamedRefusal(*p, fractionError));
        }
        panels[8].apply->setEnabled(false);
    }
}

// Does for the whole phosphor what ApplyProperty does for one property, with -1 asking for the
// check of its fields as a whole. One refused field stops it before anything is built.
void TForm_Phosphor::CalculateAllProperties() {
    TPhosphor *p = SelectedPhosphor();
    if (!p || busy)
        return;
    if (!StorePhosphor(selected))
        return;
    if (const std::u16string refusal = CheckPhosphorFields(p->params, -1); !refusal.empty()) {
        ShowModelError(refusal);
        return;
    }
    std::u16string error;
    {
        ModuleBusyScope busyScope(module);
        error = p->Build(true);
    }
    // Counted after an error too, since the build may already have changed some tables.
    IncChanges();
    if (!error.empty())
        ShowModelError(NamedRefusal(*p, error));
    // Drawn after an error as well, so that tables finished before it appear.
    ShowTables(selected, 0);
    double fraction = 0;
    const std::u16string fractionError = p->GetVolumeFraction(fraction);
    if (fractionError.empty()) {
        editVolumeFraction->setText(QString::fromStdU16String(FormatCompactText(fraction, 4)));
    } else {
        editVolumeFraction->clear();
        // Said once: the build has named what stopped it.
        if (error.empty())
            ShowModelError(NamedRefusal(*p, fractionError));
    }
}

// ---- keys ----------------------------------------------------------------------

bool TForm_Phosphor::TabRing(QWidget *from) {
    QString key;
    for (auto &[widget, name] : keyedControls)
        if (widget == from)
            key = name;
    // The widget is not one of the keyed fields.
    if (key.isEmpty())
        return false;
    QString next;
    static const QList<QStringList> Rings = {{"EmSpMax", "EmSpD1", "EmSpD2", "EmSpG"},
                                             {"QEffNu0", "QEffT1", "QEffT2"},
                                             {"SDstrM", "SDstrW"},
                                             {"AbsCfMax", "AbsCfD1", "AbsCfD2", "AbsCfG", "AbsCfC"}};
    for (const QStringList &ring : Rings) {
        const int i = ring.indexOf(key);
        // The last field leads back to the first: for SDstrW i is 1, and (1 + 1) % 2 gives 0,
        // which is SDstrM.
        if (i >= 0)
            next = key == "AbsCfG" ? QString("AbsCfC") : ring[(i + 1) % ring.size()];
    }
    // The absorption fields form a ring that depends on the description. From AbsCfWl the
    // parametric curve goes back to AbsCfMax, while the excitation spectrum goes to AbsCfF and
    // from there to AbsCfC.
    if (key == "AbsCfC")
        next = "AbsCfWl";
    else if (key == "AbsCfWl")
        next = DescriptionIndex(10) == 1 ? "AbsCfF" : "AbsCfMax";
    else if (key == "AbsCfF")
        next = "AbsCfC";
    // A keyed field outside the rings keeps the ordinary Tab order.
    if (next.isEmpty())
        return false;
    for (auto &[widget, name] : keyedControls)
        if (name == next && widget->isVisible() && widget->isEnabled()) {
            widget->setFocus(Qt::TabFocusReason);
            return true;
        }
    // The next field is hidden or disabled: the key is still used up and the focus stays where it
    // is.
    return true;
}

bool TForm_Phosphor::eventFilter(QObject *watched, QEvent *event) {
    // Qt reports Shift+Tab as another key, Key_Backtab, so going backwards keeps Qt's own order.
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Tab) {
        auto *widget = qobject_cast<QWidget *>(watched);
        if (widget && TabRing(widget))
            return true;
    }
    return QWidget::eventFilter(watched, event);
}
