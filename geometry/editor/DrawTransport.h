#pragma once

#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <vector>

class DwgComplete;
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
// document, Esc (or Cancel) puts the blocks back as they were. The page keeps a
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
    // Shows only the "Materials" tab under the caption ("LEDs" for the LED types).
    void SetMaterialsOnly(const QString &caption);
    // Replaces the document's materials, features and category pairs by those of a
    // materials definition file, as one change of the document.
    void LoadMaterials();
    // Asks for an existing materials file; empty when cancelled. Tests replace it.
    std::function<QString()> AskMaterialsFile;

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
    void MainPageChanged(int pageEvent);
    // Drops un-applied clicks of the materials or features tab.
    void CancelPending();
    // Keeps the block descriptions as they are now: what leaving the page restores.
    void KeepCommitted();
    int ClickedBlock() const;
    // The first click since the last apply or cancel notes the change count.
    void NoteFirstClick(bool &pending);

    TPBoxEv &adapter;
    DwgComplete &document;
    std::function<int()> boundsExists;

    QTabWidget *pageControlMode = nullptr;
    QWidget *paintBox = nullptr;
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
    QLineEdit *editBlocksName = nullptr;
    QAbstractButton *applyNames = nullptr;
    QAbstractButton *cancelNames = nullptr;
    QAbstractButton *paramBlocks = nullptr;
    QAbstractButton *paramBounds = nullptr;

    bool materialsPending = false;
    bool featuresPending = false;
    bool namePending = false;
    bool pageActive = false;
    // The document's change count before the first un-applied click: the model
    // counts every click, the page one change per apply and none for a cancel.
    std::int32_t countBeforeClicks = 0;
    QString selectedNames;  // line-feed separated
    QString clickedName;
};
