#pragma once

#include "apps/casedeck/CasedeckWindow.h"
#include "apps/casedeck/tests/ShellTesting.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTabWidget>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

namespace shell_testing {

// Shows the tab of a page type as a click on its tab does and returns the
// page's own window inside it (found by its object name).
inline QWidget *ShowPage(CasedeckWindow &window, int pageType, const char *pageName) {
    for (int i = 0; i < window.Tabs()->count(); ++i)
        if (CasedeckWindow::PageTypes[i] == pageType)
            window.Tabs()->setCurrentIndex(i);
    QApplication::processEvents();
    QWidget *page = window.Tabs()->currentWidget()->findChild<QWidget *>(pageName);
    EXPECT_NE(page, nullptr) << pageName;
    return page;
}

// The window active as the platform sees it (a menu or a box shown before may
// still hold the activation, and a loaded machine activates late).
inline void ActivateWindow(QWidget *window) {
    window->activateWindow();
    QApplication::setActiveWindow(window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
}

// The window active and the focus on a widget of it, as a click there leaves them.
inline void FocusOn(QWidget *window, QWidget *widget) {
    ASSERT_NO_FATAL_FAILURE(ActivateWindow(window));
    widget->setFocus(Qt::MouseFocusReason);
    ASSERT_TRUE(widget->hasFocus()) << widget->objectName().toStdString();
}

// A key where the application routes it: to the widget that has the focus.
inline void KeyToFocus(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWidget *focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    QTest::keyClick(focus, key, modifiers);
}

template <typename W>
W *Find(QWidget *page, const char *name) {
    W *widget = page->findChild<W *>(name);
    EXPECT_NE(widget, nullptr) << name;
    return widget;
}

// Replaces the text of a line edit or of an editable combo box by typing.
inline void TypeInto(QWidget *page, const char *name, const QString &text) {
    QLineEdit *edit = nullptr;
    if (auto *combo = page->findChild<QComboBox *>(name))
        edit = combo->lineEdit();
    else
        edit = page->findChild<QLineEdit *>(name);
    ASSERT_NE(edit, nullptr) << name;
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
}

inline void ClickButton(QWidget *page, const char *name) {
    auto *button = Find<QPushButton>(page, name);
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
}

// A click on the tick box of a list item, where the item view draws it.
inline void ClickTick(QListWidget *list, const QString &text) {
    ASSERT_NE(list, nullptr);
    const QList<QListWidgetItem *> items = list->findItems(text, Qt::MatchExactly);
    ASSERT_EQ(items.size(), 1) << text.toStdString();
    QStyleOptionViewItem option;
    option.initFrom(list);
    option.rect = list->visualItemRect(items.front());
    option.features |= QStyleOptionViewItem::HasCheckIndicator;
    const QRect tick = list->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, list);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, tick.center());
}

inline std::string ReadFile(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A fresh folder per test, removed at its end.
class TestFolder {
  public:
    TestFolder() {
        const auto *info = ::testing::UnitTest::GetInstance()->current_test_info();
        path = std::filesystem::temp_directory_path() /
               ("lucidra_casedeck_" + std::string(info->name()) + "_" + std::to_string(::getpid()));
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
    }
    ~TestFolder() {
        std::error_code error;
        std::filesystem::remove_all(path, error);
    }
    std::string File(const std::string &name) const { return (path / name).string(); }
    // A copy of the shipped example lamp.
    std::string ExampleCopy(const std::string &name = "blue_white.kvr") const {
        std::filesystem::copy_file(LUCIDRA_SOURCE_DIR "/examples/lamp/blue_white.kvr", path / name,
                                   std::filesystem::copy_options::overwrite_existing);
        return File(name);
    }

  private:
    std::filesystem::path path;
};

// The real casedeck with every real library, beside a copy of the example lamp
// (not yet opened); the shell's boxes and the libraries' boxes are recorded.
class ExampleCasedeck : public ::testing::Test {
  protected:
    ScriptedDialogs dialogs;
    HostLibraries &libraries = RealLibraries();
    CapturedDialogs messages{LUCIDRA_BIN_DIR};
    TestFolder folder;
    const std::string project = folder.ExampleCopy();
    CasedeckWindow window{libraries};

    // The window closed as a user leaving the test's project: its changes and
    // waiting edits dropped, a later box no longer recorded.
    void CloseDiscarding() {
        messages.Stop();
        dialogs.answer = MrNo;
        dialogs.buttonAnswer = 2;  // Discard
        window.close();
    }
};

// The window shown at the tests' size and active, as a user finds it.
inline void ShowActive(QWidget &window) {
    window.resize(1200, 800);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_NO_FATAL_FAILURE(ActivateWindow(&window));
}

// ExampleCasedeck shown and active before each case, as a user finds it, and
// closed after it without asking about its changes.
class ShownExampleCasedeck : public ExampleCasedeck {
  protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(ShowActive(window)); }
    void TearDown() override { CloseDiscarding(); }
};

// The application's font at a point size while it lives, as a system font of
// that size gives it to every window made meanwhile.
class ApplicationFontSize {
  public:
    explicit ApplicationFontSize(int points) : before(QApplication::font()) {
        QFont font = before;
        font.setPointSize(points);
        QApplication::setFont(font);
    }
    ~ApplicationFontSize() { QApplication::setFont(before); }
    ApplicationFontSize(const ApplicationFontSize &) = delete;
    ApplicationFontSize &operator=(const ApplicationFontSize &) = delete;

  private:
    QFont before;
};

// ExampleCasedeck made with the application's font at the test's point size.
class ExampleCasedeckAtFontSize : public ::testing::WithParamInterface<int>,
                                  private ApplicationFontSize,
                                  public ExampleCasedeck {
  protected:
    ExampleCasedeckAtFontSize() : ApplicationFontSize(GetParam()) {}
};

// Every shown label inside area is whole and clear of the rest: its size hint
// fits its geometry, and it overlaps no other shown widget but those that hold
// it or that it holds.
inline void ExpectLabelsWholeAndClear(QWidget *area) {
    const auto placed = [area](const QWidget *w) { return QRect(w->mapTo(area, QPoint(0, 0)), w->size()); };
    const QList<QWidget *> shown = area->findChildren<QWidget *>();
    for (QLabel *label : area->findChildren<QLabel *>()) {
        if (!label->isVisible() || label->text().isEmpty())
            continue;
        SCOPED_TRACE(label->objectName().toStdString() + " \"" + label->text().toStdString() + "\"");
        const QSize hint = label->sizeHint();
        EXPECT_GE(label->width(), hint.width()) << "clipped";
        EXPECT_GE(label->height(), hint.height()) << "clipped";
        const QRect at = placed(label);
        for (QWidget *other : shown) {
            if (other == label || !other->isVisible() || other->isAncestorOf(label) || label->isAncestorOf(other))
                continue;
            EXPECT_FALSE(at.intersects(placed(other)))
                << "overlaps " << other->metaObject()->className() << " " << other->objectName().toStdString();
        }
    }
}

}  // namespace shell_testing
