/*
 * Provides an editable combo box whose text is the value and whose list merely offers choices, and
 * fetches those choices from the Functions library. FunctionNames returns them in the form
 * SetFunctions can offer directly.
 */
#include "outside/pagekit/ValueField.h"

#include "platform/ProgramFolder.h"
#include "platform/SharedLibrary.h"

#include <QLineEdit>

#include <cstdint>

namespace pagekit {

ValueField::ValueField(const QString &key, QWidget *parent) : QComboBox(parent) {
    setObjectName(key);
    setEditable(true);
    // Without this, Return would add the typed text to the offered functions.
    setInsertPolicy(QComboBox::NoInsert);
    setMinimumContentsLength(8);
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
}

void ValueField::SetFunctions(const QStringList &names) {
    // Clearing and refilling the list changes the edit text, so it is saved first and put back
    // last.
    const QString text = currentText();
    clear();
    addItems(names);
    setEditText(text);
}

void ValueField::SetValue(const std::u16string &value) { setEditText(QString::fromStdU16String(value)); }

std::u16string ValueField::Value() const { return currentText().toStdU16String(); }

QStringList FunctionNames(int group) {
    using FnFuncListByGroupFn = const char16_t *(*)(std::int32_t group);
    static platform::SharedLibrary library;
    static bool tried = false;
    if (!tried) {
        tried = true;
        library.LoadFromFolder(platform::ExecutableFolder(), "Functions");
    }
    auto list = library.IsLoaded() ? library.Function<FnFuncListByGroupFn>("FnFuncListByGroup") : nullptr;
    QStringList names;
    if (!list)
        return names;
    const char16_t *text = list(group);
    if (!text)
        return names;
    // "a;;b;" gives "#a" and "#b", as empty parts are skipped.
    for (const QString &name : QString::fromUtf16(text).split(u';', Qt::SkipEmptyParts))
        names << QStringLiteral("#") + name;
    return names;
}

}  // namespace pagekit
