#include "geometry/editor/DrawGrid.h"

TFormGrid::TFormGrid(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("FormGrid"));
    setAutoFillBackground(true);
}
