#pragma once

#include "outside/tests/OutsideTesting.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QWidget>

#include <cstdint>
#include <string>
#include <vector>

namespace outside_testing {

// The example lamp project of the source tree.
inline std::string ExampleProject() { return std::string(LUCIDRA_SOURCE_DIR) + "/examples/lamp/blue_white.kvr"; }

// The text of a section of a file: from its section line to its "%END" line,
// both included, as stored.
inline std::string SectionBytes(const std::string &file, const std::string &section) {
    const std::string bytes = ReadBytes(file);
    const std::size_t begin = bytes.find(section + "\n");
    if (begin == std::string::npos)
        return "";
    const std::size_t end = bytes.find("%END\n", begin);
    return end == std::string::npos ? bytes.substr(begin) : bytes.substr(begin, end + 5 - begin);
}

template <typename T = QWidget>
T *Control(QWidget *page, const char *name) {
    T *control = page->findChild<T *>(name);
    EXPECT_NE(control, nullptr) << name;
    return control;
}

inline void Type(QWidget *page, const char *name, const QString &text) {
    if (auto *combo = page->findChild<QComboBox *>(name); combo && combo->isEditable()) {
        combo->setEditText(text);
        return;
    }
    auto *edit = Control<QLineEdit>(page, name);
    edit->clear();
    QTest::keyClicks(edit, text);
}

inline void Click(QWidget *page, const char *name) { QTest::mouseClick(Control<QPushButton>(page, name), Qt::LeftButton); }

inline std::string LabelText(QWidget *page, const char *name) {
    return Control<QLabel>(page, name)->text().toStdString();
}

// Boxes of libDialog.so (when the program folder has it) are captured instead
// of shown: the texts of every box while this object lives.
class DialogCapture {
  public:
    DialogCapture() {
        if (!library.LoadFromFolder(platform::ExecutableFolder(), "Dialog"))
            return;
        setCapture = library.Function<std::int32_t (*)(Capture, void *)>("DlgSetCapture");
        if (setCapture)
            setCapture(&DialogCapture::Record, this);
    }
    ~DialogCapture() {
        if (setCapture)
            setCapture(nullptr, nullptr);
    }
    bool Bound() const { return setCapture != nullptr; }
    // "entry: text" per box, in order.
    std::vector<std::string> boxes;

  private:
    using Capture = std::int32_t (*)(void *, const char16_t *, const char16_t *, const char16_t *);
    static std::int32_t Record(void *context, const char16_t *entry, const char16_t *text, const char16_t *) {
        static_cast<DialogCapture *>(context)->boxes.push_back(Text(entry) + ": " + Text(text));
        return 0;
    }
    platform::SharedLibrary library;
    std::int32_t (*setCapture)(Capture, void *) = nullptr;
};

// The page a library opened into the host widget.
inline QWidget *OpenedPage(QWidget &host) {
    for (QWidget *child : host.findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        return child;
    return nullptr;
}

}  // namespace outside_testing
