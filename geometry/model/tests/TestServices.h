/*
 * Lets the document run without a real editor window or project hub. Its calls land in public
 * fields that a test reads afterwards; other fields, such as the mouse side or the feature list,
 * are set beforehand to steer the answers. Mesh runs are handed to a function the test supplies.
 */
#pragma once

#include "geometry/model/EditorServices.h"

#include <QImage>
#include <QString>

#include <functional>

// The editor as the document sees it, for tests: an off-screen bitmap of a fixed
// size, and counters of the calls the document makes.
class TestEditor : public GeomEditorServices {
  public:
    explicit TestEditor(int width = 400, int height = 300, bool withPaintBox = true);

    bool HasPaintBox() const override { return withPaintBox; }
    int PaintBoxWidth() const override { return width; }
    int PaintBoxHeight() const override { return height; }
    // The pointer is to a member, so it stays valid when FitBitmap replaces the image. Null tells
    // the document that there is no paint box.
    QImage *OffscreenBitmap() override { return withPaintBox ? &bitmap : nullptr; }
    void FitBitmap() override;
    void Repaint() override { ++repaints; }
    void SetActiveArea(int x1, int y1, int x2, int y2) override;
    void SetMirrorAxis(bool bothSides, int axisX) override;
    int MouseSide() const override { return mouseSide; }
    void SetHoverSearch(bool enabled) override { hoverSearch = enabled; }
    // Returns the earlier state so the caller can put it back with SetHoverSearch. A second pause
    // inside the first returns false, so restoring that one leaves the search off.
    bool PauseHoverSearch() override {
        const bool was = hoverSearch;
        hoverSearch = false;
        return was;
    }
    void FocusEditorWindow() override { ++focusCalls; }
    QWidget *CurrentPageWindow() override { return nullptr; }
    void ClearCheckOnRunInfo() override { ++checkInfoClears; }
    // Without a runner the mesh generator is missing: every run fails.
    void RunMeshGenerator(bool show, const QString &in, const QString &out, bool &ok,
                          const QString &coefficient, bool delaunay) override {
        ++meshRuns;
        // Set before the runner is called, so a runner has to set it to true to report success.
        ok = false;
        if (meshRunner) meshRunner(show, in, out, ok, coefficient, delaunay);
    }
    void CmEnableMainWindow(int enable) override { mainWindowEnabled = enable != 0; }
    void CmProcessMessages() override { ++processMessages; }
    void CmShowWaitPanel(const QString &text) override {
        waitPanel = true;
        waitPanelText = text;
    }
    void CmSetWaitPanelProgress(int percent) override { lastProgress = percent; }
    // Text and progress are kept, so a test can still check them after the panel has closed.
    void CmHideWaitPanel() override { waitPanel = false; }

    std::function<void(bool show, const QString &in, const QString &out, bool &ok,
                       const QString &coefficient, bool delaunay)>
        meshRunner;
    int meshRuns = 0;
    bool waitPanel = false;
    QString waitPanelText;
    // Stays -1 until a percentage is reported, which tells no report from a report of 0.
    int lastProgress = -1;

    int width;
    int height;
    bool withPaintBox;
    QImage bitmap;
    int repaints = 0;
    int focusCalls = 0;
    int checkInfoClears = 0;
    int processMessages = 0;
    int mouseSide = 1;
    bool hoverSearch = true;
    bool mainWindowEnabled = true;
    int activeArea[4] = {0, 0, 0, 0};
    bool mirrorBoth = false;
    int mirrorAxis = 0;
};

// The hub's feature list, for tests.
class TestHub : public ProjectHubServices {
  public:
    QString PrgCfgGetFeatures() override { return features; }
    QString features = QStringLiteral("slvLED|LED;slvHeat|Heat source;");
};
