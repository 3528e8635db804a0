#pragma once

#include <QWidget>

#include <cstdint>

class QCloseEvent;

// What the block-parameter libraries' exports need of their form, whichever
// variant it is: showing and building a parameter text, the page of a mode, the
// enabled state, the edit counter, and a close that only the library can allow.
class BlockParamForm : public QWidget {
  public:
    BlockParamForm();

    virtual void DisplayParam(const QString &text) = 0;
    virtual QString GetParam() const = 0;
    // Shows the mode's page and gives its size; false (sizes untouched) when the
    // mode has no page.
    virtual bool SetBlockOrBoundsMode(int mode, int &width, int &height) = 0;
    // The host's "a selection exists": enables the controls; the variant decides
    // what a false flag clears.
    virtual void Enable(bool flag) = 0;

    std::int32_t NChanges() const { return nChanges; }
    // Lets the next close request through (the library's close).
    void AllowClose() { canClose = true; }

  protected:
    void closeEvent(QCloseEvent *event) override;
    void CountEdit() { ++nChanges; }
    void SetNChanges(std::int32_t n) { nChanges = n; }

  private:
    std::int32_t nChanges = 0;
    bool canClose = false;
};
