#pragma once

#include <QString>

class QImage;
class QWidget;

// What the geometry document needs of the editor that owns it: the paint box
// it draws on, the hover thread, the editor's windows and the mesh generator
// launch, plus the few calls of the common-services library (Comm) that the
// editor binds. The editor implements this; the document never owns it.
class GeomEditorServices {
  public:
    virtual ~GeomEditorServices() = default;

    // The paint box (the editor's TPBoxEv). Without one, full redraws do nothing.
    virtual bool HasPaintBox() const = 0;
    virtual int PaintBoxWidth() const = 0;
    virtual int PaintBoxHeight() const = 0;
    // The off-screen bitmap (Format_RGB32) the document draws on; valid after FitBitmap.
    virtual QImage *OffscreenBitmap() = 0;
    // Resizes the off-screen bitmap to the paint box when the sizes differ.
    virtual void FitBitmap() = 0;
    // Copies the off-screen bitmap onto the paint box unless repainting is held.
    virtual void Repaint() = 0;
    // Paint-box rectangle in which mouse events count.
    virtual void SetActiveArea(int x1, int y1, int x2, int y2) = 0;
    virtual void SetMirrorAxis(bool bothSides, int axisX) = 0;
    // 2 when both sides are shown and the last mouse x lies left of the mirror axis, else 1.
    virtual int MouseSide() const = 0;

    // Switches the hover thread's search on or off (the next result counts as changed).
    virtual void SetHoverSearch(bool enabled) = 0;
    // Switches the search off after a running search has finished and returns
    // whether it was on; the caller gives that back to SetHoverSearch, so pauses nest.
    virtual bool PauseHoverSearch() { return false; }
    virtual void FocusEditorWindow() = 0;
    // Owner of the document's error boxes: the current page form or the main window.
    virtual QWidget *CurrentPageWindow() = 0;
    // Empties the editor's check-on-run record.
    virtual void ClearCheckOnRunInfo() = 0;

    // Runs the mesh generator on one block; ok tells whether a usable mesh file was made.
    virtual void RunMeshGenerator(bool show, const QString &inputFile, const QString &outputFile,
                                  bool &ok, const QString &coefficient, bool delaunay) = 0;
    // Why the last RunMeshGenerator made no mesh, as its box says it ("Can not
    // create grid." and, on a line of its own, the program's own reason, a
    // signal or an exit status); empty when it made one or nothing is known.
    virtual QString MeshGeneratorError() { return QString(); }

    // Comm, as bound by the editor.
    virtual void CmEnableMainWindow(int enable) = 0;
    virtual void CmProcessMessages() = 0;
    virtual void CmShowWaitPanel(const QString &text) = 0;
    virtual void CmSetWaitPanelProgress(int percent) = 0;
    virtual void CmHideWaitPanel() = 0;
};

// The editor services of a document that has no editor: no paint box, every call
// a no-op. Used when a document is made without services (loading for export).
class NullEditorServices : public GeomEditorServices {
  public:
    bool HasPaintBox() const override { return false; }
    int PaintBoxWidth() const override { return 0; }
    int PaintBoxHeight() const override { return 0; }
    QImage *OffscreenBitmap() override { return nullptr; }
    void FitBitmap() override {}
    void Repaint() override {}
    void SetActiveArea(int, int, int, int) override {}
    void SetMirrorAxis(bool, int) override {}
    int MouseSide() const override { return 1; }
    void SetHoverSearch(bool) override {}
    void FocusEditorWindow() override {}
    QWidget *CurrentPageWindow() override { return nullptr; }
    void ClearCheckOnRunInfo() override {}
    void RunMeshGenerator(bool, const QString &, const QString &, bool &ok, const QString &,
                          bool) override {
        ok = false;
    }
    void CmEnableMainWindow(int) override {}
    void CmProcessMessages() override {}
    void CmShowWaitPanel(const QString &) override {}
    void CmSetWaitPanelProgress(int) override {}
    void CmHideWaitPanel() override {}
};

// What the document needs of the project configuration hub.
class ProjectHubServices {
  public:
    virtual ~ProjectHubServices() = default;
    // The project's block features: items "name|caption", each followed by ";".
    virtual QString PrgCfgGetFeatures() = 0;
};
