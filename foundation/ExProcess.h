#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// Starting child programs. A program is started with its path and an argument
// list, never through a command line that a shell or the child would have to
// split again: a path or an argument with blanks or quotes arrives unchanged.
// The child inherits the environment and the current folder; its standard input
// is /dev/null and it gets no open file of ours (platform/ChildProcess.h).

// Creation flags. The value is the one the Windows flag had, so flags kept in
// settings or passed along keep their meaning.
enum : unsigned {
    ProcessDefault = 0,
    ProcessIdlePriority = 0x40  // SCHED_IDLE and nice 19 (platform::ProcessPriority::Idle)
};

// What wait mode 1 calls between its 200 ms steps. The default processes the
// pending events of the application (QCoreApplication::processEvents) when a
// QCoreApplication exists and the wait runs on its thread. A wait inside a wait
// (started from an event handler of the outer one) does not poll again.
using ProcessPoll = std::function<void()>;
// Installs a poll (an empty one restores the default); returns the previous one.
ProcessPoll SetProcessPoll(ProcessPoll poll);

// Starts the program; returns its process id, 0 when it could not be started
// (a missing or not executable file included). The child is kept in one of the
// 100 process slots until it ends or ResetProcessSlots; it is reaped either way.
qint64 StartProcess(const QString &programPath, const QStringList &arguments,
                    unsigned creationFlags = ProcessDefault);

// Starts the program and waits by the wait mode: 1 waits in steps of 200 ms and
// runs the poll between the steps, 2 waits without limit, any other mode returns
// at once. started tells whether the program was started (a missing program is
// not waited for). Returns the exit code after a wait (128 + the signal when a
// signal ended the child), else -1.
int StartProcessAndWait(const QString &programPath, const QStringList &arguments, int waitMode,
                        bool &started, unsigned creationFlags = ProcessDefault);

// Empties the process slots: children still running keep running and are reaped
// in the background.
void ResetProcessSlots();
