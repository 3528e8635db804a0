#pragma once

#include "geometry/editor/DialogRelay.h"
#include "geometry/editor/GenGrid.h"
#include "geometry/editor/GeometryPage.h"
#include "geometry/editor/HostLibraries.h"
#include "geometry/model/DwComplete.h"

#include <QPointer>
#include <QString>

#include <cstdint>
#include <memory>

// What the host gives when it opens the editor.
struct EditorSettings {
    std::int32_t Flags = 0;  // bit 0 axisymmetric, bit 1 multi-block
    QString BlockParamLibrary;
    QString LengthUnit;
    std::int32_t PageWidth = 0;
    std::int32_t PageHeight = 0;
    std::int32_t Digits = 0;
    QString EditorName;
};

// The state of one geometry library: its document, its page while open, and the
// outside libraries it calls. The document is made on the first call and lives as
// long as the library, so loading, saving and counting work with the page closed.
class GeometrySession final : public GeomEditorServices,
                              public ProjectHubServices,
                              public MeshLaunchHost {
  public:
    // The library's one session (never destroyed: the page belongs to the host).
    static GeometrySession &Instance();

    void Open(QWidget *applicationWindow, QWidget *pageWindow, const EditorSettings &settings);
    void Close();
    void MakeNew();
    std::int32_t ChangeCount();
    // led: the materials are the LED types of libLED.so, else the materials of libMaterials.so.
    void OnShowPage(bool led);
    bool Load(const QString &file, const QString &section);
    bool Save(const QString &file, const QString &section);
    bool Check();
    // The drawing's fault text, else the text export of the frame (an empty
    // text when it was written, "I/O error." when it could not be).
    QString ExportToTextFile(const QString &file, int frame);
    bool IsMaterialUsed(const QString &name);
    void RenameMaterial(const QString &oldName, const QString &newName);

    DwgComplete &Document();
    GeometryPage *Page() const { return page; }

    // ---- GeomEditorServices: the document draws on the page's picture ----
    bool HasPaintBox() const override;
    int PaintBoxWidth() const override;
    int PaintBoxHeight() const override;
    QImage *OffscreenBitmap() override;
    void FitBitmap() override {}
    void Repaint() override;
    void SetActiveArea(int, int, int, int) override {}
    void SetMirrorAxis(bool, int) override {}
    int MouseSide() const override { return 1; }
    void SetHoverSearch(bool) override {}
    void FocusEditorWindow() override {}
    QWidget *CurrentPageWindow() override { return MessageOwner(); }
    void ClearCheckOnRunInfo() override {}
    void RunMeshGenerator(bool show, const QString &inputFile, const QString &outputFile, bool &ok,
                          const QString &coefficient, bool delaunay) override;
    void CmEnableMainWindow(int enable) override;
    void CmProcessMessages() override;
    void CmShowWaitPanel(const QString &text) override;
    void CmSetWaitPanelProgress(int percent) override;
    void CmHideWaitPanel() override;

    // ---- ProjectHubServices ----
    QString PrgCfgGetFeatures() override;

    // ---- MeshLaunchHost ----
    bool WaitPanelVisible() override;
    void ShowWaitPanel(const QString &text) override { CmShowWaitPanel(text); }
    void HideWaitPanel() override { CmHideWaitPanel(); }
    void KeepAlive() override { CmProcessMessages(); }
    QWidget *ErrorOwner() override { return MessageOwner(); }

  private:
    GeometrySession();
    // Routes the library's message boxes through Dialog (once).
    void InstallDialogs();
    // An empty drawing with the host's defaults; no change is counted.
    void MakeEmpty();
    // Draws the whole document fitted to the page, leaving the document's own
    // view (written to the section) as it was.
    void RenderPage();
    QWidget *MessageOwner() const;

    EditorSettings settings;
    std::unique_ptr<DwgComplete> document;
    QPointer<GeometryPage> page;
    QPointer<QWidget> applicationWindow;
    bool docked = false;
    bool rendering = false;
    // Change count of the materials (or LED) list last merged; -1 merges at the next show.
    std::int32_t listChangeMark = -1;

    CommLibrary comm;
    DialogLibrary dialog;
    ListLibrary materials{"Materials", "MtGetNChanges", "MtGetMaterialsList"};
    ListLibrary leds{"LED", "LdGetNChanges", "LdGetLEDsList"};
    HubLibrary hub;
    std::unique_ptr<DialogRelay> dialogRelay;
};
