#pragma once

#include <QString>
#include <QStringList>

class QWidget;

// The mesh generator launch: runs the program trimoraw of the program folder on
// one block's contour file, waits for it while the host stays responsive, and
// checks the mesh file it wrote. Failures come back as false with one of the
// messages "Grid generator not found.", "Can not run grid generator.", "Can not
// create grid.", "Can not create grid - invalid splitting."; with messages shown
// they also go to an error box captioned "Grid". When the program made no mesh
// and said why (its error log, its standard error or its exit status), "Can not
// create grid." is followed by a line with that reason.

// What the launch uses of its host: Comm's wait panel, the owner of the error
// box and the keep-alive called between the 200 ms polls of the wait.
class MeshLaunchHost {
  public:
    virtual ~MeshLaunchHost() = default;
    virtual bool WaitPanelVisible() = 0;
    virtual void ShowWaitPanel(const QString &text) = 0;
    virtual void HideWaitPanel() = 0;
    virtual void KeepAlive() = 0;
    virtual QWidget *ErrorOwner() = 0;
};

// The program: "trimoraw" in the program folder, or the path set for tests.
QString MeshGeneratorPath();
// Replaces the program (an empty path restores the program folder's).
void SetMeshGeneratorPath(const QString &path);

// The argument list: the two file names and, with the coefficient, "-a" and the
// coefficient as a number of its own ("1,25" gives 1.25; a text that is no
// positive number gives the program's default 1.25).
QStringList MeshGeneratorArguments(const QString &inputFile, const QString &outputFile,
                                   bool useCoefficient, const QString &coefficient);

// Runs the program once, in the folder of the input file. The output file is
// deleted first; the program runs at idle priority, with no time limit, until it ends or StopMeshGenerator is called
// (from an event the keep-alive handles). ok: a usable mesh file was made; error
// (when given) receives the message, empty on success.
void RunMeshGenerator(MeshLaunchHost &host, bool show, const QString &inputFile,
                      const QString &outputFile, bool useCoefficient, const QString &coefficient,
                      bool &ok, QString *error = nullptr);
// The public entry of the launch; passes its arguments on unchanged.
void RunMeshGeneratorEntry(MeshLaunchHost &host, bool show, const QString &inputFile,
                           const QString &outputFile, bool useCoefficient,
                           const QString &coefficient, bool &ok, QString *error = nullptr);
// Ends the running program; its mesh is then not made.
void StopMeshGenerator();
// The message of the last failed run (empty after a success), cleared by the call.
QString TakeMeshGeneratorError();

// Checks a mesh file: its node, triangle and first boundary sections must be
// complete, with node and triangle numbers in range, and no boundary list may
// name the same triangle twice in a row. Any short or malformed file is invalid.
bool ValidateMeshOutput(const QString &fileName);
