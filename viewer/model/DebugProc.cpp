#include "viewer/model/DebugProc.h"

#include "foundation/FDialogs.h"

namespace viewer {

void FatalError(const std::string &text) {
    ErrorBox(nullptr, QString::fromLocal8Bit(text.data(), qsizetype(text.size())), QString());
    throw FatalErrorException(text);
}

}  // namespace viewer
