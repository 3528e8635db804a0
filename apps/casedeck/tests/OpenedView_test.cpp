// How the Lamp page shows a project just opened, from the command line and by
// File > Open, in windows of several sizes: the drawing is in view, and big
// enough to see, whatever view the file was saved with.
#include "apps/casedeck/CasedeckWindow.h"
#include "apps/casedeck/tests/EditorDriving.h"
#include "apps/casedeck/tests/ShellTesting.h"

#include <QAction>
#include <QFileDialog>
#include <QTimer>

#include <cmath>
#include <functional>
#include <regex>

using namespace shell_testing;

namespace {

// The example with the view it was saved with replaced.
std::string WithView(std::string text, const std::string &scale, const std::string &offset) {
    text = std::regex_replace(text, std::regex("\nScale=[^\r\n]*"), "\nScale=" + scale, std::regex_constants::format_first_only);
    return std::regex_replace(text, std::regex("\nXY Offset=[^\r\n]*"), "\nXY Offset=" + offset,
                              std::regex_constants::format_first_only);
}

}  // namespace

// The shipped example keeps the view of a new drawing (1 pixel a millimetre: a
// dot); "maximised" was saved zoomed in a window larger than these, the lamp far
// beyond their right and lower edges; "in view" fits them all and is kept as it is.
TEST(OpenedView, TheDrawingIsInViewOnBothRoadsAtEverySize) {
    ScriptedDialogs dialogs;
    HostLibraries &libraries = RealLibraries();
    CapturedDialogs messages{LUCIDRA_BIN_DIR};
    TestFolder folder;
    const std::string example = ReadFile(folder.ExampleCopy());
    const struct {
        const char *name;
        std::string text;
        bool keptAsSaved;
    } projects[] = {
        {"shipped", example, false},
        {"maximised", WithView(example, "250.0000000000", "1500 900"), false},
        {"in view", WithView(example, "100.0000000000", "300 400"), true},
    };
    // The lamp, axisymmetric: the die's corner on the axis and the lens's rim (mm).
    const double lampX = 1.5, lampY = 2.4;
    for (const QSize size : {QSize(1280, 800), QSize(1920, 1080)}) {
        for (const auto &p : projects) {
            for (const bool commandLine : {true, false}) {
                SCOPED_TRACE(std::string(p.name) + (commandLine ? ", command line, " : ", File > Open, ") +
                             std::to_string(size.width()) + "x" + std::to_string(size.height()));
                const std::string project = folder.File(std::string(p.name) + ".kvr");
                std::ofstream(project, std::ios::binary | std::ios::trunc) << p.text;
                CasedeckWindow window(libraries);
                window.resize(size);
                if (commandLine) {
                    ASSERT_TRUE(window.OpenProjectFile(QString::fromStdString(project)));
                }
                window.show();
                ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
                ASSERT_NO_FATAL_FAILURE(ActivateWindow(&window));
                if (!commandLine) {
                    QAction *open = window.findChild<QAction *>("ActionOpen");
                    ASSERT_TRUE(AnsweringFileDialog([open] { open->trigger(); }, project));
                    ASSERT_EQ(window.FileName().toStdString(), project);
                }
                QWidget *editor = ShowPage(window, 1, "FormGeomMain");
                ASSERT_NE(editor, nullptr);
                QWidget *drawing = Find<QWidget>(editor, "PaintBoxGeom");
                ASSERT_TRUE(drawing->isVisible());
                const DrawingView view(editor, drawing);
                const QPoint corner = view.At(0, 0), rim = view.At(lampX, lampY);
                EXPECT_TRUE(drawing->rect().contains(corner)) << corner.x() << "," << corner.y();
                EXPECT_TRUE(drawing->rect().contains(rim)) << rim.x() << "," << rim.y();
                EXPECT_GT(std::hypot(rim.x() - corner.x(), rim.y() - corner.y()), 100);
                // Showing the drawing is no change of the project.
                EXPECT_FALSE(window.IsModified());
                if (p.keptAsSaved) {
                    EXPECT_NEAR(view.Scale(), 100, 1);
                }
                EXPECT_TRUE(messages.boxes.empty()) << messages.boxes.front();
                EXPECT_TRUE(window.close());
            }
        }
    }
    messages.Stop();
}
