#pragma once

#include <QString>

class QFont;
class QPrinter;
class QWidget;

namespace viewer {

// The platform's file, font and printer dialogs of the viewer's windows, behind
// one replaceable service so that tests answer them as they answer the boxes.
// Filters are Qt's ("Name (*.ext);;Other (*.x)").
class CommonDialogService {
  public:
    virtual ~CommonDialogService() = default;
    // An empty text when cancelled.
    virtual QString OpenFileName(QWidget *owner, const QString &title, const QString &proposed,
                                 const QString &filter);
    // A name typed without an extension gets the filter's first one before
    // the dialog asks whether to replace an existing file.
    virtual QString SaveFileName(QWidget *owner, const QString &title, const QString &proposed,
                                 const QString &filter);
    // True when accepted; font then holds the choice.
    virtual bool ChooseFont(QWidget *owner, QFont &font);
    // True when accepted; the printer is set up as chosen.
    virtual bool SetUpPrinter(QWidget *owner, QPrinter &printer);
};

// The extension of the filter's first pattern ("txt" for "Text (*.txt)"), or empty.
QString FilterSuffix(const QString &filter);

// Installs the service (nullptr: the platform's dialogs); returns the previous
// one. The service is not owned.
CommonDialogService *SetCommonDialogService(CommonDialogService *service);
CommonDialogService &CommonDialogs();

}  // namespace viewer
