#pragma once

#include "block_params/BlockParamForm.h"
#include "block_params/lamp/GlowmixLink.h"

class QCheckBox;
class QComboBox;
class QFormLayout;
class QGroupBox;
class QLineEdit;
class QRadioButton;

namespace blocktune {

// The lamp's parameter form. Block page (mode 1): whether the blocks are a
// conversion medium and which. Bound page (mode 2): the optical kind (smooth,
// mirror with R, T, D, heterostructure with its conversion layer) and the
// thermal kind (default, heat exchange, thermal resistance). Texts are parameter
// strings; a bound text always holds all seventeen keys, in a fixed order.
// The conversion-medium lists come from libGlowmix.so. Counts every edit; a
// display sets the count again.
class TFormBlockParam : public BlockParamForm {
  public:
    TFormBlockParam();

    void DisplayParam(const QString &text) override;
    QString GetParam() const override;
    bool SetBlockOrBoundsMode(int mode, int &width, int &height) override;
    void Enable(bool flag) override;

  private:
    void BuildBlockPage();
    void BuildBoundPage();
    QGroupBox *BuildOpticGroup();
    QGroupBox *BuildThermalGroup();
    QLineEdit *AddEdit(QFormLayout *form, const char *name, const QString &label, const QString &text);
    QSize PageSize(QWidget *page, QSize designSize) const;

    void DisplayBounds(const QString &text);
    void DisplayBlocks(const QString &text);
    QString BoundText() const;
    QString BlockText() const;
    // No kinds selected, no detail panels, the block box unticked.
    void NoneParam();
    void LoadConversionToComboBox();

    void ShowOpticPanels();
    void ShowHeatPanels();
    void ShowConversionFields();
    void ApplyResistanceChoice();
    void UpdateAbsorption();
    void UpdateResistance();

    GlowmixLink glowmix;
    std::int32_t conversionCountAtLoad = -2;
    QString conversionListAtLoad;
    int mode = 0;

    QWidget *panelBlocks = nullptr;
    QWidget *panelBounds = nullptr;
    QSize blocksSize, boundsSize;
    QCheckBox *checkBoxConvMed = nullptr;
    QComboBox *comboBoxConvMed = nullptr;

    QComboBox *comboBoxOptic = nullptr;
    QComboBox *comboBoxHeat = nullptr;
    QWidget *panelMirror = nullptr;
    QWidget *panelConversion = nullptr;
    QWidget *panelHeat = nullptr;
    QWidget *panelResistance = nullptr;
    QLineEdit *editR = nullptr, *editT = nullptr, *editD = nullptr, *editA = nullptr;
    QCheckBox *checkBoxConverse = nullptr;
    QWidget *conversionFields = nullptr;
    QComboBox *comboBoxConverse = nullptr;
    QLineEdit *editConvThick = nullptr, *editRefInd = nullptr, *editAbsCf = nullptr;
    QLineEdit *editTo = nullptr, *editAlpha = nullptr, *editEps = nullptr;
    QRadioButton *radioButtonUnRes = nullptr, *radioButtonRes = nullptr;
    QFormLayout *resistanceRows = nullptr;
    QLineEdit *editTR = nullptr, *editThick = nullptr, *editTC = nullptr;
};

}  // namespace blocktune
