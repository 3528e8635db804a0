/*
 * Asks for a shift in X and Y in a modal dialog and checks it against the bounds of what will
 * move. Run executes the dialog; on acceptance done() hands both texts to ReadTranslation and
 * closes only if they pass. The last texts are shared with later dialogs through two file-wide
 * strings.
 */
#include "geometry/editor/FDxDy.h"

#include "foundation/CentWnd.h"
#include "foundation/FDialogs.h"
#include "foundation/Utils.h"
#include "geometry/editor/SingleRange.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Empty at first, so the first dialog opens with blank fields, which count as 0.
QString rememberedDx;
QString rememberedDy;

// An empty text is 0; otherwise the text must convert.
bool ReadOptional(const QString &text, float &value) {
    value = 0;
    if (text.isEmpty()) return true;
    bool ok = false;
    TryTextToSingle(text, value, ok);
    return ok;
}

} // namespace

QString ReadTranslation(const QString &dxText, const QString &dyText, const ModelBox &reach,
                        float &dx, float &dy) {
    // Cleared first and set together at the end, so an error in Y does not leave a valid dx
    // behind.
    dx = dy = 0;
    float x = 0, y = 0;
    // The range check is skipped while reach is not started. A dy of 5 with minY 10 is checked as
    // a move to 5, since the shift passed is -5.
    if (!ReadOptional(dxText.trimmed(), x) ||
        (reach.Started && !SpanFitsSingle(reach.minX, reach.maxX, 1.0, x)))
        return QStringLiteral("Invalid translation along X.");
    // The document's Y runs downwards: the selection moves by -dy there.
    if (!ReadOptional(dyText.trimmed(), y) ||
        (reach.Started && !SpanFitsSingle(reach.minY, reach.maxY, 1.0, -double(y))))
        return QStringLiteral("Invalid translation along Y.");
    dx = x;
    dy = y;
    return QString();
}

TFormDxDy::TFormDxDy(QWidget *owner, const ModelBox &reach) : QDialog(owner), reach(reach) {
    setObjectName(QStringLiteral("FormDxDy"));
    setWindowTitle(QStringLiteral("Translation"));
    editDx = new QLineEdit(rememberedDx, this);
    editDx->setObjectName(QStringLiteral("EditDx"));
    editDy = new QLineEdit(rememberedDy, this);
    editDy->setObjectName(QStringLiteral("EditDy"));
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Translation along X"), editDx);
    form->addRow(QStringLiteral("Translation along Y"), editDy);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("BitBtnOk"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("BitBtnCancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    editDx->setMinimumWidth(160);
}

void TFormDxDy::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
    if (parentWidget()) CenterWindow(parentWidget(), this);
}

void TFormDxDy::done(int result) {
    // Stored before the result is looked at, so a cancelled or refused entry comes back next time
    // as well.
    rememberedDx = editDx->text().trimmed();
    rememberedDy = editDy->text().trimmed();
    dx = dy = 0;
    if (result == QDialog::Accepted) {
        const QString error = ReadTranslation(rememberedDx, rememberedDy, reach, dx, dy);
        if (!error.isEmpty()) {
            ErrorBox(this, error, QString());
            // Leaves out QDialog::done, so the dialog stays open for a correction.
            return;
        }
    }
    QDialog::done(result);
}

bool TFormDxDy::Run(QWidget *owner, const ModelBox &reach, float &dx, float &dy) {
    TFormDxDy form(owner, reach);
    // A cancel leaves the caller's dx and dy as they were.
    if (form.exec() != QDialog::Accepted) return false;
    dx = form.Dx();
    dy = form.Dy();
    return true;
}
