#pragma once

#include <QString>

class QWidget;

namespace viewer {

// The wait panel of long operations: one at a time, 245 x 55 pixels, centred
// on its parent, with a text and a progress bar that appears with the first
// progress. The calls let pending window messages run.
void ShowWaitPanel(QWidget *parent, const QString &text);
void HideWaitPanel();
bool WaitPanelShown();
QString WaitPanelText();
void SetWaitProgress(double fraction);
// The same at most every 100 ms.
void UpdateWaitProgress(double fraction);
void CompleteWaitProgress();
// The application title becomes "<percent>% " (only when it differs).
void ShowPercentInTitle(int percent);

}  // namespace viewer
