// The geometry editor's settings kept in its ini file across casedeck's close and
// a new window. In a program of its own: every window that closes writes the
// file, so no other test may close one beside it.
#include "apps/casedeck/CasedeckWindow.h"
#include "apps/casedeck/tests/EditorDriving.h"
#include "apps/casedeck/tests/ShellTesting.h"
#include "platform/IniFile.h"
#include "platform/ProgramFolder.h"

#include <QSlider>

#include <filesystem>
#include <fstream>
#include <optional>

using namespace shell_testing;

namespace {

// The ini file the editor keeps beside this program, put back as it was at the end.
class KeptIniFile {
  public:
    KeptIniFile() {
        const std::string program = std::filesystem::path(platform::ExecutablePath()).filename().string();
        path = platform::SettingsFileLocation(platform::ExecutableFolder() + program + ".ini", program);
        if (std::filesystem::exists(path)) before = ReadFile(path);
    }
    ~KeptIniFile() {
        if (!before) {
            std::filesystem::remove(path);
            return;
        }
        std::ofstream(path, std::ios::binary | std::ios::trunc) << *before;
    }
    int Read(const char *section, const char *key) const {
        platform::IniFile ini;
        EXPECT_TRUE(ini.Open(path));
        return ini.ReadInteger(section, key, -1);
    }

  private:
    std::string path;
    std::optional<std::string> before;
};

// The example lamp drawn as a multi-block drawing, where the Blocks page offers the mosaic.
class EditorSettingsTest : public ::testing::Test {
  protected:
    KeptIniFile ini;
    ScriptedDialogs dialogs;
    HostLibraries &libraries = RealLibraries();
    CapturedDialogs messages{LUCIDRA_BIN_DIR};
    TestFolder folder;
    const std::string project = [this] {
        std::string text = ReadFile(folder.ExampleCopy());
        text.replace(text.find("MultiBlock=N"), 12, "MultiBlock=Y");
        std::ofstream(folder.File("blue_white.kvr"), std::ios::binary | std::ios::trunc) << text;
        return folder.File("blue_white.kvr");
    }();

    // The mosaic's slider on the Blocks page of a window opened on the project.
    QSlider *MosaicSlider(CasedeckWindow &window) {
        window.resize(1200, 800);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        ActivateWindow(&window);
        EXPECT_TRUE(window.OpenProjectFile(QString::fromStdString(project)));
        QWidget *editor = ShowPage(window, 1, "FormGeomMain");
        EditorPageByClick(editor, 1);
        PickItem(editor, "ListBoxMaterials", QStringLiteral("Mosaic"));
        auto *slider = Find<QSlider>(editor, "TrackBarMosaicSize");
        EXPECT_TRUE(slider && slider->isVisible());
        return slider;
    }
};

}  // namespace

// The mosaic size set on the Blocks page is in the ini file after casedeck
// closes, and the next window shows it.
TEST_F(EditorSettingsTest, TheMosaicSizeIsKept) {
    {
        CasedeckWindow window{libraries};
        QSlider *slider = MosaicSlider(window);
        ASSERT_NE(slider, nullptr);
        ASSERT_NO_FATAL_FAILURE(FocusOn(&window, slider));
        QTest::keyClick(slider, Qt::Key_End);
        for (int i = 0; i < 6; ++i) QTest::keyClick(slider, Qt::Key_Left);
        ASSERT_EQ(slider->value(), 30);
        window.close();
    }
    EXPECT_EQ(ini.Read("Draw-Geometry", "MosaicSize"), 30);
    CasedeckWindow window{libraries};
    QSlider *slider = MosaicSlider(window);
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(slider->value(), 30);
    window.close();
    EXPECT_EQ(dialogs.boxes, std::vector<std::string>{});
    EXPECT_EQ(messages.boxes, std::vector<std::string>{});
}

// Every setting of the editor's ini section, set through its control in one
// window, is in the ini file after casedeck closes, and the next window's
// controls show it.
TEST_F(EditorSettingsTest, EverySettingSetThroughItsControlIsKept) {
    struct Setting {
        const char *key;
        int value;
    };
    const Setting settings[] = {{"PickMode", 1},          {"GridsContrast", 0},      {"GridsGeomContrast", 0},
                                {"ColorScheme", 3},       {"ActiveColor", 7},        {"ActiveWidth", 2},
                                {"DsplayCoinsideUser", 1}, {"DsplayCoinsideAuto", 1}, {"CoinsideMarkSize", 8},
                                {"CopyGridMode", 1}};
    auto slide = [](CasedeckWindow &window, QWidget *editor, const char *name, Qt::Key key) {
        auto *slider = Find<QSlider>(editor, name);
        ASSERT_TRUE(slider && slider->isEnabled()) << name;
        ASSERT_NO_FATAL_FAILURE(FocusOn(&window, slider));
        QTest::keyClick(slider, key);
    };
    {
        CasedeckWindow window{libraries};
        window.resize(1200, 800);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        ASSERT_NO_FATAL_FAILURE(ActivateWindow(&window));
        ASSERT_TRUE(window.OpenProjectFile(QString::fromStdString(project)));
        QWidget *editor = ShowPage(window, 1, "FormGeomMain");
        EditorPageByClick(editor, 0);
        Press(editor, "SpeedButtonPickOn");
        Press(editor, "SpeedButtonGrid");
        ASSERT_NO_FATAL_FAILURE(slide(window, editor, "TrackBarGeomGridContrast", Qt::Key_Home));
        ASSERT_NO_FATAL_FAILURE(Choose(editor, "ComboBoxBackground", QStringLiteral("3")));
        // Nothing selected: the palette and the pen set what new objects get.
        auto *palette = Find<QWidget>(editor, "PaintBoxColors");
        const int w = palette->width() / 6, h = palette->height() / 2;
        QTest::mouseClick(palette, Qt::LeftButton, {}, QPoint(3 * w + w / 2, h / 2));  // cell 7
        Press(editor, "SpeedButtonPenWidth2");
        EditorPageByClick(editor, 2);
        ASSERT_NO_FATAL_FAILURE(slide(window, editor, "TrackBarGridsContrast", Qt::Key_Home));
        Press(editor, "SpeedButtonShowCoinsUser");
        Press(editor, "SpeedButtonShowCoinsAuto");
        ASSERT_NO_FATAL_FAILURE(slide(window, editor, "TrackBarCoinsMarkSize", Qt::Key_End));
        Press(editor, "TabCopyGrids");
        Press(editor, "RadioButtonCopyRanges");
        window.close();
    }
    for (const Setting &s : settings) EXPECT_EQ(ini.Read("Draw-Geometry", s.key), s.value) << s.key;

    CasedeckWindow window{libraries};
    window.resize(1200, 800);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_TRUE(window.OpenProjectFile(QString::fromStdString(project)));
    QWidget *editor = ShowPage(window, 1, "FormGeomMain");
    EditorPageByClick(editor, 0);
    // The pen and the pick mode, on one strip, each keep their own button pressed.
    EXPECT_TRUE(Find<QAbstractButton>(editor, "SpeedButtonPickOn")->isChecked());
    EXPECT_EQ(Find<QSlider>(editor, "TrackBarGeomGridContrast")->value(), 0);
    EXPECT_EQ(Find<QComboBox>(editor, "ComboBoxBackground")->currentText(), QStringLiteral("3"));
    EXPECT_TRUE(Find<QAbstractButton>(editor, "SpeedButtonPenWidth2")->isChecked());
    EditorPageByClick(editor, 2);
    EXPECT_EQ(Find<QSlider>(editor, "TrackBarGridsContrast")->value(), 0);
    EXPECT_TRUE(Find<QAbstractButton>(editor, "SpeedButtonShowCoinsUser")->isChecked());
    EXPECT_TRUE(Find<QAbstractButton>(editor, "SpeedButtonShowCoinsAuto")->isChecked());
    EXPECT_EQ(Find<QSlider>(editor, "TrackBarCoinsMarkSize")->value(), 8);
    Press(editor, "TabCopyGrids");
    EXPECT_TRUE(Find<QAbstractButton>(editor, "RadioButtonCopyRanges")->isChecked());
    window.close();
    EXPECT_EQ(dialogs.boxes, std::vector<std::string>{});
    EXPECT_EQ(messages.boxes, std::vector<std::string>{});
}
