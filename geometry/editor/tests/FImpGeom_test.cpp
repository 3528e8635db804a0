// The import window over a document: reading the file after it shows, importing
// the selection with the summary or the error in a box, the split distance kept in
// the settings on close, and no close while the file is being read.

#include "geometry/editor/FImpGeom.h"
#include "geometry/editor/tests/DialogTesting.h"
#include "geometry/model/tests/DocFixture.h"
#include "platform/IniFile.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

namespace {

class ImportWindowTest : public DocTest {
  public:
    void TearDown() override {
        if (IsImportOpen()) {
            ImportWindow()->close();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    // Opens the window on the file and lets it read.
    TFormImpGeom *Open(const QString &file) {
        OpenImport(nullptr, *doc, file, &settings);
        TFormImpGeom *window = ImportWindow();
        if (window) QCoreApplication::processEvents();
        return window;
    }
    template <class T> static T *Find(TFormImpGeom *window, const char *name) {
        return window->findChild<T *>(QLatin1String(name));
    }
    static void Click(TFormImpGeom *window, const char *name) {
        QTest::mouseClick(Find<QPushButton>(window, name), Qt::LeftButton);
    }
    static void SetSplit(TFormImpGeom *window, const QString &text) {
        auto *edit = Find<QLineEdit>(window, "EditDeltaSplit");
        edit->clear();
        QTest::keyClicks(edit, text);
    }

    ScriptedBoxes boxes;
    platform::IniFile settings;
};

// Select all, a refused split distance that leaves the window usable, then the
// import with its summary; the second import ignores everything; closing keeps
// the split distance.
TEST_F(ImportWindowTest, ImportsTheSelectionAndKeepsTheSplitDistance) {
    TFormImpGeom *window = Open(DataPath(QStringLiteral("import/points_and_chain.txt")));
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Import ") + DataPath(QStringLiteral("import/points_and_chain.txt")));
    EXPECT_TRUE(window->windowFlags() & Qt::WindowStaysOnTopHint);
    auto *list = Find<QListWidget>(window, "ListBoxImport");
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->item(1)->text(), QStringLiteral("0 0 10 0 10 5"));
    EXPECT_EQ(Find<QLabel>(window, "LabelNLine")->text(), QStringLiteral("Line 1"));
    EXPECT_TRUE(Find<QPushButton>(window, "BitBtnImport")->isEnabled());
    EXPECT_FALSE(Find<QLabel>(window, "PanelErrors")->isVisible());
    EXPECT_TRUE(boxes.boxes.empty());

    Click(window, "BitBtnSelectAll");
    SetSplit(window, QStringLiteral("-1"));
    Click(window, "BitBtnImport");
    EXPECT_EQ(boxes.boxes, std::vector<std::string>{"Invalid zero value.|Import"});
    EXPECT_EQ(doc->PointCount, 0);
    EXPECT_FALSE(window->Busy());

    boxes.boxes.clear();
    SetSplit(window, QStringLiteral("0.01"));
    Click(window, "BitBtnImport");
    EXPECT_EQ(boxes.boxes, std::vector<std::string>{"Import Ok.\n\nAdded:\nPoints: 1\nLines: 2|Import"});
    EXPECT_EQ(doc->PointCount, 3);
    EXPECT_EQ(doc->LineCount, 2);
    EXPECT_EQ(list->item(0)->data(Qt::UserRole).toChar(), QChar(u'I'));
    EXPECT_EQ(list->item(1)->data(Qt::UserRole).toChar(), QChar(u'I'));

    boxes.boxes.clear();
    Click(window, "BitBtnSelectAll");
    Click(window, "BitBtnImport");
    EXPECT_EQ(boxes.boxes, std::vector<std::string>{
                               "Import Ok.\n\nAdded:\nPoints: 0\nLines: 0\nPoints ignored: 1\nLines ignored: 2|Import"});

    Click(window, "BitBtnClose");
    EXPECT_FALSE(IsImportOpen());
    EXPECT_EQ(settings.ReadString("Import", "Delta split", ""), "0.01");
}

// Files that cannot be imported: the error in a box, "Errors found." shown for
// error lines, both buttons disabled, and the window still closes.
TEST_F(ImportWindowTest, UnusableFilesAreReportedAndNothingImportable) {
    struct Case {
        const char *name;
        QString file;
        std::string box;
        bool errorsShown;
    };
    const QString missing = Path(QStringLiteral("missing.txt"));
    const QString badDxf = Path(QStringLiteral("bad.dxf"));
    WriteAll(badDxf, "0\nLINE\n8\n0\n10\n1.2.3\n20\n0\n11\n5\n21\n0\n0\nEOF\n");
    const Case cases[] = {
        {"three numbers on line 3", DataPath(QStringLiteral("import/three_numbers.txt")), "Error in line 3.|Import",
         true},
        {"a DXF coordinate that is no number", badDxf, "Error in line 6.|Import", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        boxes.boxes.clear();
        TFormImpGeom *window = Open(c.file);
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(boxes.boxes, std::vector<std::string>{c.box});
        EXPECT_EQ(Find<QLabel>(window, "PanelErrors")->isVisible(), c.errorsShown);
        EXPECT_FALSE(Find<QPushButton>(window, "BitBtnImport")->isEnabled());
        EXPECT_FALSE(Find<QPushButton>(window, "BitBtnSelectAll")->isEnabled());
        EXPECT_TRUE(window->close());
        EXPECT_FALSE(IsImportOpen());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    boxes.boxes.clear();
    OpenImport(nullptr, *doc, missing, &settings);
    EXPECT_FALSE(IsImportOpen());
    EXPECT_EQ(boxes.boxes, std::vector<std::string>{"File not found.|Import"});
    EXPECT_EQ(doc->PointCount, 0);
}

// A close while the file is read is refused; a close asked by the editor waits
// for the reading to end.
TEST_F(ImportWindowTest, NoCloseWhileReading) {
    QByteArray lines;
    for (int i = 0; i < 600; ++i) lines += QByteArray::number(i) + " 0\n";
    const QString file = Path(QStringLiteral("long.txt"));
    WriteAll(file, lines);
    OpenImport(nullptr, *doc, file, &settings);
    TFormImpGeom *window = ImportWindow();
    ASSERT_NE(window, nullptr);
    bool refused = false;
    bool busy = false;
    QMetaObject::invokeMethod(
        window,
        [&] {
            busy = window->Busy();
            refused = !window->close();
            CloseImport();
        },
        Qt::QueuedConnection);
    QCoreApplication::processEvents();
    EXPECT_TRUE(busy);
    EXPECT_TRUE(refused);
    EXPECT_FALSE(IsImportOpen());
    EXPECT_TRUE(boxes.boxes.empty());
}

}  // namespace
