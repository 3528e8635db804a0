// The exports of the geometry library (built as libGeometry.so and
// libRotashape.so). Each is a thin wrapper over the library's editor and ends in
// a catch-all: nothing is thrown across.
#include "geometry/editor/GeometryExports.h"
#include "geometry/editor/Geometry.h"
#include "platform/Export.h"

#include <QWidget>

#include <string>

namespace {

// A null pointer from the host becomes a null QString, so no session method has to test for one.
// fromUtf16 copies up to the terminating zero, and the caller may free its buffer once the export
// returns.
QString Text(const char16_t *text) { return text ? QString::fromUtf16(text) : QString(); }

// Storage of a returned text, valid until the next call of the same export.
const char16_t *Keep(std::u16string &storage, const QString &text) {
    // The text goes into the calling export's own static string, because a pointer into the
    // temporary QString would dangle as soon as the export returned.
    storage = text.toStdU16String();
    return storage.c_str();
}

GeometrySession &Session() { return GeometrySession::Instance(); }

}  // namespace

LUCIDRA_EXPORT void GmOpenGeometryEditor(void *applicationWindow, void *pageWindow, std::int32_t flags,
                                         const char16_t *blockParamLibrary, const char16_t *lengthUnit,
                                         std::int32_t pageWidth, std::int32_t pageHeight, std::int32_t digits,
                                         const char16_t *editorName) {
    try {
        // The QStrings in here own their text, so the session can keep the settings long after the
        // host's buffers are gone.
        EditorSettings settings;
        settings.Flags = flags;
        settings.BlockParamLibrary = Text(blockParamLibrary);
        settings.LengthUnit = Text(lengthUnit);
        settings.PageWidth = pageWidth;
        settings.PageHeight = pageHeight;
        settings.Digits = digits;
        settings.EditorName = Text(editorName);
        // A static_cast from void* takes the address as it is. The host must therefore have
        // converted a QWidget* to void*, not a pointer to a derived class in which QWidget sits at
        // an offset.
        Session().OpenEditor(static_cast<QWidget *>(applicationWindow), static_cast<QWidget *>(pageWindow), settings);
    } catch (...) {
    }
}

LUCIDRA_EXPORT void GmCloseGeometryEditor() {
    try {
        Session().CloseEditor();
    } catch (...) {
    }
}

LUCIDRA_EXPORT void GmMakeNewGeometry() {
    try {
        Session().MakeNew();
    } catch (...) {
    }
}

LUCIDRA_EXPORT std::int32_t GmGetNChanges() {
    try {
        return Session().ChangeCount();
    } catch (...) {
        // 0 is also the count after a load, so a failure here reads as a drawing without changes.
        return 0;
    }
}

LUCIDRA_EXPORT void GmOnShowPage() {
    try {
        Session().OnShowPage(false);
    } catch (...) {
    }
}

LUCIDRA_EXPORT void GmOnShowPageLed() {
    try {
        Session().OnShowPage(true);
    } catch (...) {
    }
}

LUCIDRA_EXPORT std::int32_t GmLoadFromFile(const char16_t *file, const char16_t *section) {
    try {
        return Session().Load(Text(file), Text(section)) ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

LUCIDRA_EXPORT std::int32_t GmSaveToFile(const char16_t *file, const char16_t *section) {
    try {
        return Session().Save(Text(file), Text(section)) ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

LUCIDRA_EXPORT std::int32_t GmCheckData() {
    try {
        return Session().Check() ? 1 : 0;
    } catch (...) {
        // A check that broke off with an exception must not count as passed.
        return 0;
    }
}

LUCIDRA_EXPORT double GmGetHeterostructureRadius() {
    try {
        return Session().HeterostructureRadius();
    } catch (...) {
        return 0;
    }
}

LUCIDRA_EXPORT void GmSetHeterostructureRadius(double radius) { Session().SetHeterostructureRadius(radius); }

LUCIDRA_EXPORT double GmGetLampSize() {
    try {
        return Session().LampSize();
    } catch (...) {
        // -1, as for a missing grid: the caller learns that there is no size, where 0 would look
        // like a measured one.
        return -1;
    }
}

// A literal lives as long as the library, so this text needs no Keep.
LUCIDRA_EXPORT const char16_t *GmGetVersion() { return u""; }

LUCIDRA_EXPORT std::int32_t GmIsMaterialUsed(const char16_t *materialName) {
    try {
        return Session().IsMaterialUsed(Text(materialName)) ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

LUCIDRA_EXPORT void GmRenameMaterial(const char16_t *oldName, const char16_t *newName) {
    try {
        Session().RenameMaterial(Text(oldName), Text(newName));
    } catch (...) {
    }
}

LUCIDRA_EXPORT const char16_t *GmGetPendingEdit(std::int32_t *asks) {
    // Each export that returns a built text has its own storage, so a call to another one leaves
    // this pointer valid; only the next call here replaces it.
    static std::u16string pendingText;
    try {
        // The list is fetched once, so that flag and text agree: two waiting edits give 1 and
        // "first\nsecond", none gives 0 and "". The caller may pass a null asks when it wants the
        // text alone.
        const QStringList lines = Session().PendingEdits();
        if (asks) *asks = lines.isEmpty() ? 0 : 1;
        return Keep(pendingText, lines.join(QLatin1Char('\n')));
    } catch (...) {
        // The flag may already stand at 1 when Keep throws, so it is set back to match the empty
        // text.
        if (asks) *asks = 0;
        return u"";
    }
}

LUCIDRA_EXPORT void GmSettlePendingEdit(std::int32_t apply) {
    try {
        Session().SettlePendingEdits(apply != 0);
    } catch (...) {
    }
}

LUCIDRA_EXPORT const char16_t *GmGetBlocksWithoutGrid() {
    static std::u16string blocksText;
    try {
        return Keep(blocksText, Session().BlocksWithoutGrid().join(QLatin1Char('\n')));
    } catch (...) {
        return u"";
    }
}

LUCIDRA_EXPORT const char16_t *GmGetGridsLostBySave() {
    static std::u16string questionText;
    try {
        return Keep(questionText, Session().GridsLostBySave());
    } catch (...) {
        return u"";
    }
}

LUCIDRA_EXPORT void GmHoldFile() {
    try {
        Session().HoldFile();
    } catch (...) {
    }
}

LUCIDRA_EXPORT void GmReleaseFile(std::int32_t kept) {
    try {
        Session().ReleaseFile(kept != 0);
    } catch (...) {
    }
}

LUCIDRA_EXPORT void GmHoldCheckCopy() {
    try {
        Session().HoldCheckCopy();
    } catch (...) {
    }
}

LUCIDRA_EXPORT void GmReleaseCheckCopy() {
    try {
        Session().ReleaseCheckCopy();
    } catch (...) {
    }
}

LUCIDRA_EXPORT std::int32_t GmGetCheckCopyFile(const char16_t **text) {
    static std::u16string copyText;
    try {
        QString file, error;
        // The session answers in two steps: its return value says whether a copy is held at all,
        // and error says whether that copy could be written.
        if (!Session().CheckCopyFile(file, error)) {
            *text = Keep(copyText, QString());
            return -1;
        }
        *text = Keep(copyText, error.isEmpty() ? file : error);
        // With a copy held, an empty error gives 1 and the path, and a filled one gives 0 and the
        // reason. The caller must look at the number before it uses the text as a file name.
        return error.isEmpty() ? 1 : 0;
    } catch (...) {
        *text = Keep(copyText, QString());
        return -1;
    }
}

LUCIDRA_EXPORT const char16_t *GmExportToTextFile(const char16_t *file, std::int32_t frame) {
    static std::u16string exportErrorText;
    try {
        return Keep(exportErrorText, Session().ExportToTextFile(Text(file), frame));
    } catch (...) {
        // An empty text would mean success, so an exception is reported in the words used for a
        // file that could not be written.
        return u"I/O error.";
    }
}
