/*
 * Holds what the process knows about itself and its host: its instance number, its program folder,
 * and the host's paths with the settings file. The lock, the folder state and the settings file
 * are function-local statics, built at first use and shared by all callers. RegisterInstance and
 * SetHostExePath publish their results in the global variables.
 */
#include "foundation/Instance.h"

#include "platform/IniFile.h"
#include "platform/InstanceLock.h"
#include "platform/ProgramFolder.h"

#include <QFile>
#include <QtGlobal>

#include <mutex>

bool FirstInstance = false;
std::uint16_t InstanceNumber = 0;
QString HostExePath;
QString HostExeDir;
QString SettingsFileName;

namespace {

platform::InstanceLock &TheInstanceLock() {
    static platform::InstanceLock lock;
    return lock;
}

struct ProgramDirState {
    std::mutex mutex;
    QString dir;
    bool known = false;
};

ProgramDirState &DirState() {
    static ProgramDirState state;
    return state;
}

// The platform functions take byte strings, so names pass through Qt's file name encoding on the
// way in and back through FromLocal on the way out.
std::string Local(const QString &text) { return QFile::encodeName(text).toStdString(); }

QString FromLocal(const std::string &text) { return QFile::decodeName(QByteArray::fromStdString(text)); }

}  // namespace

void RegisterInstance() { RegisterInstance(QStringLiteral("Lucidra2")); }

void RegisterInstance(const QString &prefix) {
    platform::InstanceLock &lock = TheInstanceLock();
    std::string error;
    if (lock.Register(Local(prefix), std::string(), &error)) {
        FirstInstance = lock.FirstInstance();
        InstanceNumber = std::uint16_t(lock.Number());
        return;
    }
    qWarning("Running instance not numbered: %s", error.c_str());
    FirstInstance = false;
    InstanceNumber = 1;
}

// FirstInstance and InstanceNumber keep their last values after the release.
void ReleaseInstance() { TheInstanceLock().Release(); }

// The result is copied while the mutex is still held, so InitProgramDir on another thread cannot
// change it halfway.
QString ProgramDir() {
    ProgramDirState &state = DirState();
    std::lock_guard<std::mutex> hold(state.mutex);
    if (!state.known) {
        state.dir = AddBackslash(FromLocal(platform::ExecutableFolder()));
        state.known = true;
    }
    return state.dir;
}

// Replaces a folder that is already known. It must not call ProgramDir while holding the mutex,
// which is not recursive.
void InitProgramDir() {
    ProgramDirState &state = DirState();
    std::lock_guard<std::mutex> hold(state.mutex);
    state.dir = AddBackslash(FromLocal(platform::ExecutableFolder()));
    state.known = true;
}

QString GetProgramDir() { return ProgramDir(); }

QString AddBackslash(const QString &path) {
    return path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/');
}

// For "/opt/app/host.bin" the folder is "/opt/app/", program is "host" and beside is
// "/opt/app/host.ini". A name without a slash gets the folder "./".
void SetHostExePath(const QString &hostExePath) {
    HostExePath = hostExePath;
    const qsizetype slash = hostExePath.lastIndexOf(QLatin1Char('/'));
    HostExeDir = slash < 0 ? QStringLiteral("./") : hostExePath.left(slash + 1);
    const QString name = hostExePath.mid(slash + 1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // A dot at the very start is no extension: ".host" stays whole, while "a.b.bin" loses only
    // ".bin".
    const QString program = dot > 0 ? name.left(dot) : name;
    const QString beside = hostExePath.left(slash + 1) + program + QStringLiteral(".ini");
    SettingsFileName = hostExePath.isEmpty()
                           ? QString()
                           : FromLocal(platform::SettingsFileLocation(Local(beside), Local(program)));
    std::string error;
    if (!SettingsFile().Open(Local(SettingsFileName), &error))
        qWarning("%s", error.c_str());
}

platform::IniFile &SettingsFile() {
    static platform::IniFile file;
    return file;
}
