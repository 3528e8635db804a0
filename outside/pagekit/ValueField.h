#pragma once

#include <QComboBox>
#include <QStringList>

#include <string>

namespace pagekit {

// A field that holds a number or "#" and a user-function name: an editable
// combo box whose list offers the functions of one group.
class ValueField : public QComboBox {
  public:
    // objectName is the key the field edits.
    ValueField(const QString &key, QWidget *parent = nullptr);
    QString Key() const { return objectName(); }
    // Replaces the offered functions and keeps the text.
    void SetFunctions(const QStringList &names);
    void SetValue(const std::u16string &value);
    std::u16string Value() const;
};

// The names of a group's user functions with "#" in front, from libFunctions.so
// in the program folder (bound at first use); empty without the library.
QStringList FunctionNames(int group);

}  // namespace pagekit
