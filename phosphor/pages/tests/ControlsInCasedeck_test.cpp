// Every control of the Phosphor and Conversion pages once, driven in casedeck
// with the real libraries as a user drives them: each list command, navigation
// item, description, field and button changes what it names on the page (the
// list, the shown panel, the Apply button and its chart, the report), counts
// where it is an edit, and reaches the saved project.
#include "apps/beamrun/tests/BeamrunRunner.h"
#include "apps/casedeck/CasedeckWindow.h"
#include "apps/casedeck/tests/EditorDriving.h"
#include "apps/casedeck/tests/ShellTesting.h"

#include <QAbstractItemView>
#include <QAction>
#include <QCheckBox>
#include <QFileDialog>
#include <QMenu>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTabBar>
#include <QTextEdit>
#include <qcustomplot.h>

using namespace shell_testing;

namespace {

constexpr int PhosphorPageType = 7;
constexpr int ConversionPageType = 8;

// Call this before the command that opens the dialog: a modal dialog holds up the caller until it
// closes, so the answer has to be waiting already. The name is captured by value because the
// handler can run after this function has returned.
void AnswerName(const QString &name) {
    WhenModal([name](QWidget *dialog) {
        auto *edit = dialog->findChild<QLineEdit *>("EditName");
        ASSERT_NE(edit, nullptr);
        edit->setText(name);
        QTest::mouseClick(dialog->findChild<QPushButton *>("BitBtnOk"), Qt::LeftButton);
    });
}

void ClickItem(QWidget *page, const char *list, int row) {
    auto *widget = Find<QListWidget>(page, list);
    ASSERT_NE(widget, nullptr);
    ASSERT_LT(row, widget->count()) << list;
    // An item's visual rectangle is in viewport coordinates, so the click goes to the viewport and
    // not to the list widget itself.
    QTest::mouseClick(widget->viewport(), Qt::LeftButton, {}, widget->visualItemRect(widget->item(row)).center());
}

QStringList Names(QWidget *page, const char *list) {
    QStringList names;
    auto *widget = Find<QListWidget>(page, list);
    for (int i = 0; i < widget->count(); ++i)
        names << widget->item(i)->text();
    return names;
}

void ClickRadio(QWidget *page, const char *group, int item) {
    auto *box = Find<QWidget>(page, group);
    ASSERT_NE(box, nullptr);
    const QList<QRadioButton *> buttons = box->findChildren<QRadioButton *>();
    ASSERT_LT(item, buttons.size()) << group;
    // Clicks near the left edge, on the indicator: a radio button reacts only over its indicator
    // and text, and the centre of a button stretched wider than its text could miss both.
    QTest::mouseClick(buttons[item], Qt::LeftButton, {}, QPoint(5, buttons[item]->height() / 2));
}

// The widget that takes the focus for a field: an editable list's own line.
QWidget *FocusTarget(QWidget *page, const char *field) {
    if (auto *combo = page->findChild<QComboBox *>(field); combo && combo->lineEdit())
        return combo->lineEdit();
    return Find<QWidget>(page, field);
}

// An item of an editable list picked from its drop-down with the mouse.
void PickFromDropDown(QWidget *page, const char *name, const QString &item) {
    auto *combo = Find<QComboBox>(page, name);
    const int index = combo->findText(item);
    ASSERT_GE(index, 0) << item.toStdString();
    combo->showPopup();
    QAbstractItemView *view = combo->view();
    // The rows have to be laid out on the shown popup before visualRect gives a place that can be
    // clicked.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view->window()));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(view->model()->index(index, 0)).center());
    ASSERT_EQ(combo->currentText(), item);
}

// The number of points drawn by the first series of a chart.
int PointsDrawn(QWidget *page, const char *chart) {
    auto *plot = Find<QCustomPlot>(page, chart);
    // -1 stands for a missing chart or a chart without series, which keeps it apart from a series
    // that is there but holds no points.
    return plot && plot->graphCount() > 0 ? plot->graph(0)->dataCount() : -1;
}

// The saved phosphor record of a name: its parameter line.
std::string SavedParameters(const std::string &saved, const std::string &name) {
    const std::size_t at = saved.find("Name=" + name + ";\r\n");
    if (at == std::string::npos)
        return "";
    // The 8 covers "Name=" (5), ";" (1) and the line end (2). For "Garnet" the parameter line
    // therefore starts 14 characters after the match. An unknown name has already returned an
    // empty string, so a search in the result fails instead of hitting another phosphor's record.
    const std::size_t from = at + name.size() + 8;
    return saved.substr(from, saved.find("\r\n", from) - from);
}

// Opens the example project in a shown window before each test and closes it afterwards. Edits go
// through the pages' widgets; Saved() writes them to the project file and returns its text, so one
// call checks both the saving and the content.
class PageControls : public ExampleCasedeck {
  protected:
    void SetUp() override {
        window.resize(1300, 850);
        window.show();
        // Keyboard input and focus changes go to the active window, and the tests commit typed
        // fields by leaving them, so the window has to be active before anything is typed.
        ASSERT_NO_FATAL_FAILURE(ActivateWindow(&window));
        ASSERT_TRUE(window.OpenProjectFile(QString::fromStdString(project)));
    }
    void TearDown() override {
        // A test can end with unsaved edits. Answering No beforehand lets the window close without
        // saving them and without waiting for a user.
        dialogs.answer = MrNo;
        window.close();
    }
    std::string Saved() {
        EXPECT_TRUE(window.SaveProject());
        return ReadFile(project);
    }
};

}  // namespace

// The steps build on each other: each expected list is what the steps before it left plus the
// change of its own, so a step cannot be moved or dropped without correcting the rows after it.
// The buttons and the popup menu's actions are both driven, as two ways to the same commands.
TEST_F(PageControls, EveryPhosphorListCommandChangesTheListAndTheSavedSet) {
    // A second project with a phosphor of its own to import.
    std::string other = ReadFile(project);
    // 12 is the length of "Name=Garnet;". Only the first match is renamed, which gives the second
    // project a phosphor whose name does not clash with the one in the open project.
    other.replace(other.find("Name=Garnet;"), 12, "Name=Silicate;");
    const std::string source = folder.File("source.kvr");
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // import reads it. Binary mode keeps the line ends as they were read.
    std::ofstream(source, std::ios::binary) << other;

    QWidget *page = ShowPage(window, PhosphorPageType, "Form_Phosphor");
    ASSERT_NE(page, nullptr);
    auto *group = Find<QGroupBox>(page, "GroupBoxPhosphor");
    EXPECT_EQ(group->title(), "\"Garnet\" Phosphor");
    const auto action = [page](const char *name) { return page->findChild<QAction *>(name); };
    // "list" and "selected" are the state after the step. A new, renamed or copied phosphor
    // becomes the selected one; deleting selects the one above, so removing "Oxide" from row 1
    // leads to "Garnet" in row 0. An import leaves the selection where it was.
    const struct {
        const char *what;
        std::function<void()> act;
        QStringList list;
        QString selected;
    } steps[] = {
        {"New", [&] { AnswerName("Nitride"); ClickButton(page, "BitBtnPhosphNew"); }, {"Garnet", "Nitride"}, "Nitride"},
        {"Rename", [&] { AnswerName("Oxide"); ClickButton(page, "BitBtnPhosphRename"); }, {"Garnet", "Oxide"}, "Oxide"},
        {"Copy", [&] { ClickItem(page, "ListBoxPhosphNames", 0); AnswerName("Garnet 2"); action("PopItemListCopy")->trigger(); },
         {"Garnet", "Oxide", "Garnet 2"}, "Garnet 2"},
        {"Delete", [&] { ClickItem(page, "ListBoxPhosphNames", 1); ClickButton(page, "BitBtnPhosphDelete"); },
         {"Garnet", "Garnet 2"}, "Garnet"},
        {"menu New", [&] { AnswerName("Nitride"); action("PopItemListNew")->trigger(); }, {"Garnet", "Garnet 2", "Nitride"}, "Nitride"},
        {"menu Rename", [&] { AnswerName("Nitride 2"); action("PopItemListRename")->trigger(); },
         {"Garnet", "Garnet 2", "Nitride 2"}, "Nitride 2"},
        {"menu Delete", [&] { action("PopItemListDelete")->trigger(); }, {"Garnet", "Garnet 2"}, "Garnet 2"},
        {"Import",
         [&] {
             // Two dialogs follow one another. The handler for the import dialog is set inside the
             // first one, before the file is chosen, because accepting the file is what brings up
             // the second dialog.
             WhenModal([source](QWidget *dialog) {
                 auto *files = qobject_cast<QFileDialog *>(dialog);
                 ASSERT_NE(files, nullptr);
                 WhenModal([](QWidget *import) {
                     ASSERT_EQ(import->objectName(), "FormImp");
                     QTest::mouseClick(import->findChild<QPushButton *>("BitBtnSelectAll"), Qt::LeftButton);
                     QTest::mouseClick(import->findChild<QPushButton *>("BitBtnImport"), Qt::LeftButton);
                 });
                 ChooseInFileDialog(files, QString::fromStdString(source));
             });
             action("PopItemListImport")->trigger();
         },
         {"Garnet", "Garnet 2", "Silicate"}, "Garnet 2"},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.what);
        // Taken before the whole step, so the exact +1 below also shows that the clicks which only
        // select a row, as in Copy and Delete, are not counted as edits.
        const int before = libraries.getNChanges();
        step.act();
        EXPECT_EQ(Names(page, "ListBoxPhosphNames"), step.list);
        EXPECT_EQ(group->title(), "\"" + step.selected + "\" Phosphor");
        EXPECT_EQ(libraries.getNChanges(), before + 1);
        // The conversion page ticks from the same list.
        QWidget *conversion = ShowPage(window, ConversionPageType, "Form_Conversion");
        EXPECT_EQ(Names(conversion, "CheckListBoxPhosphors"), step.list);
        // Back to the phosphor page, since the next step clicks its widgets and they have to be
        // visible.
        ShowPage(window, PhosphorPageType, "Form_Phosphor");
        const std::string saved = Saved();
        for (const QString &name : step.list)
            EXPECT_NE(saved.find("Name=" + name.toStdString() + ";\r\n"), std::string::npos) << name.toStdString();
        EXPECT_NE(saved.find("N=" + std::to_string(step.list.size()) + ";"), std::string::npos);
    }
    EXPECT_TRUE(messages.boxes.empty()) << messages.boxes.front();
}

// Each navigation item shows its own panel; each field, typed and left, counts,
// puts its property out of date (Apply enabled, the chart grey), and Apply
// builds and draws it again; each description shows its own sub-panel and
// counts. The saved phosphor holds every value.
TEST_F(PageControls, EveryPhosphorPropertyControlChangesItsPanelAndTheSavedPhosphor) {
    QWidget *page = ShowPage(window, PhosphorPageType, "Form_Phosphor");
    ASSERT_NE(page, nullptr);

    const struct {
        const char *list;
        int row;
        const char *panel;
    } items[] = {
        {"ListBoxParameters", 0, "PanelConcentration"}, {"ListBoxParameters", 1, "PanelSizeDistr"},
        {"ListBoxParameters", 2, "PanelRefIndPart"},    {"ListBoxOptical", 0, "PanelEmissSpectrum"},
        {"ListBoxOptical", 1, "PanelAbsIndPart"},       {"ListBoxOptical", 2, "PanelQuantEff"},
        {"ListBoxConversion", 0, "PanelRefIndMatrix"},  {"ListBoxConversion", 1, "PanelEffRefInd"},
        {"ListBoxScattering", 0, "PanelSctSect"},       {"ListBoxScattering", 1, "PanelAbsSect"},
        {"ListBoxScattering", 2, "PanelGFactor"},       {"ListBoxScattering", 3, "PanelRadPatt"},
    };
    // Finds the list and row that open a panel, so the tables below need to give only the panel's
    // name. A name that is not in the table clicks nothing.
    auto navigateTo = [&](const char *panel) {
        for (const auto &item : items)
            if (std::string(item.panel) == panel)
                ClickItem(page, item.list, item.row);
    };
    for (const auto &item : items) {
        SCOPED_TRACE(item.panel);
        const int before = libraries.getNChanges();
        ClickItem(page, item.list, item.row);
        // Checks all twelve panels after each click: the chosen one is shown and the other eleven
        // are hidden. The comparison is of pointers, which is enough here because both come from
        // the same table and each panel has one row in it.
        for (const auto &other : items)
            EXPECT_EQ(Find<QWidget>(page, other.panel)->isVisible(), other.panel == item.panel) << other.panel;
        EXPECT_EQ(libraries.getNChanges(), before) << "navigation is no edit";
    }

    // Every table built; a build is no edit of the phosphor's values.
    ClickButton(page, "BitBtnApplyPhosphor");
    ASSERT_TRUE(messages.boxes.empty()) << messages.boxes.front();
    // Starting with everything built matters for the fields below: an Apply button found enabled
    // there can then only have been enabled by the edit just made.
    for (const char *apply : {"BitBtnApplyEmissSpectrum", "BitBtnApplyQuntEff", "BitBtnApplyRefIndMatrix",
                              "BitBtnApplySizeDistr", "BitBtnApplyRefIndPart", "BitBtnApplyAbsCFPart",
                              "BitBtnApplyEffRefInd", "BitBtnApplySctSect", "BitBtnApplyAbsSect",
                              "BitBtnApplyRadPatt", "BitBtnApplyGFactor"})
        EXPECT_FALSE(Find<QPushButton>(page, apply)->isEnabled()) << apply;
    const std::string built = Saved();
    // Looks only between the section's start and its %END, so a table flag in another section
    // cannot decide the result.
    const std::size_t glowmix = built.find("%Glowmix");
    ASSERT_NE(glowmix, std::string::npos);
    EXPECT_EQ(built.substr(glowmix, built.find("%END", glowmix) - glowmix).find("IsOk=N"), std::string::npos)
        << "every table saved built";

    enum Way { Typed, Chosen };
    // Each row gives a value and where its effect shows. Null for apply and chart marks the
    // concentration, which has no table to build. Values are written as they are expected in the
    // saved file, so "3e8" has to come back as "3e8" and not as another spelling of the number.
    const struct {
        const char *panel, *field;
        Way way;
        const char *value, *apply, *chart;
    } fields[] = {
        {"PanelConcentration", "Conc", Typed, "3e8", nullptr, nullptr},
        {"PanelSizeDistr", "SDstrM", Typed, "4", "BitBtnApplySizeDistr", "ChartSizeDistr"},
        {"PanelSizeDistr", "SDstrW", Typed, "1.2", "BitBtnApplySizeDistr", "ChartSizeDistr"},
        {"PanelRefIndPart", "RIndPhC", Typed, "1.8", "BitBtnApplyRefIndPart", "ChartRefIndPart"},
        {"PanelEmissSpectrum", "EmSpMax", Typed, "555", "BitBtnApplyEmissSpectrum", "ChartEmissSpectrum"},
        {"PanelEmissSpectrum", "EmSpD1", Typed, "45", "BitBtnApplyEmissSpectrum", "ChartEmissSpectrum"},
        {"PanelEmissSpectrum", "EmSpD2", Typed, "55", "BitBtnApplyEmissSpectrum", "ChartEmissSpectrum"},
        {"PanelEmissSpectrum", "EmSpG", Chosen, "3", "BitBtnApplyEmissSpectrum", "ChartEmissSpectrum"},
        {"PanelAbsIndPart", "AbsCfMax", Typed, "455", "BitBtnApplyAbsCFPart", "ChartAbsIndPart"},
        {"PanelAbsIndPart", "AbsCfD1", Typed, "25", "BitBtnApplyAbsCFPart", "ChartAbsIndPart"},
        {"PanelAbsIndPart", "AbsCfD2", Typed, "35", "BitBtnApplyAbsCFPart", "ChartAbsIndPart"},
        {"PanelAbsIndPart", "AbsCfG", Chosen, "3", "BitBtnApplyAbsCFPart", "ChartAbsIndPart"},
        {"PanelAbsIndPart", "AbsCfC", Typed, "900", "BitBtnApplyAbsCFPart", "ChartAbsIndPart"},
        {"PanelAbsIndPart", "AbsCfWl", Typed, "440", "BitBtnApplyAbsCFPart", "ChartAbsIndPart"},
        {"PanelQuantEff", "QEffNu0", Typed, "0.9", "BitBtnApplyQuntEff", "ChartQuantEff"},
        {"PanelQuantEff", "QEffT1", Typed, "440", "BitBtnApplyQuntEff", "ChartQuantEff"},
        {"PanelQuantEff", "QEffT2", Typed, "35", "BitBtnApplyQuntEff", "ChartQuantEff"},
        {"PanelRefIndMatrix", "RIndMtC", Typed, "1.5", "BitBtnApplyRefIndMatrix", "ChartRefIndMatrix"},
    };
    for (const auto &f : fields) {
        SCOPED_TRACE(f.field);
        navigateTo(f.panel);
        const int before = libraries.getNChanges();
        if (f.way == Typed) {
            ASSERT_NO_FATAL_FAILURE(FocusOn(&window, FocusTarget(page, f.field)));
            TypeInto(page, f.field, f.value);
            // Tab takes the focus away, and it is on leaving the field that the typed value is
            // taken over.
            KeyToFocus(Qt::Key_Tab);
        } else {
            Choose(page, f.field, f.value);
        }
        // Only an increase is required, not exactly one: a single edit may be counted more than
        // once here, unlike the list commands.
        EXPECT_GT(libraries.getNChanges(), before);
        EXPECT_TRUE(messages.boxes.empty()) << messages.boxes.front();
        // The concentration has no Apply button, so its effect is looked for in the volume
        // fraction, which must show some figure after the edit.
        if (!f.apply) {
            EXPECT_FALSE(Find<QLineEdit>(page, "EditVolumeFraction")->text().isEmpty());
            continue;
        }
        auto *apply = Find<QPushButton>(page, f.apply);
        ASSERT_TRUE(apply->isEnabled());
        // Grey means that the curve no longer matches the values. The click on Apply has to
        // rebuild the table, disable the button again and turn the same curve red.
        EXPECT_EQ(Find<QCustomPlot>(page, f.chart)->graph(0)->pen().color(), QColor(0xC0, 0xC0, 0xC0));
        QTest::mouseClick(apply, Qt::LeftButton);
        EXPECT_TRUE(messages.boxes.empty()) << messages.boxes.front();
        EXPECT_FALSE(apply->isEnabled());
        EXPECT_GT(PointsDrawn(page, f.chart), 0);
        EXPECT_EQ(Find<QCustomPlot>(page, f.chart)->graph(0)->pen().color(), QColor(255, 0, 0));
    }
    // Handled apart from the table because the field is reached without opening a panel first, and
    // no single Apply button or chart is checked for it.
    const int beforeTemperature = libraries.getNChanges();
    ASSERT_NO_FATAL_FAILURE(FocusOn(&window, FocusTarget(page, "Temperature")));
    TypeInto(page, "Temperature", "350");
    KeyToFocus(Qt::Key_Tab);
    EXPECT_GT(libraries.getNChanges(), beforeTemperature);
    // One save after all the edits also shows that no later edit or rebuild has overwritten an
    // earlier value.
    std::string saved = SavedParameters(Saved(), "Garnet");
    for (const auto &f : fields)
        EXPECT_NE(saved.find(std::string(f.field) + "=" + f.value + ";"), std::string::npos) << f.field << " in " << saved;
    EXPECT_NE(saved.find("Temperature=350;"), std::string::npos) << saved;

    // Each click has to change the index, as a click on the item already chosen reports nothing
    // and the count would not rise. Rows of the same group therefore name different items:
    // QEffType goes to 0 and then to 2. The order also settles what is saved at the end.
    const struct {
        const char *panel, *group;
        int item;
        const char *shown;  // the sub-panel the description shows, or nullptr
    } descriptions[] = {
        {"PanelEmissSpectrum", "EmSpType", 1, "GroupBoxEmSpFunction"},
        {"PanelQuantEff", "QEffType", 0, "GroupBoxQEffConst"},
        {"PanelQuantEff", "QEffType", 2, "GroupBoxQEffFunction"},
        {"PanelSctSect", "SctSctType", 0, "GroupBoxSctSctFunction"},
        {"PanelAbsSect", "AbsSctType", 2, nullptr},
        {"PanelRadPatt", "PtrnType", 1, "GroupBoxPtrnFg"},
        {"PanelRadPatt", "PtrnType", 2, "GroupBoxPtrnFwl"},
        {"PanelGFactor", "GFctrType", 0, "GroupBoxGFctrFunction"},
        {"PanelRefIndMatrix", "RIndMtType", 1, "GroupBoxRIndMtFunction"},
        {"PanelSizeDistr", "SDstrType", 1, "GroupBoxSDstrFunction"},
        {"PanelRefIndPart", "RIndPhType", 1, "GroupBoxRIndPhFunction"},
        {"PanelAbsIndPart", "AbsCfType", 1, "GroupBoxAbsCfFunction"},
        {"PanelEffRefInd", "EffRefInd", 0, nullptr},
    };
    for (const auto &d : descriptions) {
        SCOPED_TRACE(std::string(d.group) + " " + std::to_string(d.item));
        navigateTo(d.panel);
        const int before = libraries.getNChanges();
        ClickRadio(page, d.group, d.item);
        EXPECT_GT(libraries.getNChanges(), before);
        if (d.shown) {
            EXPECT_TRUE(Find<QWidget>(page, d.shown)->isVisible());
        }
    }
    // The cross sections share one description; Rayleigh theory uses the effective index.
    navigateTo("PanelSctSect");
    EXPECT_FALSE(Find<QWidget>(page, "GroupBoxSctSctFunction")->isVisible());
    EXPECT_EQ(Find<QListWidget>(page, "ListBoxConversion")->item(1)->text(), "Effective Refractive Index");
    saved = SavedParameters(Saved(), "Garnet");
    // These are the states after the last click, not each item clicked. SctSctType was clicked to
    // 0, but the later click on AbsSctType 2 moved the shared description, so both are saved as 2.
    // PtrnType and QEffType were clicked twice and keep the second choice.
    for (const char *piece : {"EmSpType=1;", "QEffType=2;", "SctSctType=2;", "AbsSctType=2;", "PtrnType=2;",
                              "GFctrType=0;", "RIndMtType=1;", "SDstrType=1;", "RIndPhType=1;", "AbsCfType=1;",
                              "EffRefInd=0;"})
        EXPECT_NE(saved.find(piece), std::string::npos) << piece << " in " << saved;

    // The pattern's mode shows one of its two charts.
    navigateTo("PanelRadPatt");
    // Both modes are clicked in turn, so the checks do not depend on which chart was shown at
    // first.
    ClickRadio(page, "RadioGroupMode", 0);
    EXPECT_TRUE(Find<QWidget>(page, "ChartPolarPattern")->isVisible());
    EXPECT_FALSE(Find<QWidget>(page, "ChartRadPatt")->isVisible());
    ClickRadio(page, "RadioGroupMode", 1);
    EXPECT_FALSE(Find<QWidget>(page, "ChartPolarPattern")->isVisible());
    EXPECT_TRUE(Find<QWidget>(page, "ChartRadPatt")->isVisible());
    EXPECT_TRUE(messages.boxes.empty()) << messages.boxes.front();
}

// The Conversion page: its list commands, the test settings (common to every
// medium and saved with the media), Run and Stop, the result tabs and the
// smoothing choices, which take effect when the results are shown again.
TEST_F(PageControls, EveryConversionControlChangesThePageAndTheSavedMedia) {
    QWidget *page = ShowPage(window, ConversionPageType, "Form_Conversion");
    ASSERT_NE(page, nullptr);
    auto *results = Find<QGroupBox>(page, "GroupBoxResults");
    // The steps work on one medium: New adds and selects it, Rename changes the selected one and
    // Delete removes it, which leaves the list as it was at the start.
    const struct {
        const char *what;
        std::function<void()> act;
        QStringList list;
    } steps[] = {
        {"New", [&] { AnswerName("Cool white"); ClickButton(page, "BitBtnConvNew"); }, {"Warm white", "Cool white"}},
        {"Rename", [&] { AnswerName("Cool"); ClickButton(page, "BitBtnConvRename"); }, {"Warm white", "Cool"}},
        {"Delete", [&] { ClickButton(page, "BitBtnConvDelete"); }, {"Warm white"}},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.what);
        const int before = libraries.getNChanges();
        step.act();
        EXPECT_EQ(Names(page, "ListBoxConvNames"), step.list);
        EXPECT_EQ(libraries.getNChanges(), before + 1);
        const std::string saved = Saved();
        for (const QString &name : step.list)
            EXPECT_NE(saved.find("Name=" + name.toStdString() + ";\r\n"), std::string::npos) << name.toStdString();
    }
    // Selects the remaining medium so that the settings, the run and its report all belong to
    // "Warm white".
    ClickItem(page, "ListBoxConvNames", 0);
    EXPECT_TRUE(results->title().contains("\"Warm white\"")) << results->title().toStdString();

    enum Way { Typed, Chosen };
    const struct {
        const char *field;
        Way way;
        const char *value;
    } settings[] = {
        {"NRays", Typed, "2000"}, {"Length", Typed, "80"},      {"AbsCoef", Typed, "0.01"},
        {"Spectrum", Typed, "450"}, {"Distr", Chosen, "Isotropic"}, {"Temp", Typed, "320"},
    };
    for (const auto &s : settings) {
        SCOPED_TRACE(s.field);
        const int before = libraries.getNChanges();
        if (s.way == Typed) {
            ASSERT_NO_FATAL_FAILURE(FocusOn(&window, FocusTarget(page, s.field)));
            TypeInto(page, s.field, s.value);
            KeyToFocus(Qt::Key_Tab);
        } else {
            Choose(page, s.field, s.value);
        }
        EXPECT_GT(libraries.getNChanges(), before);
    }
    std::string saved = Saved();
    const std::size_t section = saved.find("%Conversion");
    ASSERT_NE(section, std::string::npos);
    // Takes the text from the section's start to its first medium. A setting found there is stored
    // once for all the media; one written into a medium's own record would not be found.
    const std::string common = saved.substr(section, saved.find("#CONVERSION", section) - section);
    for (const auto &s : settings)
        EXPECT_NE(common.find(std::string(s.field) + "=" + s.value + ";"), std::string::npos) << common;

    // Run: the report, both spectra, the lengths and the pattern.
    auto *report = Find<QPlainTextEdit>(page, "MemoReport");
    int before = libraries.getNChanges();
    ClickButton(page, "BitBtnTestRun");
    // Checked straight after the click without any waiting: the click returns only when the test
    // run has ended, so the report and charts are complete by now.
    ASSERT_TRUE(messages.boxes.empty()) << messages.boxes.front();
    EXPECT_EQ(libraries.getNChanges(), before + 1);
    EXPECT_TRUE(report->toPlainText().startsWith("Diagnostic results:")) << report->toPlainText().toStdString();
    auto *spectrum = Find<QCustomPlot>(page, "ChartTestSpectrum");
    // Kept for the smoothing check further down, which compares against the number of points drawn
    // without smoothing.
    const int bins = spectrum->graph(0)->dataCount();
    EXPECT_GT(bins, 10);
    EXPECT_GT(spectrum->graph(1)->dataCount(), 10);
    EXPECT_GT(Find<QCustomPlot>(page, "ChartSctLength")->graph(0)->dataCount(), 0);
    EXPECT_GT(Find<QCustomPlot>(page, "ChartTestPattern")->plottableCount(), 0);
    saved = Saved();
    EXPECT_NE(saved.find("Etop="), std::string::npos) << "the figures saved with the medium";

    // Each result tab shows its chart.
    auto *tabs = Find<QTabWidget>(page, "PageControlTestResult");
    for (int tab = 0; tab < 3; ++tab) {
        QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(tab).center());
        const char *chart = tab == 0 ? "ChartTestSpectrum" : tab == 1 ? "ChartTestPattern" : "ChartSctLength";
        EXPECT_TRUE(Find<QWidget>(page, chart)->isVisible()) << chart;
    }

    // Each chart's Settings: a logarithmic axis, counted and saved with the project.
    for (int tab : {0, 2}) {
        SCOPED_TRACE(tab);
        QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(tab).center());
        auto *chart = Find<QCustomPlot>(page, tab == 0 ? "ChartTestSpectrum" : "ChartSctLength");
        // The dialog's check box is toggled by a click, not set. If the axis were logarithmic
        // already, the click would switch it off and the rest of the step would check the
        // opposite.
        ASSERT_NE(chart->yAxis->scaleType(), QCPAxis::stLogarithmic);
        const int beforeSettings = libraries.getNChanges();
        // The stored minimum 0 is no bound of a logarithmic axis: refused, and
        // the dialog stays open for a minimum above 0.
        messages.boxes.clear();
        // Runs inside the open dialog. The first Apply is refused with one message and must leave
        // the dialog open; the second, with 0.001 as the minimum, is accepted. The boxes are
        // cleared beforehand so that the comparison sees this refusal alone.
        WhenModal([this](QWidget *dialog) {
            QTest::mouseClick(dialog->findChild<QCheckBox *>("CheckBoxYLog"), Qt::LeftButton);
            QTest::mouseClick(dialog->findChild<QPushButton *>("BitBtnApply"), Qt::LeftButton);
            EXPECT_EQ(messages.boxes,
                      std::vector<std::string>{"Y Axis, Min: 0 is out of range for a logarithmic axis (above 0)."});
            ASSERT_TRUE(dialog->isVisible());
            TypeInto(dialog, "EditYMin", "0.001");
            QTest::mouseClick(dialog->findChild<QPushButton *>("BitBtnApply"), Qt::LeftButton);
        });
        page->findChild<QAction *>("PopMenuSettings")->trigger();
        EXPECT_EQ(chart->yAxis->scaleType(), QCPAxis::stLogarithmic);
        // Exactly one change for the two attempts: the refused one must not count as an edit.
        EXPECT_EQ(libraries.getNChanges(), beforeSettings + 1);
        const std::string withSettings = Saved();
        // The search starts at "#ChartSett" because the chart's name could also stand earlier in
        // the project. Cutting at the line end makes sure that the YLog=Y found belongs to this
        // chart and not to the next one.
        const std::size_t key = withSettings.find(tab == 0 ? "TestSpectrum" : "SctLength", withSettings.find("#ChartSett"));
        ASSERT_NE(key, std::string::npos);
        EXPECT_NE(withSettings.substr(key, withSettings.find('\n', key) - key).find("YLog=Y"), std::string::npos);
    }

    // A smoothing choice rebins when the results are shown again, not at once.
    QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(0).center());
    before = libraries.getNChanges();
    Choose(page, "ComboBoxSmoothSpectrum", "2");
    EXPECT_EQ(spectrum->graph(0)->dataCount(), bins);
    // Clicking the medium that is already selected shows its results again, and that is when the
    // new choice is applied. A choice of 2 puts two bins into one, with integer division: 41 bins
    // would give 20 points.
    ClickItem(page, "ListBoxConvNames", 0);
    EXPECT_EQ(spectrum->graph(0)->dataCount(), bins / 2);
    EXPECT_EQ(libraries.getNChanges(), before) << "smoothing is no edit";

    // Stop ends a long test; Run comes back.
    ASSERT_NO_FATAL_FAILURE(FocusOn(&window, FocusTarget(page, "NRays")));
    // So many rays that the test is still running when Stop is clicked; with the 2000 used above
    // it could end first.
    TypeInto(page, "NRays", "1e8");
    KeyToFocus(Qt::Key_Tab);
    // Has to be set before the run starts, because the click on Run does not return until the test
    // ends. The timer fires while the run handles events, waits up to 20 s for the Stop button to
    // be shown and enabled, and clicks it.
    QTimer::singleShot(0, [page] {
        auto *stop = page->findChild<QPushButton *>("BitBtnTestStop");
        ASSERT_TRUE(QTest::qWaitFor([stop] { return stop->isVisible() && stop->isEnabled(); }, 20000));
        QTest::mouseClick(stop, Qt::LeftButton);
    });
    ClickButton(page, "BitBtnTestRun");
    // Reached only once the run has ended. The page must be back in its idle state, with Run shown
    // and the progress panel hidden.
    EXPECT_TRUE(Find<QWidget>(page, "BitBtnTestRun")->isVisible());
    EXPECT_FALSE(Find<QWidget>(page, "PanelProgress")->isVisible());
}

// A user function made in Tools > Functions is offered by the pages' lists of
// its group at once: the phosphor's emission drawn from it, the conversion
// test's spectrum a function of the current, whose field then shows; both are
// saved by name and the test runs on them.
TEST_F(PageControls, UserFunctionsMadeInToolsFunctionsReachThePagesLists) {
    // One function for each of two groups. "Peak" depends on the wavelength alone, while "Blue"
    // also uses the current I, and this difference is what shows and hides the current's field
    // below.
    const struct {
        const char *group, *name, *expression;
    } functions[] = {{"Wavelength", "Peak", "exp(-((wl-560)/40)^2)"},
                     {"Spectrum", "Blue", "exp(-((wl-450)/15)^2)*I/350"}};
    // Capturing the table by reference is sound because the dialog opens and closes within the key
    // click below, while the table is still in scope. Both functions are entered in one visit, so
    // changing the group and starting a new function must not lose the one typed before.
    WhenModal([&functions](QWidget *dialog) {
        ASSERT_EQ(dialog->objectName(), "FormFunctions");
        for (const auto &f : functions) {
            Choose(dialog, "ComboGroups", f.group);
            QTest::mouseClick(dialog->findChild<QPushButton *>("BitBtnNew"), Qt::LeftButton);
            TypeInto(dialog, "EditName", f.name);
            TypeInto(dialog, "EditExpression", f.expression);
        }
        QTest::mouseClick(dialog->findChild<QPushButton *>("BitBtnOk"), Qt::LeftButton);
    });
    QTest::keyClick(&window, Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(messages.boxes.empty()) << messages.boxes.front();

    QWidget *phosphor = ShowPage(window, PhosphorPageType, "Form_Phosphor");
    ASSERT_NE(phosphor, nullptr);
    ClickItem(phosphor, "ListBoxOptical", 0);
    ClickRadio(phosphor, "EmSpType", 1);
    // The phosphor page lists the function by its bare name and the conversion page with its
    // arguments, "#Peak(wl,T)". Each page saves the text that it shows, so the checks on the saved
    // file differ in the same way.
    Choose(phosphor, "EmSpF", "#Peak");
    ClickButton(phosphor, "BitBtnApplyEmissSpectrum");
    EXPECT_TRUE(messages.boxes.empty()) << messages.boxes.front();
    EXPECT_GT(PointsDrawn(phosphor, "ChartEmissSpectrum"), 10);

    QWidget *conversion = ShowPage(window, ConversionPageType, "Form_Conversion");
    ASSERT_NE(conversion, nullptr);
    auto *current = Find<QWidget>(conversion, "Current");
    // Checked before "#Blue" is picked, to show that it is this choice that brings the field up.
    EXPECT_FALSE(current->isVisible());
    auto *spectrum = Find<QComboBox>(conversion, "Spectrum");
    EXPECT_GE(spectrum->findText("#Peak(wl,T)"), 0);
    PickFromDropDown(conversion, "Spectrum", "#Blue(wl,T,J)");
    EXPECT_TRUE(current->isVisible());
    ASSERT_NO_FATAL_FAILURE(FocusOn(&window, current));
    TypeInto(conversion, "Current", "200");
    // No Tab follows either field this time: going on to the next control has to be enough to take
    // the value over. The saved Current=200 shows that it was.
    TypeInto(conversion, "NRays", "2000");
    ClickButton(conversion, "BitBtnTestRun");
    EXPECT_TRUE(messages.boxes.empty()) << messages.boxes.front();
    EXPECT_TRUE(Find<QPlainTextEdit>(conversion, "MemoReport")->toPlainText().startsWith("Diagnostic results:"));

    const std::string saved = Saved();
    EXPECT_NE(SavedParameters(saved, "Garnet").find("EmSpType=1;"), std::string::npos);
    EXPECT_NE(SavedParameters(saved, "Garnet").find("EmSpF=#Peak;"), std::string::npos);
    EXPECT_NE(saved.find("Spectrum=#Blue(wl,T,J);"), std::string::npos);
    EXPECT_NE(saved.find("Current=200;"), std::string::npos);
    // Done after the project text has been read, so the saved spectrum checked above is still
    // "#Blue". Going back to a function without the current hides the field again.
    PickFromDropDown(conversion, "Spectrum", "#Peak(wl,T)");
    EXPECT_FALSE(current->isVisible());
}

// What the pages set is what beamrun converts with: twice the phosphor's
// concentration leaves fewer rays unconverted and the light yellower; a medium
// without its phosphor converts nothing, which Check and the run say.
TEST_F(PageControls, ThePhosphorAndTheMediumSetWhatBeamrunConverts) {
    // Runs beamrun on the project file on disk. It knows nothing of edits that are still only in
    // the window, so each edit below is followed by Saved() before the next run.
    const auto run = [this] {
        const beamrun_testing::Run done =
            beamrun_testing::RunBeamrun({"--no-progress", "--threads=2", "--Nray=50000", project});
        EXPECT_EQ(done.status, 0) << done.output;
        return done.output;
    };
    using beamrun_testing::Figure;
    const std::string shipped = run();
    const double unconverted = Figure(shipped, "Ray without conversion");
    // Keeps the comparison meaningful: between 5 and 60 there is conversion going on and still
    // room for the share of unconverted rays to fall when the concentration goes up.
    ASSERT_GT(unconverted, 5) << shipped;
    ASSERT_LT(unconverted, 60) << shipped;

    QWidget *phosphor = ShowPage(window, PhosphorPageType, "Form_Phosphor");
    ASSERT_NE(phosphor, nullptr);
    ClickItem(phosphor, "ListBoxParameters", 0);
    ASSERT_NO_FATAL_FAILURE(FocusOn(&window, Find<QWidget>(phosphor, "Conc")));
    TypeInto(phosphor, "Conc", "4e8");
    KeyToFocus(Qt::Key_Tab);
    // Called for its effect alone: it writes the new concentration to the file that the next run
    // reads.
    Saved();
    const std::string denser = run();
    EXPECT_LT(Figure(denser, "Ray without conversion"), unconverted) << denser;
    // A larger y with more phosphor means that more of the light has been turned into the yellower
    // emission.
    EXPECT_GT(Figure(denser, "Chromaticity y"), Figure(shipped, "Chromaticity y")) << denser;

    QWidget *conversion = ShowPage(window, ConversionPageType, "Form_Conversion");
    ASSERT_NE(conversion, nullptr);
    // The phosphor is ticked in the shipped medium, so this click takes it out and leaves the
    // medium empty.
    ClickTick(Find<QListWidget>(conversion, "CheckListBoxPhosphors"), "Garnet");
    // A clear medium is the user's to choose: Check passes it, saying as the
    // run does that it converts nothing.
    const std::string clear =
        "Warning: Conversion medium Warm white holds no phosphor: it converts nothing. Section %BLOCKSPARAMETERS: "
        "block \"Phosphor\" (ID=8) is filled with the conversion medium \"Warm white\", which section %Conversion "
        "holds without a phosphor, so the light passes it unconverted. Tick the medium's phosphors on the Conversion "
        "page if it is to convert.";
    window.findChild<QAction *>("ActionCheck")->trigger();
    EXPECT_EQ(window.statusBar()->currentMessage(), "The project passed the check.");
    // The warning may arrive as a message or as a dialog, so the two lists are counted together:
    // exactly one box, read from whichever list holds it. Both are cleared afterwards, or the next
    // check would count this box again.
    ASSERT_EQ(messages.boxes.size() + dialogs.boxes.size(), 1u);
    EXPECT_EQ(messages.boxes.empty() ? dialogs.boxes.front() : messages.boxes.front(), clear);
    messages.boxes.clear();
    dialogs.boxes.clear();
    Saved();
    const std::string none = run();
    // Every ray that leaves the lamp leaves it unconverted.
    EXPECT_NEAR(Figure(none, "Ray without conversion") + Figure(none, "Absorbed rays"), 100, 0.02) << none;
    // The line breaks on both sides require the warning to stand on a line of its own, with the
    // same words that Check used.
    EXPECT_NE(none.find("\n" + clear + "\n"), std::string::npos) << none;
    EXPECT_NE(none.find("\n Converting nothing:                 conversion medium \"Warm white\" (no phosphor): see "
                        "the warning above\n"),
              std::string::npos)
        << none;

    // Its phosphor ticked again at concentration 0 converts nothing either.
    // Then without any phosphor in the project, the cure starts with adding one.
    const std::string user = "Section %BLOCKSPARAMETERS: block \"Phosphor\" (ID=8) is filled with the conversion "
                             "medium \"Warm white\"";
    ClickTick(Find<QListWidget>(conversion, "CheckListBoxPhosphors"), "Garnet");
    phosphor = ShowPage(window, PhosphorPageType, "Form_Phosphor");
    ClickItem(phosphor, "ListBoxParameters", 0);
    ASSERT_NO_FATAL_FAILURE(FocusOn(&window, Find<QWidget>(phosphor, "Conc")));
    TypeInto(phosphor, "Conc", "0");
    KeyToFocus(Qt::Key_Tab);
    // The two states follow each other. Concentration 0 was already typed above, so the first step
    // has nothing left to do. The second deletes the project's only phosphor, which changes the
    // advice from raising the concentration to adding a phosphor and ticking it.
    const struct {
        const char *name;
        std::function<void()> act;
        std::string warning;
        std::string row;
    } steps[] = {
        {"concentration 0", [] {},
         "Warning: Conversion medium Warm white holds no phosphor with a concentration above 0: it converts nothing. " +
             user + ", whose phosphors in section %Conversion all have concentration 0 (Conc in section %Glowmix), so "
                    "the light passes it unconverted. Give its phosphors a concentration above 0 on the Phosphor page "
                    "if it is to convert.",
         "\"Warm white\" (phosphor concentration 0)"},
        {"no phosphor held",
         [&] {
             ClickItem(phosphor, "ListBoxPhosphNames", 0);
             ClickButton(phosphor, "BitBtnPhosphDelete");
         },
         "Warning: Conversion medium Warm white holds no phosphor: it converts nothing. " + user +
             ", which section %Conversion holds without a phosphor, so the light passes it unconverted. Add a "
             "phosphor on the Phosphor page and tick it among the medium's phosphors on the Conversion page if it is "
             "to convert.",
         "\"Warm white\" (no phosphor)"},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.name);
        step.act();
        // Check comes before the save and has to report the edit just made in the window. The save
        // then follows because beamrun reads the file, and both have to give the same warning.
        window.findChild<QAction *>("ActionCheck")->trigger();
        EXPECT_EQ(window.statusBar()->currentMessage(), "The project passed the check.");
        ASSERT_EQ(messages.boxes.size() + dialogs.boxes.size(), 1u);
        EXPECT_EQ(messages.boxes.empty() ? dialogs.boxes.front() : messages.boxes.front(), step.warning);
        messages.boxes.clear();
        dialogs.boxes.clear();
        Saved();
        const std::string idle = run();
        // Nothing may be converted, so the unconverted and the absorbed rays have to make up the
        // whole. The small tolerance leaves room for rounding in the two printed figures.
        EXPECT_NEAR(Figure(idle, "Ray without conversion") + Figure(idle, "Absorbed rays"), 100, 0.02) << idle;
        EXPECT_NE(idle.find("\n" + step.warning + "\n"), std::string::npos) << idle;
        EXPECT_NE(idle.find("\n Converting nothing:                 conversion medium " + step.row +
                            ": see the warning above\n"),
                  std::string::npos)
            << idle;
    }
    // The loop clears the boxes after each check, so a box found here would have come from the
    // last save or run.
    EXPECT_TRUE(messages.boxes.empty()) << messages.boxes.front();
}
