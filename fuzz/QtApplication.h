#pragma once

// One offscreen QApplication for the life of a fuzz process, made on first use,
// for the targets whose readers need Qt's widgets, fonts or event loop.

#include <QApplication>

#include <memory>

namespace fuzz {

inline void StartQtApplication() {
    static int argc = 1;
    static char name[] = "fuzz";
    static char *argv[] = {name, nullptr};
    static const auto app = (qputenv("QT_QPA_PLATFORM", "offscreen"), std::make_unique<QApplication>(argc, argv));
}

}  // namespace fuzz
