#pragma once

// A geometry document for the fuzz targets of the geometry readers: one offscreen
// QApplication and one test editor for the whole process, a fresh document per input.

#include "foundation/ClrScheme.h"
#include "foundation/Utils.h"
#include "geometry/model/DwComplete.h"
#include "geometry/model/tests/TestServices.h"

#include <QApplication>
#include <QString>

#include <memory>

namespace fuzz {

struct GeometryEditor {
    int argc = 1;
    char name[8] = "fuzz";
    char *argv[2] = {name, nullptr};
    std::unique_ptr<QApplication> app;
    TestEditor editor;
    TestHub hub;
    GeometryEditor()
        : app((qputenv("QT_QPA_PLATFORM", "offscreen"), std::make_unique<QApplication>(argc, argv))) {
        HostEditorName = QStringLiteral("Geometry");
        HostLengthUnit = QStringLiteral("mm");
        HostPageWidth = 5;
        HostPageHeight = 5;
        HostDigits = 4;
        SetColorScheme(1);
    }
    std::unique_ptr<DwgComplete> NewDocument() {
        auto d = std::make_unique<DwgComplete>(&editor, &hub);
        d->Clear(1);
        return d;
    }
};

inline GeometryEditor &TheGeometryEditor() {
    static GeometryEditor editor;
    return editor;
}

}  // namespace fuzz
