// Every control of fieldscope's main window, touched once as a user does on
// the example lamp's results (offscreen), with the commands the program adds
// to it: each changes what it names. A named control added to the window and
// walked by none of these tests fails NoNamedControlIsLeftUnwalked.
#include "viewer/ui/media/tests/EveryControlFixture.h"

namespace viewer {
namespace {

// The file menu: results, view and model files, the recent files, lists,
// archives and Exit.
const std::set<std::string> FileControls = {
    "MenuItemOpenAsNew",     "MenuItemSaveViewFile",  "MenuItemSaveViewFileAs",    "MenuItemOpenViewFile",
    "MenuItemSaveModelAs",   "MenuItemModelInfo",     "MenuItemLoadModel",         "MenuItemLoadModelAs",
    "MenuItemFileN",         "MenuItemOpenFiles",     "MenuItemLoadActiveRegions", "MenuItemOpenZip",
    "MenuItemExit"};

// The blocks run in this order on one window and hand files on: walk.vf saved in the second block
// heads the recent files in the third, and m.mvf is saved there before it is read. Trigger enters
// a name in walked, while Find does not: ListBoxFrames is fetched here by Find, is absent from
// FileControls, and the exact comparison at the end still holds.
TEST_F(EveryControlTest, EveryCommandOfTheFileMenu) {
    auto *frames = Find<QListWidget>("ListBoxFrames");
    {
        SCOPED_TRACE("Open");
        // The answer to a file dialog is queued before the command that asks for it, since the
        // command runs to its end inside Trigger.
        files.fileNames << QString::fromStdString(NstFile);
        Trigger("MenuItemOpenAsNew");
        ASSERT_TRUE(window->HasData()) << BoxTexts();
        EXPECT_EQ(window->CurrentFile(), NstFile);
        EXPECT_EQ(frames->count(), 6);
    }
    {
        SCOPED_TRACE("Save View File, Save View File As..., Open View File");
        // Row 2 is chosen so that the view file holds something other than the first row. The list
        // is then put back to row 0, and only loading walk.vf can bring row 2 back.
        frames->setCurrentRow(2);
        files.fileNames << QString::fromStdString(scratch.Root() + "walk");
        // The name is given without an extension, and the command has to add it: "walk" becomes
        // walk.vf, and "walk2" below becomes walk2.vf.
        Trigger("MenuItemSaveViewFile");
        EXPECT_TRUE(Exists("walk.vf"));
        files.fileNames << QString::fromStdString(scratch.Root() + "walk2");
        Trigger("MenuItemSaveViewFileAs");
        EXPECT_TRUE(Exists("walk2.vf"));
        EXPECT_EQ(BoxTexts(), "Data saved.|Data saved.|");
        // The two "Data saved." boxes are dropped here so that the check closing this block sees
        // only boxes raised by opening the view file.
        dialogs.shown.clear();
        frames->setCurrentRow(0);
        files.fileNames << QString::fromStdString(scratch.Root() + "walk.vf");
        Trigger("MenuItemOpenViewFile");
        EXPECT_EQ(window->CurrentFile(), scratch.Root() + "walk.vf");
        EXPECT_EQ(frames->currentRow(), 2);
        ASSERT_TRUE(dialogs.shown.empty()) << BoxTexts();
    }
    {
        SCOPED_TRACE("Save Model As..., Model Info, recent file, Load Model, Load Model As");
        // The next steps need results with more than one variable tab, because a saved model is
        // recognised below by the variable it makes active.
        window->OpenFileByExt(testing::RtrFile);
        ASSERT_GT(tabs->count(), 1);
        const int first = window->View().activeVariable;
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
        const int chosen = window->View().activeVariable;
        // If the click on the second tab left the variable as it was, the later checks that a
        // loaded model brings back chosen would prove nothing, so the test stops here.
        ASSERT_NE(chosen, first);
        files.fileNames << QString::fromStdString(scratch.Root() + "m");
        Trigger("MenuItemSaveModelAs");
        EXPECT_TRUE(Exists("m.mvf"));
        files.fileNames << QString::fromStdString(scratch.Root() + "m.mvf");
        Trigger("MenuItemModelInfo");
        ASSERT_EQ(dialogs.shown.size(), 1u) << BoxTexts();
        EXPECT_EQ(dialogs.shown[0].caption, "Model info");
        dialogs.shown.clear();
        // The recent files: the results shown first, the view file before them.
        walked.insert("MenuItemFileN");
        // The numbered entries share the one name MenuItemFileN in the list, entered by hand. They
        // are reached through Find, because recording MenuItemFile1 or MenuItemFile2 would break
        // the exact comparison at the end.
        EXPECT_EQ(Find<QAction>("MenuItemFile2")->text().toStdString().find("walk.vf") != std::string::npos, true)
            << Find<QAction>("MenuItemFile2")->text().toStdString();
        Find<QAction>("MenuItemFile1")->trigger();
        EXPECT_EQ(window->CurrentFile(), testing::RtrFile);
        // Opening the results again drops the chosen tab and returns to the first variable. The
        // model loaded next therefore has a visible change to make.
        EXPECT_EQ(window->View().activeVariable, first);
        files.fileNames << QString::fromStdString(scratch.Root() + "m.mvf");
        Trigger("MenuItemLoadModel");
        EXPECT_EQ(window->View().activeVariable, chosen);
        // Back to the first tab, so that chosen can only come from the second load command and not
        // from the one just checked.
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(0).center());
        ASSERT_EQ(window->View().activeVariable, first);
        // Unlike the load before, no file name is queued for this command; it still has to make
        // chosen the active variable and raise no box.
        Trigger("MenuItemLoadModelAs");
        EXPECT_EQ(window->View().activeVariable, chosen);
        ASSERT_TRUE(dialogs.shown.empty()) << BoxTexts();
    }
    {
        SCOPED_TRACE("Load Files From List, Load Active Regions, Open .zip Archive");
        // Each opens its dialog; cancelled, the results stay.
        const std::pair<const char *, const char *> dialogsOf[] = {{"MenuItemOpenFiles", "Open Files"},
                                                                   {"MenuItemLoadActiveRegions", "Load Active Regions"},
                                                                   {"MenuItemOpenZip", "ZIP files"}};
        for (const auto &[item, title] : dialogsOf) {
            QString caption;
            // The timer must be set before the command, because a modal dialog holds Trigger until
            // it is closed; the zero timer fires inside the dialog's own event loop. ASSERT_NE
            // leaves only the lambda, so with no dialog found the caption stays empty and the
            // title check after Trigger fails as well.
            QTimer::singleShot(0, [&caption] {
                auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
                ASSERT_NE(dialog, nullptr);
                caption = dialog->windowTitle();
                dialog->reject();
            });
            Trigger(item);
            EXPECT_EQ(caption.toStdString(), title);
        }
        EXPECT_EQ(window->CurrentFile(), testing::RtrFile);
    }
    {
        SCOPED_TRACE("Exit");
        // Asked first: No keeps the window, Yes closes it.
        dialogs.answer = MrNo;
        Trigger("MenuItemExit");
        EXPECT_EQ(BoxTexts(), "Are you sure to Exit ?|");
        EXPECT_TRUE(window->isVisible());
        dialogs.answer = MrYes;
        // The name is already in walked from the first try, so the second needs only the action
        // itself. The answer has been switched to Yes between the two.
        Find<QAction>("MenuItemExit")->trigger();
        EXPECT_FALSE(window->isVisible());
        // Closing keeps the file shown for the next start.
        EXPECT_EQ(FieldscopeIni().ReadString("LastFile", "FileName", ""), testing::RtrFile);
    }
    // The sets must match both ways: a listed command that was not run fails here, and so does a
    // recorded one that is not in the list.
    EXPECT_EQ(walked, FileControls);
}

// The menus that open a window, and the picture and animation commands.
const std::set<std::string> MenuControls = {
    "MenuItemParams",     "MenuItemIzolines",   "MenuItemVectors",     "MenuItemPointProbe",
    "MenuItemLineProbe",  "MenuItemFrameProbe", "MenuItemTraceProbe",  "MenuItemRadiationPattern",
    "MenuItemProbe2d",    "MenuItemBlock",      "MenuItemCalculator",  "MenuItemContrast",
    "MenuItemBlend",      "MenuItemIntegral",   "MenuItemPicture",     "MenuItemSaveAsBmp",
    "MenuItemCopyToClipboard", "MenuItemCopy50", "MenuItemCopy100",    "MenuItemCopy200",
    "MenuItemCopy400",    "MenuItemAnimation",  "MenuItemRecordAnimation"};

// The windows that open on any results are run from a table. Integral and Radiation Pattern need
// other data, so they come last, each after opening its own files; that replaces the results the
// earlier blocks use.
TEST_F(EveryControlTest, EveryMenuCommandOpensItsWindowOrMakesItsPicture) {
    window->OpenFileByExt(NstFile);
    ASSERT_TRUE(window->HasData()) << BoxTexts();
    // One row of the table: the menu command, the tool window it must open and that window's
    // title. An empty title means the title is not compared, only that the window is open and
    // visible.
    struct Case {
        const char *item;
        ViewerTool which;
        const char *title;
    };
    const Case cases[] = {
        {"MenuItemParams", ViewerTool::DisplayParameters, "Flood options"},
        {"MenuItemIzolines", ViewerTool::Contours, ""},
        {"MenuItemVectors", ViewerTool::Vectors, ""},
        {"MenuItemPointProbe", ViewerTool::PointProbe, "Point probe"},
        {"MenuItemLineProbe", ViewerTool::LineProbe, "Line probe"},
        {"MenuItemFrameProbe", ViewerTool::FrameProbe, "Frame probe"},
        {"MenuItemTraceProbe", ViewerTool::TraceProbe, "Trace probes"},
        {"MenuItemProbe2d", ViewerTool::Probe2d, "2D probe"},
        {"MenuItemBlock", ViewerTool::BlocksList, "Blocks"},
        {"MenuItemCalculator", ViewerTool::UserVariables, "Variables"},
        {"MenuItemContrast", ViewerTool::Contrast, "Contrast"},
        {"MenuItemBlend", ViewerTool::Translucency, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.item);
        Trigger(c.item);
        QWidget *opened = OpenedToolWindow(c.which);
        ASSERT_NE(opened, nullptr);
        EXPECT_TRUE(opened->isVisible());
        if (*c.title != '\0') {
            EXPECT_EQ(opened->windowTitle().toStdString(), c.title);
        }
        CloseToolWindow(c.which);
        // Qt carries out deleteLater only when the event loop gets to it. Sending the deferred
        // deletes by hand clears the closed window away before the next command is tried.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    {
        SCOPED_TRACE("Picture: Save in .bmp-file, Copy to Clipboard");
        walked.insert("MenuItemPicture");
        Trigger("MenuItemSaveAsBmp");
        QImage saved(QString::fromStdString(scratch.Root() + "picture.bmp"));
        ASSERT_FALSE(saved.isNull());
        // The saved picture has the size of the picture box itself, pixel for pixel; scaling
        // belongs to the copy commands below.
        EXPECT_EQ(saved.size(), box->size());
        walked.insert("MenuItemCopyToClipboard");
        for (int percent : {50, 100, 200, 400}) {
            SCOPED_TRACE(percent);
            // Builds the command's name from the percentage, so 50 gives MenuItemCopy50. The
            // temporary byte array lives until the call ends, which is long enough for the pointer
            // passed.
            Trigger(QString("MenuItemCopy%1").arg(percent).toUtf8().constData());
            const QImage copied = QGuiApplication::clipboard()->image();
            // The expected size uses whole-number division, so one pixel of difference is allowed.
            // A box 301 wide at 50 percent gives 150 here, while a rounded copy would be 151 wide.
            EXPECT_NEAR(copied.width(), box->width() * percent / 100, 1);
            EXPECT_NEAR(copied.height(), box->height() * percent / 100, 1);
        }
        // One save and four copies must each report once and in this order; a missing, extra or
        // misplaced box changes the joined text.
        std::string told = "Picture saved.|";
        for (int i = 0; i < 4; ++i)
            told += "Picture has been copied.|";
        EXPECT_EQ(BoxTexts(), told);
        dialogs.shown.clear();
    }
    {
        SCOPED_TRACE("Animation: Record");
        walked.insert("MenuItemAnimation");
        Trigger("MenuItemRecordAnimation");
        QWidget *panel = OpenedToolWindow(ViewerTool::Recorder);
        ASSERT_NE(panel, nullptr);
        EXPECT_TRUE(panel->isVisible());
        // The inspect state is 2 while the recorder panel is open and must be 1 again once the
        // panel has been closed with its own button.
        EXPECT_EQ(window->InspectState(), 2);
        QTest::mouseClick(panel->findChild<QToolButton *>("SpeedButtonCloseAni"), Qt::LeftButton);
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(window->InspectState(), 1);
    }
    {
        SCOPED_TRACE("Integral: on a series of results");
        // Writes led(10).cgs and led(20).cgs, alike except for J, 10 in one and 20 in the other.
        // They form the series over which the integral window is opened.
        for (int current : {10, 20}) {
            const std::string integral = "#INTEGRAL\r\nJ = " + std::to_string(current) + "\r\n#END\r\n";
            WriteFile("led(" + std::to_string(current) + ").cgs", testing::SmallRecord("f") + integral);
        }
        window->OpenFileByExt(scratch.Root() + "led(10).cgs");
        // Set before the command for the same reason as the timers of the file menu test: the
        // dialog is modal. Here it is accepted with its Open button, as it is offered, instead of
        // being rejected.
        QTimer::singleShot(0, [] {
            QWidget *dialog = QApplication::activeModalWidget();
            ASSERT_NE(dialog, nullptr);
            QTest::mouseClick(dialog->findChild<QPushButton *>("BitBtnOpen"), Qt::LeftButton);
        });
        // Run through Find, not Trigger: this command belongs to FileControls, and recording it
        // here would make walked differ from MenuControls.
        Find<QAction>("MenuItemLoadActiveRegions")->trigger();
        ASSERT_TRUE(dialogs.shown.empty()) << BoxTexts();
        Trigger("MenuItemIntegral");
        QWidget *opened = OpenedToolWindow(ViewerTool::Integral);
        ASSERT_NE(opened, nullptr);
        EXPECT_TRUE(opened->isVisible());
        CloseToolWindow(ViewerTool::Integral);
    }
    {
        SCOPED_TRACE("Radiation Pattern: on the ray-tracing results' pattern category");
        window->OpenFileByExt(testing::RtrFile);
        ASSERT_TRUE(window->HasData()) << BoxTexts();
        auto *categories = Find<QComboBox>("ComboBoxCategoria");
        // Steps through the categories until the view reports a radiation pattern, then stops
        // there. Were there none, the loop would end on the last category and the command would be
        // tried without a pattern.
        for (int i = 0; i < categories->count() && !window->View().radiationPattern; ++i)
            categories->setCurrentIndex(i);
        Trigger("MenuItemRadiationPattern");
        QWidget *opened = OpenedToolWindow(ViewerTool::RadiationPattern);
        ASSERT_NE(opened, nullptr);
        EXPECT_EQ(opened->windowTitle().toStdString(), "Radiation Pattern");
    }
    EXPECT_EQ(walked, MenuControls);
}

// The button rows under and over the picture, the variable tabs and the
// picture's navigation.
const std::set<std::string> RowControls = {
    "SpeedButtonFloodLeft",   "SpeedButtonContoursLeft",  "SpeedButtonVectorsLeft",  "SpeedButtonGeomLeft",
    "SpeedButtonGridLeft",    "SpeedButtonFloodRight",    "SpeedButtonContoursRight", "SpeedButtonVectorsRight",
    "SpeedButtonGeomRight",   "SpeedButtonGridRight",     "PopupMenuGeomWidth",      "ComboBoxPresKind",
    "SpeedButtonArrowValues", "SpeedButtonOpenWatch",     "SpeedButtonVectScale",    "SpeedButtonLegend",
    "SpeedButtonReload",      "SpeedButtonProectionNormal", "SpeedButtonProectionDiam", "SpeedButtonZoomIn",
    "SpeedButtonZoomOut",     "SpeedButtonShowAll",       "SpeedButtonRefresh",      "FrameMoveMain",
    "TabControlVariable",     "SpeedButtonMatColors",     "ComboBoxCategoria",       "SpeedButtonLogotip",
    "ComboBoxPolylines"};

// The blocks build on each other: the vector pair chosen in the second block is needed for the
// reference vector, and the tab and category are changed only after the checks that depend on
// them. The reference to the view is kept across the later file openings, so the window must keep
// the same view object.
TEST_F(EveryControlTest, EveryButtonOfTheRowsChangesThePictureOrOpensItsWindow) {
    window->OpenFileByExt(NstFile);
    ASSERT_TRUE(window->HasData()) << BoxTexts();
    ViewComplete &view = window->View();
    {
        SCOPED_TRACE("Display: Point, Cells");
        // The last frame, heated unevenly.
        auto *frames = Find<QListWidget>("ListBoxFrames");
        frames->setCurrentRow(frames->count() - 1);
        auto *kind = Walk<QComboBox>("ComboBoxPresKind");
        const QImage before = Picture();
        // Switches between the two entries, 0 to 1 or 1 to 0, whichever is shown first. The same
        // line run again returns to the start, which the second picture check relies on.
        kind->setCurrentIndex(1 - kind->currentIndex());
        EXPECT_EQ(view.valueSource, 2);
        ExpectChanged(before);
        kind->setCurrentIndex(1 - kind->currentIndex());
        // With true as second argument the check is turned round: the picture must be the same as
        // the one given. Most switches in these tests are checked this way, once changed and once
        // back.
        ExpectChanged(before, true);
    }
    {
        SCOPED_TRACE("Flood, Cont., Vect., Geom, Grid of either side");
        // Without an active pair, the first arrows open the vector window, where one is chosen.
        Press("SpeedButtonVectorsLeft");
        QWidget *vectors = OpenedToolWindow(ViewerTool::Vectors);
        ASSERT_NE(vectors, nullptr);
        // The Down key moves the list from no pair to the first one, as the check that activePair
        // is 1 confirms. With a pair active, the presses in the loop below act on the arrows
        // directly.
        QTest::keyClick(vectors->findChild<QComboBox *>("ComboBoxVectPair"), Qt::Key_Down);
        ASSERT_EQ(view.activePair, 1);
        Press("SpeedButtonVectorsLeft");
        CloseToolWindow(ViewerTool::Vectors);
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Two sides by four kinds give eight names, such as SpeedButtonFloodLeft. Contours are
        // left out because their first press opens a window, so they have their own loop below.
        for (const char *side : {"Left", "Right"})
            for (const char *what : {"Flood", "Vectors", "Geom", "Grid"}) {
                const std::string name = std::string("SpeedButton") + what + side;
                SCOPED_TRACE(name);
                const QImage before = Picture();
                Press(name.c_str());
                ExpectChanged(before);
                Press(name.c_str());
                ExpectChanged(before, true);
            }
        // The first contours are set up in their window.
        for (const char *name : {"SpeedButtonContoursLeft", "SpeedButtonContoursRight"}) {
            SCOPED_TRACE(name);
            Press(name);
            EXPECT_NE(OpenedToolWindow(ViewerTool::Contours), nullptr);
            EXPECT_TRUE(Walk(name)->isChecked());
            // The second press lifts the button again before the window is closed, so the right
            // side starts from the same state as the left one did.
            Press(name);
            CloseToolWindow(ViewerTool::Contours);
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    {
        SCOPED_TRACE("The geometry's line width from the pop-up menu of Geom");
        walked.insert("PopupMenuGeomWidth");
        const QImage before = Picture();
        // The pop-up menu runs its own event loop, so the choice is made from a timer set
        // beforehand. Triggering an action from code does not close a menu; without the close call
        // the emit below would not return.
        QTimer::singleShot(0, [] {
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            ASSERT_NE(menu, nullptr);
            EXPECT_EQ(menu->objectName(), "PopupMenuGeomWidth");
            for (QAction *item : menu->actions())
                if (item->text() == "4 pixels")
                    item->trigger();
            menu->close();
        });
        auto *geom = Find<QToolButton>("SpeedButtonGeomRight");
        // The signal is raised directly with a point in the button's own coordinates, in place of
        // a right click, which would need the platform's context menu event.
        emit geom->customContextMenuRequested(geom->rect().center());
        EXPECT_EQ(view.geometryLineWidth, 4);
        ExpectChanged(before);
    }
    {
        SCOPED_TRACE("Value: the value under the pointer");
        const QPoint cell = testing::OverACell(*box, view, box->rect().center());
        // A negative x means that no point over a cell was found near the centre; without such a
        // point the label checks below would mean nothing.
        ASSERT_GE(cell.x(), 0);
        user.MoveTo(cell);
        auto *label = Find<QLabel>("LabelValue");
        EXPECT_TRUE(label->isVisible());
        Press("SpeedButtonArrowValues");
        // The label is judged after a fresh mouse move, one pixel aside, and not straight after
        // the press. The move back to the cell later does the same for the other direction.
        user.MoveTo(cell + QPoint(1, 0));
        EXPECT_FALSE(label->isVisible());
        Press("SpeedButtonArrowValues");
        user.MoveTo(cell);
        EXPECT_TRUE(label->isVisible());
    }
    {
        SCOPED_TRACE("Watch, Legend");
        Press("SpeedButtonOpenWatch");
        ASSERT_NE(OpenedToolWindow(ViewerTool::Watch), nullptr);
        Press("SpeedButtonOpenWatch");
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(OpenedToolWindow(ViewerTool::Watch), nullptr);
        // The starting state is read and not assumed, so the check holds whether the legend is
        // shown or hidden at first: one press must invert it and a second restore it.
        const bool legend = window->Legend().isVisible();
        Press("SpeedButtonLegend");
        EXPECT_NE(window->Legend().isVisible(), legend);
        Press("SpeedButtonLegend");
        EXPECT_EQ(window->Legend().isVisible(), legend);
    }
    {
        SCOPED_TRACE("Ref. vect.: with a pair drawn to scale");
        // The pair chosen above.
        Press("SpeedButtonVectScale");
        EXPECT_TRUE(window->RefVect().isVisible());
        Press("SpeedButtonVectScale");
        EXPECT_FALSE(window->RefVect().isVisible());
    }
    {
        SCOPED_TRACE("Zoom in, Zoom out, Show all, Refresh, the arrows");
        const QImage fitted = Picture();
        const double scale = view.scale;
        Press("SpeedButtonZoomIn");
        EXPECT_NEAR(view.scale / scale, 1.2, 1e-4);
        Press("SpeedButtonZoomOut");
        Press("SpeedButtonZoomOut");
        // Zooming out twice after zooming in once leaves the scale at about 0.8333 of the fitted
        // one: 1.2 times 0.8333333 is nearly 1, and the second step brings it down. Show all then
        // has a real change to undo.
        EXPECT_NEAR(view.scale / scale, 1.2 * 0.8333333 * 0.8333333, 1e-4);
        auto *arrows = Walk<TFrameMove>("FrameMoveMain");
        const double offset = view.xOffset;
        QTest::mousePress(arrows, Qt::LeftButton, {}, arrows->GetRectByXY(1, 0).center());
        // The repeat timer's handler is called by hand between press and release, so the held
        // arrow moves the picture without the test having to wait for the timer.
        arrows->TimerRepeatTimer();
        QTest::mouseRelease(arrows, Qt::LeftButton, {}, arrows->GetRectByXY(1, 0).center());
        EXPECT_NE(view.xOffset, offset);
        Press("SpeedButtonShowAll");
        EXPECT_NEAR(view.scale, scale, 1e-6 * scale);
        ExpectChanged(fitted, true);
        // A refresh draws the same picture again, so comparing images could not show that it ran.
        // The slot's pass number can, since it must have grown.
        const int pass = box->OwnSlot().SlotPass();
        Press("SpeedButtonRefresh");
        EXPECT_GT(box->OwnSlot().SlotPass(), pass);
    }
    {
        SCOPED_TRACE("The variable tabs");
        walked.insert("TabControlVariable");
        ASSERT_GT(tabs->count(), 1);
        const int first = view.activeVariable;
        const QImage before = Picture();
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
        EXPECT_NE(view.activeVariable, first);
        ExpectChanged(before);
        // Back to the first tab, so that the blocks after this one start from the same variable as
        // those before it.
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(0).center());
    }
    {
        SCOPED_TRACE("Materials");
        const QImage before = Picture();
        Press("SpeedButtonMatColors");
        EXPECT_NE(OpenedToolWindow(ViewerTool::MaterialColors), nullptr);
        ExpectChanged(before);
        Press("SpeedButtonMatColors");
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ExpectChanged(before, true);
    }
    {
        SCOPED_TRACE("About");
        Press("SpeedButtonLogotip");
        ASSERT_EQ(dialogs.shown.size(), 1u) << BoxTexts();
        // rfind with start position 0 tests for a prefix only; the rest of the About text is free
        // to change.
        EXPECT_EQ(dialogs.shown[0].text.rfind("Glimra VIEW\n", 0), 0u) << dialogs.shown[0].text;
        dialogs.shown.clear();
    }
    {
        SCOPED_TRACE("Categories");
        window->OpenFileByExt(testing::RtrFile);
        auto *categories = Walk<QComboBox>("ComboBoxCategoria");
        ASSERT_GT(categories->count(), 1);
        const int category = view.currentCategory;
        const QImage before = Picture();
        // Picks an entry other than the current one: from 0 it goes to 1, from any other entry to
        // 0. The check above that there is more than one category makes entry 1 valid.
        categories->setCurrentIndex(categories->currentIndex() == 0 ? 1 : 0);
        EXPECT_NE(view.currentCategory, category);
        ExpectChanged(before);
    }
    {
        SCOPED_TRACE("Reload, Plain, Oblique and the polylines of a drawing-object group");
        // Not axisymmetric: the plane can be chosen.
        auto plane = [](std::string text) { return text.replace(text.find("\nA "), 3, "\nP "); };
        // plane swaps the line start "A " for "P " in the record, three characters for three. The
        // record must contain that line: if find misses, replace throws. With the default second
        // argument changed to "2", the values read from the file include a 2.
        std::string text = plane(testing::SmallRecord("f1", "2"));
        const std::string polylines = "#POLYLINES Plot\r\nmirror=No\r\n"
                                      "$polyline \"p\" style=dash width=2 color=CG spline=yes Title=\"T\" t=0.5\r\n"
                                      "0 0\r\n3 4\r\n$end\r\n#end\r\n";
        const std::string path = WriteFile("poly.cgs", text + polylines);
        window->OpenFileByExt(path);
        ASSERT_TRUE(window->HasData()) << BoxTexts();
        // Exact comparison of doubles is sound here, because small whole numbers such as 2 and 5
        // are held without rounding.
        auto has = [&view](double v) {
            return std::find(view.pointValues.begin(), view.pointValues.end(), v) != view.pointValues.end();
        };
        ASSERT_TRUE(has(2));
        // The file is rewritten under the same path with 5 in place of 2, while the window still
        // shows the old contents. Only a button that reads the disk again can make has(5) true.
        WriteFile("poly.cgs", plane(testing::SmallRecord("f1", "5")) + polylines);
        Press("SpeedButtonReload");
        EXPECT_TRUE(has(5));
        const QImage plain = Picture();
        Press("SpeedButtonProectionDiam");
        EXPECT_EQ(view.projection, 1);
        ExpectChanged(plain);
        Press("SpeedButtonProectionNormal");
        EXPECT_EQ(view.projection, 0);
        ExpectChanged(plain, true);
        auto *list = Walk<QComboBox>("ComboBoxPolylines");
        // One group in the file gives two entries: the list starts on another entry, and the group
        // itself is entry 1, chosen below.
        ASSERT_EQ(list->count(), 2);
        const QImage before = Picture();
        list->setCurrentIndex(1);
        EXPECT_EQ(view.contentKind, ViewMain::ContentPolylines);
        ExpectChanged(before);
    }
    EXPECT_EQ(walked, RowControls);
}

// The frames list, the legend and the reference vector's frames.
const std::set<std::string> FramesControls = {
    "SpeedButtonFrames",         "SpeedButtonNextFrame",         "SpeedButtonPrevFrame", "ListBoxFrames",
    "SpeedButtonFramesSelectAll", "SpeedButtonFramesUnselectAll", "SpeedButtonAutoMove",  "SpeedButtonCloseFrames",
    "SpeedButtonClose",          "MenuDynamicCursorOn",          "MenuDynamicCursoroff", "MenuItemFont",
    "MenuItemSetvalue",          "MenuItemFixedValue",           "MenuItemFixedLength",  "MenuItemWidth1",
    "MenuItemWidth2",            "MenuItemWidth3"};

// The window is shared by all blocks. Buttons that belong to another test's list, such as
// SpeedButtonLegend and SpeedButtonVectScale, are clicked through Find, so that walked still
// equals FramesControls at the end.
TEST_F(EveryControlTest, EveryControlOfTheFramesListLegendAndReferenceVector) {
    window->OpenFileByExt(NstFile);
    ASSERT_TRUE(window->HasData()) << BoxTexts();
    ViewComplete &view = window->View();
    auto *panel = Find<QWidget>("PanelFrames");
    auto *frames = Walk<QListWidget>("ListBoxFrames");
    {
        SCOPED_TRACE("Frames, Next, Previous, the list, Close");
        // Shown for several frames; the button hides and shows it.
        const bool shown = panel->isVisible();
        Press("SpeedButtonFrames");
        EXPECT_NE(panel->isVisible(), shown);
        // The first press may have hidden the panel, depending on how it started; it is shown
        // again if so, because the clicks in the list below need it visible.
        if (!panel->isVisible())
            Press("SpeedButtonFrames");
        ASSERT_TRUE(panel->isVisible());
        // List rows count from 0 and currentFrame from 1, so row 3 is frame 4. Next then gives row
        // 4 and frame 5, and Previous leads back to frame 4 with the same picture.
        frames->setCurrentRow(3);
        const QImage third = Picture();
        EXPECT_EQ(view.currentFrame, 4);
        Press("SpeedButtonNextFrame");
        EXPECT_EQ(frames->currentRow(), 4);
        EXPECT_EQ(view.currentFrame, 5);
        ExpectChanged(third);
        Press("SpeedButtonPrevFrame");
        EXPECT_EQ(view.currentFrame, 4);
        ExpectChanged(third, true);
        // An item's rectangle is given in the coordinates of the list's viewport, so the click
        // goes to the viewport and not to the list itself. Row 1 must then show frame 2.
        QTest::mouseClick(frames->viewport(), Qt::LeftButton, {}, frames->visualItemRect(frames->item(1)).center());
        EXPECT_EQ(view.currentFrame, 2);
    }
    {
        SCOPED_TRACE("Select All, None, Play");
        Press("SpeedButtonFramesSelectAll");
        // The buttons must reach every frame, not just the current one; the flag is 1 when a frame
        // is selected and 0 when it is not.
        for (const FrameItemType &frame : view.frames)
            EXPECT_EQ(frame.flag, 1);
        Press("SpeedButtonFramesUnselectAll");
        for (const FrameItemType &frame : view.frames)
            EXPECT_EQ(frame.flag, 0);
        Press("SpeedButtonAutoMove");
        EXPECT_NE(OpenedToolWindow(ViewerTool::FramePlayer), nullptr);
        Press("SpeedButtonAutoMove");
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(OpenedToolWindow(ViewerTool::FramePlayer), nullptr);
        Press("SpeedButtonCloseFrames");
        EXPECT_FALSE(panel->isVisible());
        EXPECT_FALSE(Find<QToolButton>("SpeedButtonFrames")->isChecked());
    }
    // Looks for the action inside the given frame, because the legend and the reference vector
    // both have a MenuItemFont; a search of the whole window could not tell them apart. EXPECT_NE
    // is used since googletest's ASSERT macros cannot stand in a function that returns a value.
    auto item = [this](QWidget &frame, const char *name) {
        walked.insert(name);
        QAction *action = frame.findChild<QAction *>(name);
        EXPECT_NE(action, nullptr) << name;
        return action;
    };
    // SpeedButtonClose exists in both frames too, so the button is again sought in the frame
    // passed in. Events are processed before the check, to let the frame finish hiding.
    auto close = [this](QWidget &frame) {
        walked.insert("SpeedButtonClose");
        QTest::mouseClick(frame.findChild<QToolButton *>("SpeedButtonClose"), Qt::LeftButton);
        QApplication::processEvents();
        EXPECT_FALSE(frame.isVisible());
    };
    files.fontAccepted = true;
    {
        SCOPED_TRACE("The legend: Dynamic cursor on and off, Font, its close button");
        TFrameLegend &legend = window->Legend();
        if (!legend.isVisible())
            QTest::mouseClick(Find<QToolButton>("SpeedButtonLegend"), Qt::LeftButton);
        ASSERT_TRUE(legend.isVisible());
        // Off comes before on, so the check that the cursor is on cannot pass merely on the value
        // the view started with.
        item(legend, "MenuDynamicCursoroff")->trigger();
        EXPECT_FALSE(view.dynamicLegendCursor);
        item(legend, "MenuDynamicCursorOn")->trigger();
        EXPECT_TRUE(view.dynamicLegendCursor);
        // The sizes 17 here and 19 for the reference vector differ, so that each stored font
        // string can be told by its own number and neither can pass for the other.
        files.font = QFont("Monospace", 17);
        item(legend, "MenuItemFont")->trigger();
        EXPECT_EQ(files.fontsAsked, 1);
        EXPECT_NE(view.legendFont.find("17"), std::string::npos) << view.legendFont;
        close(legend);
        EXPECT_FALSE(Find<QToolButton>("SpeedButtonLegend")->isChecked());
    }
    {
        SCOPED_TRACE("The reference vector: Set value, Fixed value and length, Widths, Font, its close button");
        QWidget *vectors = ShowToolWindow(ViewerTool::Vectors, *window);
        ASSERT_NE(vectors, nullptr);
        // A pair has to be active before the reference vector can be shown, and this test opens
        // the results afresh, so the first pair is chosen here with the Down key.
        QTest::keyClick(vectors->findChild<QComboBox *>("ComboBoxVectPair"), Qt::Key_Down);
        CloseToolWindow(ViewerTool::Vectors);
        QTest::mouseClick(Find<QToolButton>("SpeedButtonVectScale"), Qt::LeftButton);
        TFrameRefVect &refVect = window->RefVect();
        ASSERT_TRUE(refVect.isVisible());
        item(refVect, "MenuItemSetvalue")->trigger();
        QApplication::processEvents();
        EXPECT_NE(OpenedToolWindow(ViewerTool::ReferenceValue), nullptr);
        CloseToolWindow(ViewerTool::ReferenceValue);
        // Length is set first and value second, so the two checks see true and then false, and the
        // second command is shown to undo the first.
        item(refVect, "MenuItemFixedLength")->trigger();
        EXPECT_TRUE(view.refVectorFixedLength);
        item(refVect, "MenuItemFixedValue")->trigger();
        EXPECT_FALSE(view.refVectorFixedLength);
        // The width is kept as text, and the first entry stores "0", not "1". It is tried last,
        // after "3", so that it has to make a change.
        for (const auto &[name, width] : {std::pair{"MenuItemWidth2", "2"}, {"MenuItemWidth3", "3"}, {"MenuItemWidth1", "0"}}) {
            item(refVect, name)->trigger();
            EXPECT_EQ(view.refVectorWidth, width) << name;
        }
        files.font = QFont("Monospace", 19);
        item(refVect, "MenuItemFont")->trigger();
        EXPECT_NE(view.refVectorFont.find("19"), std::string::npos) << view.refVectorFont;
        close(refVect);
        EXPECT_FALSE(Find<QToolButton>("SpeedButtonVectScale")->isChecked());
    }
    EXPECT_EQ(walked, FramesControls);
}

// The drawing tools beside the picture.
const std::set<std::string> DrawingControls = {
    "SpeedButtonDrawTools", "SpeedButtonLine",        "SpeedButtonLineHV",      "SpeedButtonRectangle",
    "FrameWidthMain",       "FrameColorMain",         "SpeedButtonText",        "SpeedButtonTextNote",
    "SpeedButtonSelect",    "SpeedButtonUnselectAll", "SpeedButtonMove",        "SpeedButtonMoveH",
    "SpeedButtonMoveV",     "SpeedButtonTextBigger",  "SpeedButtonTextSmaller",
    "SpeedButtonSelectRect", "SpeedButtonDelete",     "SpeedButtonCloseTools",  "SpeedButtonEditText"};

TEST_F(EveryControlTest, EveryDrawingToolDrawsOrChangesItsObjects) {
    window->OpenFileByExt(NstFile);
    ASSERT_TRUE(window->HasData()) << BoxTexts();
    ViewComplete &view = window->View();
    auto *panel = Find<QWidget>("PanelTools");
    const QPoint c = box->rect().center();
    // Turns view coordinates into a pixel of the picture: at scale 100 and offset 50, x = 2 lands
    // on 250. Scale and offsets are read at each call, so the result follows the present view.
    auto pixel = [&view](float x, float y) {
        return QPoint(int(std::lround(x * view.scale + view.xOffset)), int(std::lround(y * view.scale + view.yOffset)));
    };
    // Gives the middle of a line as it is now. It is worked out afresh at each call, so after a
    // move the next drag starts on the line's new place.
    auto middle = [&](int n) {
        const UserLineItem &l = view.lines[std::size_t(n)];
        return pixel((l.x1 + l.x2) / 2, (l.y1 + l.y2) / 2);
    };
    // Gives the centre of a label's box, which reaches from its anchor towards larger x and
    // smaller y: anchor (10, 8) with width 4 and height 2 gives (12, 7). The redraw comes first,
    // so that the sizes read belong to the text now shown.
    auto label = [&](int n) {
        view.Redraw();
        const TextsListType &t = view.texts[std::size_t(n)];
        return pixel(t.anchorX + t.width / 2, t.anchorY - t.height / 2);
    };
    // Prepares the answer for the next text window and must therefore be called before the click
    // that opens it. The text is captured by value, because the inner function runs only after
    // this call has returned.
    auto typeText = [&view](const QString &text) {
        testing::AnswerTextWindow(view, [text](QDialog &form) {
            testing::Control<QLineEdit>(form, "EditPureText")->setText(text);
            QTest::mouseClick(testing::Control<QPushButton>(form, "BitBtnOk"), Qt::LeftButton);
        });
    };
    {
        SCOPED_TRACE("Draw tools, Line, H/V line, Rectangle, width and colour");
        Press("SpeedButtonDrawTools");
        ASSERT_TRUE(panel->isVisible());
        const QImage plain = Picture();
        Press("SpeedButtonLine");
        user.Click(c + QPoint(-150, -60));
        user.Click(c + QPoint(-50, -60));
        ASSERT_EQ(view.lines.size(), 1u);
        ExpectChanged(plain);
        Press("SpeedButtonLineHV");
        user.Click(c + QPoint(-150, 40));
        // The second click is 90 pixels to the right and 12 lower, a slightly slanted line on
        // purpose. The tool must level it, so both ends have to share one y.
        user.Click(c + QPoint(-60, 52));
        ASSERT_EQ(view.lines.size(), 2u);
        EXPECT_EQ(view.lines[1].y1, view.lines[1].y2) << "straightened";
        Press("SpeedButtonRectangle");
        user.Click(c + QPoint(40, 40));
        user.Click(c + QPoint(120, 100));
        ASSERT_EQ(view.lines.size(), 3u);
        EXPECT_TRUE(view.lines[2].rectangle);
        auto *widths = Walk<TFrameWidth>("FrameWidthMain");
        QTest::mouseClick(widths, Qt::LeftButton, {}, widths->GetRectByNo(4).center());
        EXPECT_EQ(view.lines[2].width, widths->GetSelectedWidth());
        // The new width must go to the rectangle just drawn and leave the first line alone; the
        // colour below is checked in the same two ways.
        EXPECT_NE(view.lines[2].width, view.lines[0].width);
        auto *colors = Walk<TFrameColor>("FrameColorMain");
        QTest::mouseClick(colors, Qt::LeftButton, {}, colors->GetRectByNo(5).center());
        EXPECT_EQ(view.lines[2].color, colors->GetSelectedColor());
        EXPECT_NE(view.lines[2].color, view.lines[0].color);
    }
    {
        SCOPED_TRACE("Text, Text with marginal note");
        typeText("Walk");
        Press("SpeedButtonText");
        user.Click(c + QPoint(60, -100));
        ASSERT_EQ(view.texts.size(), 1u);
        EXPECT_EQ(view.texts[0].textTemplate, "Walk");
        EXPECT_FALSE(view.texts[0].leader);
        typeText("Note");
        Press("SpeedButtonTextNote");
        user.Click(c + QPoint(-60, 110));
        ASSERT_EQ(view.texts.size(), 2u);
        EXPECT_TRUE(view.texts[1].leader);
    }
    {
        SCOPED_TRACE("Select, Move, Move H, Move V, Unselect");
        Press("SpeedButtonSelect");
        user.Click(middle(0));
        ASSERT_NE(view.lines[0].selection, 0);
        // A copy, not a reference: the line itself is about to move, and its old ends are needed
        // for the comparison. The same holds for moved and across below.
        const UserLineItem start = view.lines[0];
        Press("SpeedButtonMove");
        // The test's clock is moved on by 1000 before each drag, which sets it apart in time from
        // the gesture before.
        now += 1000;
        // Both points are worked out before the drag begins, so the target is 10 pixels right and
        // down of where the line lay at the start.
        user.Drag(middle(0), middle(0) + QPoint(10, 10));
        EXPECT_NE(view.lines[0].x1, start.x1);
        EXPECT_NE(view.lines[0].y1, start.y1);
        const UserLineItem moved = view.lines[0];
        // A move keeps the selection: the next move takes the same line.
        EXPECT_NE(view.lines[0].selection, 0);
        Press("SpeedButtonMoveH");
        now += 1000;
        // The drag is diagonal, as for the free move, yet only x may change here and only y with
        // Move V. The other coordinate must be exactly equal, not just close.
        user.Drag(middle(0), middle(0) + QPoint(10, 10));
        EXPECT_NE(view.lines[0].x1, moved.x1);
        EXPECT_EQ(view.lines[0].y1, moved.y1);
        const UserLineItem across = view.lines[0];
        Press("SpeedButtonMoveV");
        now += 1000;
        user.Drag(middle(0), middle(0) + QPoint(10, 10));
        EXPECT_EQ(view.lines[0].x1, across.x1);
        EXPECT_NE(view.lines[0].y1, across.y1);
        Press("SpeedButtonUnselectAll");
        EXPECT_EQ(view.lines[0].selection, 0);
    }
    {
        SCOPED_TRACE("Text +, Text -");
        Find<QToolButton>("SpeedButtonSelect")->click();
        user.Click(label(0));
        ASSERT_TRUE(view.texts[0].selected);
        const float size = view.texts[0].size;
        Press("SpeedButtonTextBigger");
        // A step up multiplies the size by 1.1 and the step down must undo it: 10 becomes 11 and
        // then 10 again. The sizes are floats, so a thousandth of the size is allowed for
        // rounding.
        EXPECT_NEAR(view.texts[0].size, size * 1.1, 1e-3 * size);
        Press("SpeedButtonTextSmaller");
        EXPECT_NEAR(view.texts[0].size, size, 1e-3 * size);
    }
    {
        SCOPED_TRACE("Edit text");
        // The selected label opens at once; another is opened by its click.
        typeText("Edited");
        // The window is answered with "Edited" as soon as it opens, since label 0 is still
        // selected from the block before. Losing that selection would leave the prepared answer
        // waiting.
        Press("SpeedButtonEditText");
        EXPECT_EQ(view.texts[0].textTemplate, "Edited");
        EXPECT_TRUE(view.modified);
        // Close leaves the label as it was.
        testing::AnswerTextWindow(view, [](QDialog &form) {
            testing::Control<QLineEdit>(form, "EditPureText")->setText("Dropped");
            QTest::mouseClick(testing::Control<QPushButton>(form, "BitBtnClose"), Qt::LeftButton);
        });
        user.Click(label(1));
        EXPECT_EQ(view.texts[1].textTemplate, "Note");
        // The prepared answer must have closed the window; one left open would block the steps
        // that follow.
        EXPECT_FALSE(QApplication::activeModalWidget());
    }
    {
        SCOPED_TRACE("Rect select, Delete, Close");
        // The rectangle's corner follows the pointer; a double click selects what it holds.
        Press("SpeedButtonSelectRect");
        // The area's size is set directly, four pixels smaller than the picture, so that it holds
        // all the objects drawn; the click on the corner then works on an area already in place.
        window->Tools().area.width = box->width() - 4;
        window->Tools().area.height = box->height() - 4;
        const QPoint corner(box->width() - 2, box->height() - 2);
        now += 1000;
        user.Click(corner);
        // A double click reaches a Qt widget as press, release, double click, release. The Click
        // above sends the first two, and the last two are sent here by hand.
        user.Send(QEvent::MouseButtonDblClick, corner, Qt::LeftButton, Qt::LeftButton);
        user.Send(QEvent::MouseButtonRelease, corner, Qt::LeftButton, Qt::NoButton);
        // All three lines and both texts must be selected, because the next step deletes the
        // selection and expects both lists to be empty.
        for (const UserLineItem &l : view.lines)
            EXPECT_NE(l.selection, 0);
        for (const TextsListType &t : view.texts)
            EXPECT_TRUE(t.selected);
        const QImage drawn = Picture();
        Press("SpeedButtonDelete");
        EXPECT_TRUE(view.lines.empty());
        EXPECT_TRUE(view.texts.empty());
        ExpectChanged(drawn);
        Press("SpeedButtonCloseTools");
        EXPECT_FALSE(panel->isVisible());
    }
    EXPECT_EQ(walked, DrawingControls);
}

// The report beside the picture and its editing tools.
const std::set<std::string> ReportControls = {
    "SpeedButtonRtf", "SpeedButtonRtfTools", "PanelContTools",  "OpenButton",     "SaveButton",
    "PrintButton",    "ToolButtonSelAll",    "CopyButton",      "CutButton",      "PasteButton",
    "UndoButton",     "BoldButton",          "ItalicButton",    "UnderlineButton", "BtnCenterAlign",
    "BtnRightAlign",  "BtnLeftAlign",        "BulletsButton",   "ComboBoxColor",  "ComboBoxFontSize",
    "ComboBoxFontName", "SpeedButtonCloseRtf"};

TEST_F(EveryControlTest, EveryToolOfTheReportEditsItsText) {
    window->OpenFileByExt(NstFile);
    ASSERT_TRUE(window->HasData()) << BoxTexts();
    auto *panel = Find<QWidget>("PanelRtf");
    auto *editor = Find<QTextEdit>("Editor");
    // Sought inside FrameRtfMain, because the name PanelTools is also that of the drawing tools'
    // panel, which Find is used for in the drawing test.
    auto *tools = window->findChild<TFrameRtf *>("FrameRtfMain")->findChild<QWidget *>("PanelTools");
    auto selectAll = [this] { Press("ToolButtonSelAll"); };
    // Reads the format at the editor's cursor, which is the selected text's after selectAll. It is
    // read anew at each call, so it shows the effect of the button just pressed.
    auto format = [editor] { return editor->textCursor().charFormat(); };
    {
        SCOPED_TRACE("Report, Report tools, >>");
        Press("SpeedButtonRtf");
        ASSERT_TRUE(panel->isVisible());
        Press("SpeedButtonRtfTools");
        EXPECT_TRUE(tools->isVisible());
        // Narrower than its tools, the panel offers ">>" to widen it.
        auto *splitter = Find<QSplitter>("SplitterRtf");
        // The report gets 160 pixels and the picture the rest, too few for the tools. Events are
        // processed next, so the new widths are in force before the button is pressed.
        splitter->setSizes({splitter->width() - 160, 160});
        QApplication::processEvents();
        Press("PanelContTools");
        EXPECT_GE(panel->width(), window->findChild<TFrameRtf *>("FrameRtfMain")->WidthByTools());
    }
    {
        SCOPED_TRACE("Open, Save, Print");
        const std::string text = "{\\rtf1\\ansi Lamp report\\par}";
        WriteFile("in.rtf", text);
        files.fileNames << QString::fromStdString(scratch.Root() + "in.rtf");
        Press("OpenButton");
        // The text ends with a paragraph mark, which leaves white space at the end of the plain
        // text, so it is trimmed before the comparison here and in the checks below.
        EXPECT_EQ(editor->toPlainText().trimmed().toStdString(), "Lamp report");
        files.fileNames << QString::fromStdString(scratch.Root() + "out.rtf");
        Press("SaveButton");
        EXPECT_TRUE(Exists("out.rtf"));
        const std::string pdf = scratch.Root() + "report.pdf";
        // Takes the place of the print dialog: the printer is turned to a PDF file and true tells
        // the caller to go on. The function holds pdf by reference, so it may be called only
        // within this block.
        files.setUpPrinter = [&pdf](QPrinter &printer) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(QString::fromStdString(pdf));
            return true;
        };
        Press("PrintButton");
        EXPECT_TRUE(Exists("report.pdf"));
        EXPECT_TRUE(dialogs.shown.empty()) << BoxTexts();
    }
    {
        SCOPED_TRACE("All, Copy, Cut, Paste, Undo");
        selectAll();
        EXPECT_EQ(editor->textCursor().selectedText().trimmed().toStdString(), "Lamp report");
        Press("CopyButton");
        EXPECT_EQ(QGuiApplication::clipboard()->text().trimmed().toStdString(), "Lamp report");
        Press("CutButton");
        EXPECT_TRUE(editor->toPlainText().trimmed().isEmpty());
        Press("PasteButton");
        // Two pastes give the text twice, and one undo must take back only the second of them,
        // leaving one.
        Press("PasteButton");
        EXPECT_EQ(editor->toPlainText().count("Lamp report"), 2);
        Press("UndoButton");
        EXPECT_EQ(editor->toPlainText().count("Lamp report"), 1);
    }
    {
        SCOPED_TRACE("Bold, Italic, Underline");
        selectAll();
        Press("BoldButton");
        EXPECT_EQ(format().fontWeight(), QFont::Bold);
        Press("ItalicButton");
        EXPECT_TRUE(format().fontItalic());
        Press("UnderlineButton");
        EXPECT_TRUE(format().fontUnderline());
    }
    {
        SCOPED_TRACE("Alignments, Bullets");
        for (const auto &[name, alignment] : {std::pair{"BtnCenterAlign", Qt::AlignHCenter},
                                              {"BtnRightAlign", Qt::AlignRight}, {"BtnLeftAlign", Qt::AlignLeft}}) {
            Press(name);
            // The alignment is masked, not compared, as the value may carry other flags besides
            // the horizontal one. Left comes last and has to replace the right alignment set
            // before it.
            EXPECT_TRUE(editor->alignment() & alignment) << name;
        }
        Press("BulletsButton");
        EXPECT_NE(editor->textCursor().currentList(), nullptr);
    }
    {
        SCOPED_TRACE("Colour, size and name of the font");
        selectAll();
        auto *colour = Walk<QComboBox>("ComboBoxColor");
        const QColor before = format().foreground().color();
        const int item = colour->count() - 1;
        colour->setCurrentIndex(item);
        // Setting the index from code does not raise activated, which Qt sends only for a choice
        // made by the user, so it is raised here by hand. The size and font name below are given
        // the same way.
        emit colour->activated(item);
        EXPECT_NE(format().foreground().color(), before);
        auto *size = Walk<QComboBox>("ComboBoxFontSize");
        emit size->textActivated("23");
        EXPECT_EQ(format().fontPointSize(), 23);
        auto *name = Walk<QComboBox>("ComboBoxFontName");
        ASSERT_GT(name->count(), 1);
        // The last entry is taken, and the check above that there are at least two keeps it from
        // being the first one as well.
        const QString chosen = name->itemText(name->count() - 1);
        emit name->textActivated(chosen);
        EXPECT_TRUE(format().fontFamilies().toStringList().contains(chosen));
    }
    Press("SpeedButtonCloseRtf");
    EXPECT_FALSE(panel->isVisible());
    EXPECT_FALSE(Find<QToolButton>("SpeedButtonRtf")->isChecked());
    EXPECT_EQ(walked, ReportControls);
}

// Walked by other tests of the real main window: the automatic reload
// (shown for Results.dat) by AutoReloadTest; "3 D" and "3D Led" need an OpenGL
// context (viewer_media_gl_tests). Hidden as designed: "Open As Previous" and
// "Bounds".
const std::set<std::string> WalkedElsewhere = {"CheckBoxAutoReload", "SpeedButton3D",
                                               "SpeedButton3dLed", "MenuItemOpenAsPrevious", "SpeedButtonBounds"};

// A control added to the main window must be walked by one of the tests above.
TEST_F(EveryControlTest, NoNamedControlIsLeftUnwalked) {
    window->OpenFileByExt(NstFile);
    ASSERT_TRUE(window->HasData()) << BoxTexts();
    // This test runs no control itself; it compares names with the lists. That is enough because
    // each test above ends by requiring its list to equal what it walked. Names in the lists that
    // the window lacks are not reported here.
    std::set<std::string> walkedAll = WalkedElsewhere;
    for (const std::set<std::string> *list :
         {&FileControls, &MenuControls, &RowControls, &FramesControls, &DrawingControls, &ReportControls})
        walkedAll.insert(list->begin(), list->end());
    for (const std::string &name : NamedControls(*window))
        EXPECT_TRUE(walkedAll.count(name)) << name << " is walked by none of the every-control tests";
}

// "Flood options", opened from its menu on the last frame: each control changes the
// picture, the legend or the active variable's settings once applied.
TEST_F(EveryControlTest, EveryControlOfFloodOptions) {
    OpenLastFrame();
    ViewComplete &view = window->View();
    if (!window->Legend().isVisible())
        QTest::mouseClick(Find<QToolButton>("SpeedButtonLegend"), Qt::LeftButton);
    ASSERT_TRUE(window->Legend().isVisible());
    Find<QAction>("MenuItemParams")->trigger();
    QApplication::processEvents();
    QWidget *opened = OpenedToolWindow(ViewerTool::DisplayParameters);
    ASSERT_NE(opened, nullptr);
    ASSERT_TRUE(opened->isVisible());
    // The reference is good only until the window closes. The last block closes it twice and works
    // on a newly opened one in between, so form must not be used after the first close.
    QWidget &form = *opened;
    // The names are collected while the window is open, because it no longer exists when they are
    // compared at the end. walked is cleared next, so that only this window's controls count.
    const std::set<std::string> names = NamedControls(form);
    walked.clear();
    // Changes made in the window reach the picture only through this button, so each block sets
    // its controls first and then applies.
    auto apply = [&] { Click(form, "BitBtnApply"); };
    // Lets a few ticks pass before taking the legend's picture, and brings it to one fixed pixel
    // format so that two such pictures can be compared.
    auto legend = [this] {
        Ticks(3);
        return window->Legend().grab().toImage().convertToFormat(QImage::Format_RGB32);
    };
    const QImage automatic = Picture();
    {
        SCOPED_TRACE("Picture mono and colored, Scale log and linear, Reverse spectrum");
        // The three changes are applied one on top of another. The picture to compare with is
        // taken anew in each round, so each must show by itself, and the checks after the loop
        // want all three in force together.
        for (const char *name : {"RadioGroupColorKind_1", "RadioGroupScaleKind_1", "CheckBoxRevSpectr"}) {
            SCOPED_TRACE(name);
            const QImage before = Picture();
            Click(form, name);
            apply();
            ExpectChanged(before);
        }
        EXPECT_FALSE(view.GetActiveParamItem().colored);
        EXPECT_TRUE(view.GetActiveParamItem().logScale);
        EXPECT_TRUE(view.GetActiveParamItem().reversed);
        // The radio buttons go back to their first choice, while the check box is simply clicked a
        // second time. One apply must then restore the picture from the start of the test.
        for (const char *name : {"RadioGroupColorKind_0", "RadioGroupScaleKind_0", "CheckBoxRevSpectr"})
            Click(form, name);
        apply();
        ExpectChanged(automatic, true);
    }
    {
        SCOPED_TRACE("Fill by step with its parts, Smooth");
        Click(form, "RadioButtonFillByStep");
        In<QLineEdit>(form, "EditMainStep")->setText("3");
        apply();
        ExpectChanged(automatic);
        EXPECT_FALSE(view.GetActiveParamItem().smooth);
        EXPECT_EQ(view.GetActiveParamItem().steps, 3);
        Click(form, "RadioButtonFillSmooth");
        apply();
        ExpectChanged(automatic, true);
    }
    {
        SCOPED_TRACE("Ranges: manual with both limits copied, each frame, all frames; keep ranges");
        Click(form, "RadioButtonRangeManual");
        Click(form, "SpeedButtonCopyMin");
        Click(form, "SpeedButtonCopyMax");
        double minimum = 0, maximum = 0;
        // activeVariable counts from 0, and the limits are asked for with one more than that.
        view.GetVariableLimits(false, view.activeVariable + 1, minimum, maximum);
        auto *min = In<QLineEdit>(form, "EditValueMin");
        auto *max = In<QLineEdit>(form, "EditValueMax");
        EXPECT_EQ(min->text().toStdString(), FormatFloat4(minimum));
        EXPECT_EQ(max->text().toStdString(), FormatFloat4(maximum));
        // The maximum is lowered to the middle of the range: limits of 300 and 312 give 306. The
        // same values are then coloured over half the span, so the picture has to change.
        max->setText(QString::fromStdString(FormatFloat4((minimum + maximum) / 2)));
        apply();
        EXPECT_EQ(view.GetActiveParamItem().rangeMode, 2);
        ExpectChanged(automatic);
        Click(form, "RadioButtonRangesSepMinMax");
        apply();
        // The range modes are stored as 2 for manual, 1 for each frame and 0 for all frames. The
        // last two are checked by the setting alone, not on the picture.
        EXPECT_EQ(view.GetActiveParamItem().rangeMode, 1);
        Click(form, "RadioButtonRangesAllFrames");
        apply();
        EXPECT_EQ(view.GetActiveParamItem().rangeMode, 0);
        Click(form, "RadioGroupKeepRanges_1");
        apply();
        EXPECT_TRUE(view.GetActiveParamItem().keepRanges);
        Click(form, "RadioGroupKeepRanges_0");
        apply();
        EXPECT_FALSE(view.GetActiveParamItem().keepRanges);
    }
    {
        SCOPED_TRACE("Legend: intervals, digits, font, dynamic cursor");
        QImage before = legend();
        In<QLineEdit>(form, "EditNPartsLegend")->setText("3");
        apply();
        EXPECT_EQ(view.GetActiveParamItem().legendIntervals, 3);
        EXPECT_GT(CountDifferent(legend(), before), 0);
        before = legend();
        auto *digits = In<QComboBox>(form, "ComboBoxNDigits");
        // The example's temperatures have two decimals: none shows whole degrees.
        digits->setCurrentIndex(0);
        emit digits->activated(0);
        apply();
        EXPECT_EQ(view.GetActiveParamItem().digits, 0);
        // Three intervals give four labels: from 300 to 312 the step is 4, so 300, 304 and 308,
        // with 312 listed first.
        EXPECT_EQ(window->Legend().LabelTexts().join("|").toStdString(), "312|300|304|308");
        EXPECT_GT(CountDifferent(legend(), before), 0);
        // The font dialog is modal, so its answer is set up before the click that opens it. The
        // size 21 is then looked for in the stored font string.
        QTimer::singleShot(0, [] {
            auto *dialog = qobject_cast<QFontDialog *>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            dialog->setCurrentFont(QFont("Monospace", 21));
            dialog->accept();
        });
        Click(form, "SpeedButtonLegendFont");
        apply();
        EXPECT_NE(view.legendFont.find("21"), std::string::npos) << view.legendFont;
        const bool cursor = view.dynamicLegendCursor;
        Click(form, "CheckBoxLegendArrow");
        apply();
        EXPECT_NE(view.dynamicLegendCursor, cursor);
    }
    {
        SCOPED_TRACE("Geometry lines width");
        auto *widths = In<TFrameWidth>(form, "FrameGeomWidth");
        const int before = view.geometryLineWidth;
        // Takes row 4, or row 3 when the width is already 4, so that the click always asks for a
        // change.
        QTest::mouseClick(widths, Qt::LeftButton, {}, widths->GetRectByNo(before == 4 ? 3 : 4).center());
        apply();
        EXPECT_NE(view.geometryLineWidth, before);
        EXPECT_EQ(view.geometryLineWidth, widths->GetSelectedWidth());
        // The example has no marked points: their size waits for them.
        EXPECT_FALSE(In<QWidget>(form, "FrameSizeMarkPoints")->isEnabled());
    }
    {
        SCOPED_TRACE("Spectrum >>, a mark dragged, Default, <<");
        Click(form, "SpeedButtonSpectr");
        auto *group = form.findChild<QWidget *>("GroupBoxSpectr");
        ASSERT_TRUE(group->isVisible());
        double defaults[ViewParam::MarkCount];
        view.GetSpectrumMarks(defaults);
        auto *bar = In<QWidget>(form, "PaintBoxSpectr");
        const int top = 7, bottom = bar->height() - 10;
        // A mark's value runs from 0 at the bottom of the bar to 1 at its top, while pixels count
        // downwards. On a bar 217 high, bottom is 207 and the span 200, so a mark at 0.5 lies at y
        // = 107. The margins 7 and 10 must agree with those the bar draws with, or the press
        // misses the mark.
        const QPoint mark(5, bottom - int(std::lround((bottom - top) * defaults[7])));
        const QImage before = Picture();
        QTest::mousePress(bar, Qt::LeftButton, {}, mark);
        // In Qt a move event has no button of its own; the left button is passed as held down,
        // which makes this a drag. Three pixels up must raise the mark's value, by 0.015 on a span
        // of 200.
        QMouseEvent drag(QEvent::MouseMove, QPointF(mark + QPoint(0, -3)), bar->mapToGlobal(QPointF(mark + QPoint(0, -3))),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(bar, &drag);
        QTest::mouseRelease(bar, Qt::LeftButton, {}, mark + QPoint(0, -3));
        apply();
        double marks[ViewParam::MarkCount];
        view.GetSpectrumMarks(marks);
        EXPECT_GT(marks[7], defaults[7]);
        ExpectChanged(before);
        Click(form, "SpeedButtonDefaultSpecrt");
        apply();
        view.GetSpectrumMarks(marks);
        // Exact equality is meant: Default has to put back the very value, not one close to it.
        EXPECT_EQ(marks[7], defaults[7]);
        ExpectChanged(before, true);
        Click(form, "SpeedButtonCloseSpectr");
        EXPECT_FALSE(group->isVisible());
    }
    {
        SCOPED_TRACE("Close drops a change, OK applies it and closes");
        Click(form, "RadioGroupColorKind_1");
        Click(form, "BitBtnClose");
        // The change to mono was never applied, so after Close the variable must still be
        // coloured. The same click followed by OK, in a window opened anew, must take effect.
        EXPECT_TRUE(view.GetActiveParamItem().colored);
        EXPECT_EQ(OpenedToolWindow(ViewerTool::DisplayParameters), nullptr);
        Find<QAction>("MenuItemParams")->trigger();
        QApplication::processEvents();
        QWidget *again = OpenedToolWindow(ViewerTool::DisplayParameters);
        ASSERT_NE(again, nullptr);
        Click(*again, "RadioGroupColorKind_1");
        Click(*again, "BitBtnOk");
        EXPECT_FALSE(view.GetActiveParamItem().colored);
        EXPECT_EQ(OpenedToolWindow(ViewerTool::DisplayParameters), nullptr);
        ExpectChanged(automatic);
    }
    ExpectAllWalked(names);
}

// "Contours", opened from its menu on the last frame: the levels it fills,
// inserts, switches and deletes, and their colours and width, on the picture.
TEST_F(EveryControlTest, EveryControlOfContours) {
    OpenLastFrame();
    ViewComplete &view = window->View();
    const QImage plain = Picture();
    Find<QAction>("MenuItemIzolines")->trigger();
    QApplication::processEvents();
    QWidget *opened = OpenedToolWindow(ViewerTool::Contours);
    ASSERT_NE(opened, nullptr);
    ASSERT_TRUE(opened->isVisible());
    QWidget &form = *opened;
    const std::set<std::string> names = NamedControls(form);
    walked.clear();
    auto *list = In<QListWidget>(form, "CheckListBoxValues");
    auto *step = In<QLineEdit>(form, "EditStep");
    // Joins the texts of all rows with spaces, for finding a level in the list and for the
    // messages of failed checks.
    auto levels = [list] {
        QStringList texts;
        for (int i = 0; i < list->count(); ++i)
            texts << list->item(i)->text();
        return texts.join(" ").toStdString();
    };
    // The lambda returns a copy, as auto drops the reference, so each call shows the settings as
    // they are at that moment.
    auto item = [&view] { return view.GetActiveParamItem(); };
    QImage contoured;
    {
        SCOPED_TRACE("Min and max copied, intervals, Fill list, delta");
        Click(form, "SpeedButtonCopyMin");
        Click(form, "SpeedButtonCopyMax");
        double minimum = 0, maximum = 0;
        view.GetVariableLimits(false, view.activeVariable + 1, minimum, maximum);
        EXPECT_EQ(In<QLineEdit>(form, "EditValueMin")->text().toStdString(), FormatFloat4(minimum));
        EXPECT_EQ(In<QLineEdit>(form, "EditValueMax")->text().toStdString(), FormatFloat4(maximum));
        Click(form, "RadioButtonIntervals");
        step->clear();
        // The number is typed key by key: typing raises the line edit's textEdited signal, which
        // setText does not.
        QTest::keyClicks(step, "4");
        Click(form, "BitBtnFillValues");
        // Four intervals have three levels between the limits, the fewest accepted here: between
        // 300 and 308 they would be 302, 304 and 306.
        EXPECT_GE(list->count(), 3) << levels();
        EXPECT_NE(item().isoValues, "");
        contoured = Picture();
        EXPECT_GT(CountDifferent(contoured, plain), 100);
        // The delta keeps its own text.
        Click(form, "RadioButtonDelta");
        EXPECT_NE(step->text().toStdString(), "4");
        Click(form, "RadioButtonIntervals");
        EXPECT_EQ(step->text().toStdString(), "4");
    }
    {
        SCOPED_TRACE("Insert, Delete");
        const int count = list->count();
        In<QLineEdit>(form, "EditOneValue")->setText("305.5");
        Click(form, "BitBtnAddOneValue");
        ASSERT_EQ(list->count(), count + 1);
        EXPECT_NE(levels().find("305.5"), std::string::npos) << levels();
        ExpectChanged(contoured);
        const QImage inserted = Picture();
        // Delete works on the current row, and nothing has selected one by hand. The inserted
        // level must therefore have become current, or another level would be removed.
        ASSERT_EQ(list->currentItem()->text().toStdString(), "305.5");
        Click(form, "SpeedButtonDelete");
        EXPECT_EQ(list->count(), count);
        EXPECT_EQ(levels().find("305.5"), std::string::npos) << levels();
        ExpectChanged(inserted);
    }
    {
        SCOPED_TRACE("None, All");
        Click(form, "SpeedButtonUnselAll");
        // Each level in the stored text carries Y or N for drawn or not, so None must leave no Y
        // and All no N. The levels themselves stay in the list, which is why All can bring the
        // contours back.
        EXPECT_EQ(item().isoValues.find('Y'), std::string::npos);
        ExpectChanged(plain, true);
        Click(form, "SpeedButtonSelAll");
        EXPECT_EQ(item().isoValues.find('N'), std::string::npos);
        ExpectChanged(plain);
    }
    {
        SCOPED_TRACE("Width, colour, colour modes");
        auto *widths = In<TFrameWidth>(form, "FrameWidthIzln");
        const int width = item().isoWidth;
        QTest::mouseClick(widths, Qt::LeftButton, {}, widths->GetRectByNo(width == 4 ? 3 : 4).center());
        EXPECT_NE(item().isoWidth, width);
        ExpectChanged(contoured);
        QImage before = Picture();
        // The answer to the colour dialog is prepared before the click that opens it.
        AnswerColour(QColor(200, 30, 160));
        Click(form, "FrameColorIzln");
        EXPECT_EQ(ToQColor(item().isoColor), QColor(200, 30, 160));
        ExpectChanged(before);
        // Mode 0 comes last, so that going back to it is a change too and the next block starts
        // from it.
        for (int mode : {1, 2, 0}) {
            SCOPED_TRACE(mode);
            before = Picture();
            Click(form, ("RadioGroupColorMode_" + std::to_string(mode)).c_str());
            EXPECT_EQ(item().isoColorMode, mode);
            ExpectChanged(before);
        }
    }
    {
        SCOPED_TRACE("Colors for each value, a line's own colour");
        // The own colour is drawn while "Colors" is down, as the list shows it.
        Click(form, "SpeedButtonColors");
        EXPECT_TRUE(item().isoColorPerValue);
        // The colour of a single line is set on this panel, which has to be visible for the click
        // below to reach it.
        ASSERT_TRUE(form.findChild<QWidget *>("PanelColorOneLine")->isVisible());
        list->setCurrentRow(1);
        // Taken after the row is selected, so that the difference found later comes from the new
        // colour and not from the selection.
        const QImage selected = Picture();
        AnswerColour(QColor(20, 220, 40));
        Click(form, "FrameColorOneLine");
        // The row keeps its colour as text under Qt::UserRole, and the same number must appear in
        // the stored levels, since the picture is drawn from those.
        EXPECT_EQ(list->item(1)->data(Qt::UserRole).toString().toLongLong(), FromQColor(QColor(20, 220, 40)));
        EXPECT_NE(item().isoValues.find(std::to_string(FromQColor(QColor(20, 220, 40)))), std::string::npos)
            << item().isoValues;
        const QImage own = Picture();
        EXPECT_GT(CountDifferent(own, selected), 0) << "the line's own colour is not drawn";
        // Lifting the button has to take the line's own colour out of the stored levels and off
        // the picture.
        form.findChild<QToolButton *>("SpeedButtonColors")->click();
        EXPECT_EQ(item().isoValues.find(std::to_string(FromQColor(QColor(20, 220, 40)))), std::string::npos)
            << item().isoValues;
        EXPECT_GT(CountDifferent(Picture(), own), 0) << "the own colour stays drawn with Colors up";
    }
    {
        SCOPED_TRACE("Clear, Close");
        Click(form, "SpeedButtonDeleteAll");
        EXPECT_EQ(list->count(), 0);
        EXPECT_EQ(item().isoValues, "");
        // With no levels left, the picture must be the one from before the window was opened,
        // although width, colour and modes were changed meanwhile.
        ExpectChanged(plain, true);
        Click(form, "BitBtnClose");
        EXPECT_EQ(OpenedToolWindow(ViewerTool::Contours), nullptr);
    }
    ExpectAllWalked(names);
}

// "Calculator", opened from its menu: a variable is made, edited and deleted,
// and the help is shown and closed.
TEST_F(EveryControlTest, EveryControlOfTheCalculator) {
    OpenLastFrame();
    ViewComplete &view = window->View();
    const int t = view.FindVariable("T");
    ASSERT_GE(t, 0);
    const QImage before = Picture();
    Find<QAction>("MenuItemCalculator")->trigger();
    QApplication::processEvents();
    QWidget *opened = OpenedToolWindow(ViewerTool::UserVariables);
    ASSERT_NE(opened, nullptr);
    ASSERT_TRUE(opened->isVisible());
    QWidget &form = *opened;
    const std::set<std::string> names = NamedControls(form);
    walked.clear();
    auto *list = In<QListWidget>(form, "ListBoxVariables");
    // Answers the calculator's dialogs: inputs holds the texts to enter, offered the texts the
    // input box came up with, shown the message boxes raised and answer the reply to them.
    testing::ScriptedDialogs script;
    const int rows = list->count();
    {
        SCOPED_TRACE("New");
        script.inputs = {"Twice = T * 2"};
        Click(form, "BitBtnNew");
        // The message after the assertion is evaluated only if it fails, so shown[0] is read only
        // when there is such an entry.
        ASSERT_TRUE(script.shown.empty()) << script.shown[0].text;
        const int twice = view.FindVariable("Twice");
        ASSERT_GE(twice, 0);
        EXPECT_EQ(list->count(), rows + 1);
        // A new variable becomes the active one at once, with its tab in front; this is why the
        // picture changes without a click on the tab.
        EXPECT_EQ(view.activeVariable, twice);
        EXPECT_TRUE(tabs->tabText(tabs->currentIndex()).startsWith("Twice"));
        ExpectChanged(before);
    }
    {
        SCOPED_TRACE("Edit");
        const int twice = view.FindVariable("Twice");
        std::vector<double> doubled;
        // Cells count from 1 and the vector from 0, so the value of cell c is kept at c - 1.
        for (std::int32_t c = 1; c <= view.NCells(); ++c)
            doubled.push_back(view.CellValue(c, twice));
        list->setCurrentRow(list->count() - 1);
        script.inputs = {"Twice = T * 3"};
        Click(form, "BitBtnEdit");
        ASSERT_TRUE(script.shown.empty()) << script.shown[0].text;
        EXPECT_NE(script.offered.back().find("T * 2"), std::string::npos) << script.offered.back();
        // Checks every eleventh cell. The formula goes from T * 2 to T * 3, so each value must be
        // 1.5 times the old one: T = 300 gave 600 and now gives 900. The fixed 1e-9 in the
        // tolerance keeps it above zero even when the first value is 0.
        for (std::int32_t c = 1; c <= view.NCells(); c += 11)
            EXPECT_NEAR(view.CellValue(c, twice), 1.5 * doubled[std::size_t(c - 1)], 1e-9 * std::abs(doubled[0]) + 1e-9)
                << c;
    }
    {
        SCOPED_TRACE("Delete");
        list->setCurrentRow(list->count() - 1);
        script.answer = MrYes;
        Click(form, "BitBtnDelete");
        ASSERT_EQ(script.shown.size(), 1u);
        EXPECT_EQ(script.shown[0].text, "Delete variable Twice ?");
        // A negative index means that there is no such variable. The list and the tabs are checked
        // too, since each shows the variables in its own place.
        EXPECT_LT(view.FindVariable("Twice"), 0);
        EXPECT_EQ(list->count(), rows);
        for (int i = 0; i < tabs->count(); ++i)
            EXPECT_FALSE(tabs->tabText(i).startsWith("Twice"));
    }
    {
        SCOPED_TRACE("Help, Close");
        QString shown;
        // The help window is modal, so it is read and closed from a timer set before the click;
        // its name is copied out first, as the window is gone when the click returns.
        QTimer::singleShot(0, [&shown] {
            QWidget *help = QApplication::activeModalWidget();
            ASSERT_NE(help, nullptr);
            shown = help->objectName();
            QTest::mouseClick(help->findChild<QPushButton *>("BitBtnClose"), Qt::LeftButton);
        });
        Click(form, "BitBtnHelp");
        EXPECT_EQ(shown.toStdString(), "FormShHelp");
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        Click(form, "BitBtnClose");
        EXPECT_EQ(OpenedToolWindow(ViewerTool::UserVariables), nullptr);
    }
    ExpectAllWalked(names);
}

// "Watch", opened by its button: the variables chosen in its list are the rows
// shown once applied, and its font is the grid's.
TEST_F(EveryControlTest, EveryControlOfTheWatch) {
    OpenLastFrame();
    Find<QToolButton>("SpeedButtonOpenWatch")->click();
    QApplication::processEvents();
    TFormWatch *watch = TFormWatch::Instance();
    ASSERT_NE(watch, nullptr);
    ASSERT_TRUE(watch->isVisible());
    QWidget &form = *watch;
    const std::set<std::string> names = NamedControls(form);
    walked.clear();
    auto *pages = In<QTabWidget>(form, "PageControlVariables");
    auto *list = In<QListWidget>(form, "ListBoxVariables");
    // Finds the grid row whose first column starts with the prefix, or -1. The callers pass "T,"
    // with the comma, so that a longer name beginning with T does not match.
    auto rowOf = [watch](const QString &prefix) {
        for (int row = 0; row < watch->DataRows(); ++row)
            if (watch->Cell(row, 0).startsWith(prefix))
                return row;
        return -1;
    };
    const int rows = watch->DataRows();
    ASSERT_GT(rows, 1);
    ASSERT_GE(rowOf("T,"), 0);
    // The list of variables is on the second page. Apply switches back to the first, so the page
    // has to be chosen again before each change below.
    pages->setCurrentIndex(1);
    {
        SCOPED_TRACE("Unselect all, Select all, one variable unchecked, Apply");
        Click(form, "SpeedButtonUnselectAll");
        Click(form, "BitBtnApply");
        EXPECT_EQ(pages->currentIndex(), 0);
        // With nothing chosen the grid may keep one row, but its first cell must then be empty.
        EXPECT_LE(watch->DataRows(), 1);
        EXPECT_TRUE(watch->Cell(0, 0).isEmpty()) << watch->Cell(0, 0).toStdString();
        auto *none = form.findChild<QWidget *>("PanelNoVars");
        EXPECT_TRUE(none->isVisible());
        pages->setCurrentIndex(1);
        Click(form, "SpeedButtonSelectAll");
        Click(form, "BitBtnApply");
        EXPECT_EQ(watch->DataRows(), rows);
        EXPECT_FALSE(none->isVisible());
        pages->setCurrentIndex(1);
        const QList<QListWidgetItem *> t = list->findItems("T", Qt::MatchStartsWith);
        ASSERT_FALSE(t.isEmpty());
        // The first match is unchecked, which has to be T itself: the checks below want exactly
        // one row less and no row starting with "T,".
        t[0]->setCheckState(Qt::Unchecked);
        Click(form, "BitBtnApply");
        EXPECT_EQ(watch->DataRows(), rows - 1);
        EXPECT_LT(rowOf("T,"), 0);
    }
    {
        SCOPED_TRACE("Font, Close");
        QTimer::singleShot(0, [] {
            auto *dialog = qobject_cast<QFontDialog *>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            dialog->setCurrentFont(QFont("Monospace", 23));
            dialog->accept();
        });
        Click(form, "SpeedButtonFont");
        EXPECT_EQ(form.findChild<QWidget *>("StringGridWatch")->font().pointSize(), 23);
        Click(form, "BitBtnClose");
        QApplication::processEvents();
        // Closing destroys the window, so watch and form must not be used from here on; the final
        // comparison needs only the names collected at the start.
        EXPECT_EQ(TFormWatch::Instance(), nullptr);
        EXPECT_FALSE(Find<QToolButton>("SpeedButtonOpenWatch")->isChecked());
    }
    ExpectAllWalked(names);
}

}  // namespace
}  // namespace viewer
