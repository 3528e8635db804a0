#include "geometry/editor/DrawTransport.h"

TFormTransport::TFormTransport(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("FormTransport"));
    setAutoFillBackground(true);
}
