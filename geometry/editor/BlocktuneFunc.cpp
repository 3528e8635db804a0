/*
 * Finds, loads and binds the library that edits block parameters. LoadEpLibrary turns the given
 * name into a file name, reuses the library if that folder and file were loaded before, and
 * publishes its functions only when the whole set is bound.
 */
#include "geometry/editor/BlocktuneFunc.h"

#include <type_traits>

std::string EpLibraryFileName(const QString &name) {
    QString base = name.trimmed();
    if (base.endsWith(QLatin1String(".dll"), Qt::CaseInsensitive)) base.chop(4);
    return platform::SharedLibraryFileName(base.toStdString());
}

// The current functions are dropped first, so each error return leaves ep empty and BoundsExists
// gives 0.
QString BlockParamLibraries::LoadEpLibrary(const QString &name, const std::string &folder) {
    ep = EpFunctions();
    const std::string file = EpLibraryFileName(name);
    // The lookup puts an empty slot in the map for a new key; it is filled after a successful load
    // and erased after a failed one.
    std::unique_ptr<platform::SharedLibrary> &library = loaded[folder + '/' + file];
    if (!library) {
        auto candidate = std::make_unique<platform::SharedLibrary>();
        // A name with a folder part would leave the program folder.
        if (name.contains(QLatin1Char('/')) || !candidate->LoadFromFolder(folder, file)) {
            // This destroys the slot that library refers to, so the reference must not be used
            // afterwards.
            loaded.erase(folder + '/' + file);
            return QStringLiteral("Library ") + name + QStringLiteral(" not found.");
        }
        library = std::move(candidate);
    }
    // Binding goes into a local set, and the first missing entry stops the rest, so missing holds
    // the name to report. The library itself stays loaded, and a later call goes straight to
    // binding.
    EpFunctions bound;
    QString missing;
    auto bind = [&](const char *entry, auto &function) {
        if (!missing.isEmpty()) return;
        function = library->Function<std::remove_reference_t<decltype(function)>>(entry);
        if (!function) missing = QString::fromLatin1(entry);
    };
    bind("EpBoundsExists", bound.BoundsExists);
    bind("EpFormatParam", bound.FormatParam);
    bind("EpOpen", bound.Open);
    bind("EpClose", bound.Close);
    bind("EpSetMode", bound.SetMode);
    bind("EpDisplayParam", bound.DisplayParam);
    bind("EpGetParam", bound.GetParam);
    bind("EpEnable", bound.Enable);
    bind("EpGetNChanges", bound.GetNChanges);
    if (!missing.isEmpty()) return QStringLiteral("Function ") + missing + QStringLiteral(" not found in ") + name;
    ep = bound;
    return QString();
}
