#pragma once

#include "block_params/BlockParamForm.h"

#include <QPointer>
#include <QString>

#include <cstdint>
#include <string>

// The state of one block-parameter library and what its Ep exports do with it:
// the one form, the application window and the result text that the text
// exports overwrite. Each library holds one instance; its exports are one-line
// wrappers that add the catch-all. Calls that need the form do nothing without it.
class EpModule {
  public:
    using FormFactory = BlockParamForm *(*)();
    EpModule(FormFactory makeForm, const char *compilerDate);
    ~EpModule();
    EpModule(const EpModule &) = delete;
    EpModule &operator=(const EpModule &) = delete;

    void Open(void *applicationWindow, void *parentWindow);
    void Close();
    void SetMode(std::int32_t mode, std::int32_t *width, std::int32_t *height);
    void DisplayParam(const char16_t *text);
    void Enable(std::int32_t flag);
    const char16_t *GetParam();
    const char16_t *FormatParam(const char16_t *text);
    std::int32_t NChanges() const;
    const char16_t *Version();

  private:
    const char16_t *Result(const QString &text);

    FormFactory makeForm;
    QString version;
    QPointer<BlockParamForm> form;
    QPointer<QWidget> applicationWindow;
    std::u16string result;
};
