/*
 * Hands the module an editor object for a requested page type and forwards the module's calls to
 * the Qt form behind it. InstallPageFactory registers a lambda that runs on each request and
 * builds the phosphor or the conversion editor, whose constructor builds the form. From then on a
 * call goes through the editor to the form for as long as the form exists. The two editors differ
 * in how they map storing, loading and refreshing onto their form.
 */
#include "phosphor/pages/PageFactory.h"

#include "phosphor/pages/FormConversion.h"
#include "phosphor/pages/FormPhosphor.h"

#include <QApplication>
#include <QPointer>

namespace {

// The module's handle on a page. The page's widgets may be destroyed by the host
// window they are docked in; the holder then does nothing until the module
// replaces it, and the registry's adapters, kept here, outlive them.
template <class Form> class PageEditor : public TGlowmixEditor {
  public:
    explicit PageEditor(TGlowmixModule &module) : store(module.registry), form(new Form(module, store)) {}
    ~PageEditor() override {
        // Widgets can only go while the application object is there.
        if (form && QCoreApplication::instance())
            delete form;
    }
    bool HasPage() const override { return !form.isNull(); }
    void ShowIn(void *applicationWindow, void *parentWindow) override {
        if (form)
            form->ShowIn(applicationWindow, parentWindow);
    }
    int NChanges() const override { return form ? form->NChanges() : 0; }
    void ClearPage() override {
        if (form)
            form->ClearPage();
    }
    void Close() override {
        if (form)
            form->Close();
    }
    void SetBusy(bool busy) override {
        if (form)
            form->SetBusy(busy);
    }

  protected:
    // Must stay declared before form: members are initialised in declaration order, and the form's
    // constructor is handed this store.
    ControlStore store;
    // Turns null by itself when the widget is destroyed elsewhere, for instance with its Qt
    // parent, so the destructor does not delete it twice.
    QPointer<Form> form;
};

class PhosphorEditor final : public PageEditor<TForm_Phosphor> {
  public:
    using PageEditor::PageEditor;
    void ReloadFormulas() override {
        if (form)
            form->ReloadFunctionLists();
    }
    void StoreControls() override {
        if (form)
            form->StorePhosphor(form->Selected());
    }
    void BeginLoad() override {
        if (form)
            form->BeginLoad();
    }
    void EndLoad() override {
        if (form)
            form->EndLoad();
    }
    void OnShowPage() override {
        if (form)
            form->OnShowPage();
    }
    // Values still only in the controls are stored on leaving; a refused field is not reported to
    // the module, since StoreControls drops the result.
    void OnLeavePage() override { StoreControls(); }
    void RefreshPage() override {
        if (form)
            form->ShowPhosphor(form->Selected());
    }
};

class ConversionEditor final : public PageEditor<TForm_Conversion> {
  public:
    using PageEditor::PageEditor;
    void ReloadFormulas() override {
        if (form)
            form->ReloadSpectrumList();
    }
    void StoreControls() override {
        if (form)
            form->StoreMedium(form->Selected());
    }
    void BeginLoad() override {
        if (form) {
            form->ReloadSpectrumList();
            form->BeginLoad();
        }
    }
    void EndLoad() override {
        if (form)
            form->ShowLoaded();
    }
    void OnShowPage() override {}
    void OnLeavePage() override {}
    void RefreshPage() override {
        if (form)
            form->ShowMedium(form->Selected());
    }
    void RefreshPhosphors() override {
        if (form)
            form->RefillPhosphors();
    }
};

} // namespace

void InstallPageFactory() {
    // Set on the first call and never cleared, so a later call does not register the factory
    // again.
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    SetEditorFactory([](int pageType) -> std::unique_ptr<TGlowmixEditor> {
        // A host without a widget application gets no page, rather than a crash.
        if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
            return nullptr;
        if (pageType == PhosphorPage)
            return std::make_unique<PhosphorEditor>(GlowmixModule());
        if (pageType == ConversionPage)
            return std::make_unique<ConversionEditor>(GlowmixModule());
        // An unknown page type gives the same null as a missing application, so the caller has to
        // test the pointer.
        return nullptr;
    });
}
