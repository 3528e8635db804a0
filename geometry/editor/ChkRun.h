#pragma once

#include <QString>

// The start-page request: which page (and frame) the Blocks and Grids pages
// should open at. Nothing in the editor fills it yet; a host asking for a start
// page would. Texts 1 and 4 are not read.
struct CheckOnRunInfoType {
    QString Text1;
    QString StartPage;  // "TR" the Blocks page, "GR" the Grids page
    QString Frame;      // decimal frame number
    QString Text4;
};

CheckOnRunInfoType &CheckOnRunInfo();
void ClearCheckOnRunInfo();
// The frame to make current when the page with this code is shown; 0 for none.
int StartFrameFor(const QString &pageCode);
