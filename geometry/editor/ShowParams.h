#pragma once

#include "geometry/editor/EditUserParam.h"

#include <QString>
#include <QWidget>

#include <functional>

class DwgComplete;
class QListWidget;

// TFormShowParams: the floating list of every parameter set of the drawing, for
// blocks (mode 1) or edges (mode 2): "key;text" items from the last set to the
// first, after "0;<No Parameters>" while some block (edge) has none. A blue disc
// marks the keys of the current selection; a click selects every block (edge) of
// the clicked key. The user's close only hides it; Close() ends it.
class TFormShowParams final : public QWidget {
  public:
    // mode: the Blocks page's parameter kind at each reload.
    TFormShowParams(const BlockParamHost &host, DwgComplete &document, std::function<int()> mode,
                    QWidget *pageWindow);
    ~TFormShowParams() override;

    void LoadParamList();
    // 0 reload, 1 the selection changed, 2 it was cleared.
    void ProceedEvent(int kind);
    // Selects the blocks (edges) of the item's key (ListBoxParams' click).
    void ListBoxParamsClick(int row);
    void Close();

    // After a click selected a key: the parameter dialog's selection event.
    std::function<void()> OnKeySelected;

  protected:
    void closeEvent(QCloseEvent *event) override;

  private:
    void Repaint();

    BlockParamHost host;
    DwgComplete &document;
    std::function<int()> mode;
    QListWidget *listBoxParams = nullptr;
    bool canClose = false;
    bool registered = false;
    QString clickedKey;
    QString selectionKeys;  // comma list
};
