#pragma once

#include "viewer/ui/frames/CommonDialogs.h"

#include <QFont>
#include <QString>
#include <QStringList>

#include <functional>

namespace viewer::testing {

// Answers the file, font and printer dialogs while it lives: file names from
// a list (empty when it runs out, as a cancel), and records what was asked.
class ScriptedCommonDialogs final : public CommonDialogService {
  public:
    ScriptedCommonDialogs() : previous(SetCommonDialogService(this)) {}
    ~ScriptedCommonDialogs() override { SetCommonDialogService(previous); }
    ScriptedCommonDialogs(const ScriptedCommonDialogs &) = delete;
    ScriptedCommonDialogs &operator=(const ScriptedCommonDialogs &) = delete;

    QString OpenFileName(QWidget *, const QString &title, const QString &proposed,
                         const QString &) override {
        return Answer(title, proposed);
    }
    QString SaveFileName(QWidget *, const QString &title, const QString &proposed,
                         const QString &) override {
        return Answer(title, proposed);
    }
    bool ChooseFont(QWidget *, QFont &chosen) override {
        ++fontsAsked;
        if (!fontAccepted)
            return false;
        chosen = font;
        return true;
    }
    bool SetUpPrinter(QWidget *, QPrinter &printer) override {
        ++printersAsked;
        return setUpPrinter && setUpPrinter(printer);
    }

    QStringList fileNames;
    QStringList titles, proposals;
    bool fontAccepted = false;  // otherwise the font dialog is cancelled
    QFont font;
    std::function<bool(QPrinter &)> setUpPrinter;
    int fontsAsked = 0, printersAsked = 0;

  private:
    QString Answer(const QString &title, const QString &proposed) {
        titles << title;
        proposals << proposed;
        return fileNames.isEmpty() ? QString() : fileNames.takeFirst();
    }
    CommonDialogService *previous;
};

}  // namespace viewer::testing
