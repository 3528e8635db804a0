#pragma once

#include "geometry/editor/EditUserParam.h"
#include "geometry/editor/ShowParams.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <vector>

class DwgComplete;
class HoverSearch;
class QAbstractButton;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QSlider;
class QTabWidget;
class TPBoxEv;

// The "Blocks" page (page 2 "TRANSPORT"): gives the drawn blocks their materials,
// features and names. Each tab is a drawing mode: a click on a block changes it
// at once on screen, Enter (or Apply) keeps the changes as one change of the
// document, Esc (or Cancel) puts the blocks back as they were; until then they
// are no change of the document, and a save writes the blocks without them. The page keeps a
// copy of the block descriptions taken after every kept change; leaving the page
// restores it, so clicks that were never applied are dropped.
class TFormTransport final : public QWidget {
  public:
    // boundsExists: the pages of the block-parameter editor (bit value 1 blocks,
    // 2 bounds; 0 without one).
    TFormTransport(TPBoxEv &adapter, DwgComplete &document, std::function<int()> boundsExists,
                   QWidget *parent = nullptr);
    ~TFormTransport() override;

    QWidget *PaintBoxTransport() const { return paintBox; }
    // The host's material (or LED) list is merged into the document: un-applied
    // clicks are dropped first, and the merged blocks become what leaving the page
    // restores; the list is reloaded under "LEDs" for the LED types.
    void BeforeListMerge();
    void AfterListMerge(bool led);
    // Makes the "Materials" tab visible under the caption ("LEDs" for the LED types).
    void SetMaterialsOnly(const QString &caption);
    // Material or feature clicks wait for apply or cancel: the blocks hold them, the
    // kept copy holds the blocks as last applied.
    bool ClicksPending() const { return materialsPending || featuresPending; }
    // A name typed for the selected blocks and not applied.
    bool NamePending() const;
    // Keeps the waiting clicks and a typed name as Apply does (one change of the
    // document each; a name refused stays typed), or drops them as Cancel does.
    void SettleClicks(bool apply);
    // Replaces the document's materials, features and category pairs by those of a
    // materials definition file, as one change of the document.
    void LoadMaterials();
    // Asks for an existing materials file; empty when cancelled. Tests replace it.
    std::function<QString()> AskMaterialsFile;
    // Called after a materials file replaced the lists (the host's list follows it).
    std::function<void()> MaterialsFileLoaded;

    // ---- Block and bound parameters, hover information ----
    // The block-parameter editor and Comm's window tie, before the page is first shown.
    void SetBlockParamHost(const BlockParamHost &host) { paramHost = host; }
    // The search that tells what lies under the mouse; null: no floating information.
    void SetHoverSearch(HoverSearch *search) { hover = search; }
    // The parameter dialog: made by the first page show, ended by CloseEditParam.
    void OpenEditParam();
    void CloseEditParam();
    TFormEditUserParam *EditParamDialog() const { return editParam; }
    // The list window: made by the first "Show All Params".
    void OpenShowParams();
    void CloseShowParams();
    TFormShowParams *ShowParamsWindow() const { return showParams; }
    // 3 block parameters, 4 bound parameters (the drawing mode of the tab).
    int EditParamMode() const { return editParamMode; }
    void ApplyEditParamMode(int mode);
    void DisplayInfoOfSelected(int kind);
    // Keeps the floating information next to the mouse (each mode's first step).
    void AfterMouseMove(std::uint8_t event);

    // ---- Tabs (public for the drawing modes) ----
    void SetMaterialsOrFeaturesMode();
    void InspectScreen();
    void LoadMaterialsList();
    void SetActiveMaterial();
    void CountBlocksByMaterial();
    void ApplyMaterials();
    void CancelMaterials();
    void LoadFeaturesList();
    // The list's squares take the features' patterns.
    void ShowFeatureHatches();
    void SetActiveFeature();
    void ApplyFeatures();
    void CancelFeatures();
    void LoadBlocksNames(const QString &name);
    void SetBlocksNameEditText(const QString &text);
    void ApplyBlocksNames();
    void CancelBlocksNames();

    // Runs a tab's mode with the floating information first; the hover search is
    // paused around every event that may change the document.
    void RunMode(void (TFormTransport::*mode)(std::uint8_t), std::uint8_t event);
    void MaterialsMode(std::uint8_t event);
    void FeaturesMode(std::uint8_t event);
    void NamesMode(std::uint8_t event);
    void ParamsMode(std::uint8_t event);

  protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

  private:
    void BuildMaterialsTab();
    void BuildFeaturesTab();
    void BuildNamesTab();
    void BuildParamsTab();
    // The list as high as its items, cut to whole items when its tab is too low.
    void FitList(QListWidget *list);
    // A clicks list: grey and disabled while clicks wait for apply or cancel.
    void InspectClicksList(QListWidget *list, bool pending);
    void MainPageChanged(int pageEvent);
    void EditParamEvent(int kind);
    void ShowParamsEvent(int kind);
    void AfterDrawInBlocks();
    void HideInfoPanel();
    // Unselects every block and edge.
    void ClearSelection(bool redraw);
    // Drops un-applied clicks of the materials or features tab.
    void CancelPending();
    // Keeps the block descriptions as they are now: what leaving the page restores.
    void KeepCommitted();
    int ClickedBlock() const;
    // Every contour's description, to tell whether an apply changed a block.
    QStringList BlockDescriptions() const;
    // A click that changes a block until apply or cancel: no change of the document.
    template <typename Change>
    void PendingClick(bool &pending, Change change);
    // Apply and cancel of the materials' or the features' clicks; false when none wait.
    bool ApplyClicks(bool &pending);
    void MarkCoinsideEdges();
    bool CancelClicks(bool &pending);

    TPBoxEv &adapter;
    DwgComplete &document;
    std::function<int()> boundsExists;

    QTabWidget *pageControlMode = nullptr;
    QWidget *paintBox = nullptr;
    QLabel *panelStatus = nullptr;
    QListWidget *listBoxMaterials = nullptr;
    QSlider *trackBarMosaicSize = nullptr;
    QWidget *panelMosaicSize = nullptr;
    QAbstractButton *applyMaterials = nullptr;
    QAbstractButton *cancelMaterials = nullptr;
    QAbstractButton *colors = nullptr;
    QAbstractButton *loadMaterials = nullptr;
    QListWidget *listBoxFeatures = nullptr;
    QAbstractButton *selectShading = nullptr;
    QAbstractButton *applyFeatures = nullptr;
    QAbstractButton *cancelFeatures = nullptr;
    QListWidget *listBoxBlocksNames = nullptr;
    QGroupBox *groupBoxBlockName = nullptr;
    QLabel *labelBlockName = nullptr;
    QLineEdit *editBlocksName = nullptr;
    QAbstractButton *applyNames = nullptr;
    QAbstractButton *cancelNames = nullptr;
    QAbstractButton *paramBlocks = nullptr;
    QAbstractButton *paramBounds = nullptr;
    QGroupBox *groupBoxInfoBlocks = nullptr;
    QLabel *labelInfoBlocks = nullptr;
    QAbstractButton *showAllParams = nullptr;
    QWidget *panelInfoMoving = nullptr;
    QLabel *labelInfoWhat = nullptr;
    QLabel *labelInfoMoving = nullptr;

    BlockParamHost paramHost;
    HoverSearch *hover = nullptr;
    QPointer<TFormEditUserParam> editParam;
    QPointer<TFormShowParams> showParams;
    int editParamMode = 3;

    bool materialsPending = false;
    bool featuresPending = false;
    bool namePending = false;
    bool pageActive = false;
    QString selectedNames;  // line-feed separated
    QString clickedName;
};
