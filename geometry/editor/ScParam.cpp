/*
 * Asks for a linear scaling of a drawing, new = factor * old + offset for X and for Y, and checks
 * it before anyone uses it. Run shows the dialog modally; on OK, done hands the typed texts to
 * ReadScaleParams and closes only if that finds no error. Accepted texts are kept for the next
 * dialog while the program runs.
 */
#include "geometry/editor/ScParam.h"

#include "foundation/FDialogs.h"
#include "foundation/Utils.h"
#include "geometry/editor/SingleRange.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Kept as typed text, not as numbers, so the fields reappear exactly as entered. The offsets start
// at 0, while the factors start blank and have to be typed.
QString rememberedXa;
QString rememberedXb = QStringLiteral("0");
QString rememberedYa;
QString rememberedYb = QStringLiteral("0");

bool Convert(const QString &text, float &value) {
    bool ok = false;
    TextToSingle(text, value, ok);
    return ok;
}

} // namespace

// Returns the message of the first check that fails, in field order, or an empty string when all
// pass. The values are gathered in a local copy, so the caller's params stay unchanged on any
// error.
QString ReadScaleParams(int mode, const QString &xa, const QString &xb, const QString &ya,
                        const QString &yb, const ModelBox &reach, ScaleParams &params) {
    if (mode != 0 && mode != 1) return QStringLiteral("Scaling mode not selected.");
    ScaleParams p;
    p.mode = mode;
    // The X factor must be positive, at least 0.001, whereas the Y factor may be negative and is
    // refused only near zero: -2 fails for X but passes for Y.
    if (!Convert(xa, p.ax) || p.ax < 0.001f) return QStringLiteral("Invalid X-position.");
    if (!Convert(xb, p.bx)) return QStringLiteral("Invalid X-size.");
    if (!Convert(ya, p.ay) || std::fabs(p.ay) < 0.001f) return QStringLiteral("Invalid Y-position.");
    if (!Convert(yb, p.by)) return QStringLiteral("Invalid Y-size.");
    // Valid numbers can still be refused here, when the extent of the objects to be scaled does
    // not pass with this factor and offset. A box that was never started has no extent to test.
    if (reach.Started) {
        if (!SpanFitsSingle(reach.minX, reach.maxX, p.ax, p.bx)) return QStringLiteral("Invalid X-position.");
        if (!SpanFitsSingle(reach.minY, reach.maxY, p.ay, p.by)) return QStringLiteral("Invalid Y-position.");
    }
    params = p;
    return QString();
}

TFormScaleParam::TFormScaleParam(QWidget *owner, const QString &caption,
                                 const ModelBox &reachSelected, const ModelBox &reachAll)
    : QDialog(owner), caption(caption), reachSelected(reachSelected), reachAll(reachAll) {
    setObjectName(QStringLiteral("FormScaleParam"));
    setWindowTitle(caption);

    auto *modeBox = new QGroupBox(QStringLiteral("Scale mode"), this);
    modeBox->setObjectName(QStringLiteral("RadioGroupMode"));
    // Neither button is checked at the start, so the user has to choose what gets scaled.
    radioSelected = new QRadioButton(QStringLiteral("selected only"), modeBox);
    radioSelected->setObjectName(QStringLiteral("RadioSelectedOnly"));
    radioAll = new QRadioButton(QStringLiteral("all"), modeBox);
    radioAll->setObjectName(QStringLiteral("RadioAll"));
    auto *modeLayout = new QHBoxLayout(modeBox);
    modeLayout->addWidget(radioSelected);
    modeLayout->addWidget(radioAll);

    auto edit = [this](const char *name, const QString &text) {
        auto *e = new QLineEdit(text, this);
        e->setObjectName(QLatin1String(name));
        e->setMinimumWidth(90);
        return e;
    };
    editXa = edit("EditXa", rememberedXa);
    editXb = edit("EditXb", rememberedXb);
    editYa = edit("EditYa", rememberedYa);
    editYb = edit("EditYb", rememberedYb);
    auto *grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("X new ="), this), 0, 0);
    grid->addWidget(editXa, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("* X old +"), this), 0, 2);
    grid->addWidget(editXb, 0, 3);
    grid->addWidget(new QLabel(QStringLiteral("Y new ="), this), 1, 0);
    grid->addWidget(editYa, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("* Y old +"), this), 1, 2);
    grid->addWidget(editYb, 1, 3);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("BitBtnAccept"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("BitBtnCancel"));
    // QDialog::accept and reject both end in done, which is why the checks sit there.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(modeBox);
    layout->addLayout(grid);
    layout->addWidget(buttons);
}

// Cancelling skips the checks and leaves the remembered texts alone.
void TFormScaleParam::done(int result) {
    if (result == QDialog::Accepted) {
        // Gives 1 for selected only, 0 for all and -1 for no choice, which ReadScaleParams refuses
        // before it looks at the extent.
        const int mode = radioSelected->isChecked() ? 1 : radioAll->isChecked() ? 0 : -1;
        const QString error = ReadScaleParams(mode, editXa->text(), editXb->text(), editYa->text(),
                                              editYb->text(), mode == 1 ? reachSelected : reachAll,
                                              params);
        if (!error.isEmpty()) {
            ErrorBox(this, error, caption);
            // Returning without the base call keeps the dialog open with the typed texts, so the
            // user can correct them.
            return;
        }
        // Reached only with checked input, so a refused text is never offered next time.
        rememberedXa = editXa->text();
        rememberedXb = editXb->text();
        rememberedYa = editYa->text();
        rememberedYb = editYb->text();
    }
    QDialog::done(result);
}

// Writes params only after an accepted dialog; on false the caller's values are as before.
bool TFormScaleParam::Run(QWidget *owner, const QString &caption, const ModelBox &reachSelected,
                          const ModelBox &reachAll, ScaleParams &params) {
    TFormScaleParam form(owner, caption, reachSelected, reachAll);
    if (form.exec() != QDialog::Accepted) return false;
    params = form.Params();
    return true;
}
