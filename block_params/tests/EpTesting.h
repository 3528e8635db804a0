#pragma once

#include "block_params/BlockParamExports.h"
#include "outside/tests/OutsideTesting.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <QWidget>

#include <string>

namespace ep_testing {

using namespace outside_testing;

// One Ep library from the program folder, bound by name as the geometry editor
// binds it; EpGeomHandle only where the library has it (Blocktune).
struct EpLibrary {
    platform::SharedLibrary library;
    EpOpenFn EpOpen = nullptr;
    EpCloseFn EpClose = nullptr;
    EpSetModeFn EpSetMode = nullptr;
    EpDisplayParamFn EpDisplayParam = nullptr;
    EpEnableFn EpEnable = nullptr;
    EpGetParamFn EpGetParam = nullptr;
    EpFormatParamFn EpFormatParam = nullptr;
    EpGetNChangesFn EpGetNChanges = nullptr;
    EpBoundsExistsFn EpBoundsExists = nullptr;
    EpGetVersionFn EpGetVersion = nullptr;
    EpGeomHandleFn EpGeomHandle = nullptr;

    void Load(const std::string &name) {
        LoadLibrary(library, name);
#define BIND(entry) entry = Entry<entry##Fn>(library, #entry)
        BIND(EpOpen);
        BIND(EpClose);
        BIND(EpSetMode);
        BIND(EpDisplayParam);
        BIND(EpEnable);
        BIND(EpGetParam);
        BIND(EpFormatParam);
        BIND(EpGetNChanges);
        BIND(EpBoundsExists);
        BIND(EpGetVersion);
#undef BIND
        EpGeomHandle = library.Function<EpGeomHandleFn>("EpGeomHandle");
    }
};

// The library's form opened into a plain host widget in a mode; closed at the end.
class OpenForm {
  public:
    OpenForm(EpLibrary &ep, int mode) : ep(ep) {
        host.resize(800, 400);
        host.show();
        ep.EpOpen(&host, &host);
        form = host.findChild<QWidget *>("FormBlockParam");
        ep.EpSetMode(mode, &width, &height);
    }
    ~OpenForm() { ep.EpClose(); }
    OpenForm(const OpenForm &) = delete;
    OpenForm &operator=(const OpenForm &) = delete;

    template <typename T = QWidget>
    T *Control(const char *name) const {
        T *control = form ? form->findChild<T *>(name) : nullptr;
        EXPECT_NE(control, nullptr) << name;
        return control;
    }
    bool Shown(const char *name) const {
        const QWidget *control = Control(name);
        return control && control->isVisibleTo(form);
    }
    void Display(const std::u16string &text) { ep.EpDisplayParam(text.c_str()); }
    std::string Param() const { return Text(ep.EpGetParam()); }
    // Typed by the user: the old text selected and replaced.
    void Type(const char *edit, const QString &text) {
        QLineEdit *line = Control<QLineEdit>(edit);
        line->selectAll();
        QTest::keyClick(line, Qt::Key_Delete);
        QTest::keyClicks(line, text);
    }
    // A check box or radio button clicked by the user on its mark, once the
    // layouts have placed it (a click beyond its caption misses it).
    void Click(const char *name) {
        QApplication::processEvents();
        QWidget *button = Control(name);
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(8, button->height() / 2));
    }
    // Picked by the user from a drop-down list.
    void Pick(const char *combo, const QString &item) {
        auto *list = Control<QComboBox>(combo);
        const int index = list->findText(item);
        ASSERT_GE(index, 0) << item.toStdString();
        list->setFocus();
        QTest::keyClick(list, Qt::Key_Home);
        for (int i = 0; i < index; ++i)
            QTest::keyClick(list, Qt::Key_Down);
        ASSERT_EQ(list->currentIndex(), index);
    }

    EpLibrary &ep;
    QWidget host;
    QWidget *form = nullptr;
    std::int32_t width = -1, height = -1;
};

}  // namespace ep_testing
