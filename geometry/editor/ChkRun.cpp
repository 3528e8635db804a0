/*
 * Holds one start-page request for the whole process and answers which frame a page should open
 * at.
 */
#include "geometry/editor/ChkRun.h"

CheckOnRunInfoType &CheckOnRunInfo() {
    static CheckOnRunInfoType info;
    return info;
}

void ClearCheckOnRunInfo() { CheckOnRunInfo() = CheckOnRunInfoType{}; }

int StartFrameFor(const QString &pageCode) {
    const CheckOnRunInfoType &info = CheckOnRunInfo();
    if (info.StartPage != pageCode) return 0;
    bool ok = false;
    const int frame = info.Frame.trimmed().toInt(&ok);
    // For the requested page " 12 " gives 12, while "0", "256" and text that is no number give 0.
    return ok && frame > 0 && frame <= 255 ? frame : 0;
}
