#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace viewer {

// Asks for the name of a file to write (empty when cancelled). The main
// window's picture and recording commands ask through it; tests answer.
using SaveNameProc = std::function<QString(QWidget *owner, const QString &title, const QString &proposed,
                                           const QString &filter)>;

QString AskSaveName(QWidget *owner, const QString &title, const QString &proposed, const QString &filter);
// Installs an answer (an empty one restores the file dialog); returns the old one.
SaveNameProc SetSaveNameProc(SaveNameProc proc);

}  // namespace viewer
