/*
 * Builds the whole About dialog in its constructor from texts the host libraries return, putting a
 * fallback in place of any function that is not there, so the box opens even when none of them is.
 */
#include "apps/casedeck/AboutBox.h"

#include "apps/casedeck/HostLibraries.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QVBoxLayout>

namespace {
QString FromUtf16(const char16_t *text) { return text ? QString::fromUtf16(text) : QString(); }
}  // namespace

AboutBox::AboutBox(QWidget *parent, HostLibraries &libraries) : QDialog(parent) {
    setObjectName("AboutBox");
    const QString caption = libraries.mainCaption ? FromUtf16(libraries.mainCaption()) : "Casedeck";
    setWindowTitle(tr("About %1").arg(caption));

    // Both values go into one arg call, so a "%2" inside the caption stays as text; chained calls
    // would replace it with the version.
    auto *title = new QLabel(QString("%1 %2").arg(
                                 caption, libraries.verInfo ? FromUtf16(libraries.verInfo()) : QString()),
                             this);
    title->setObjectName("LabelTitle");
    QFont bold = title->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.25);
    title->setFont(bold);

    // The hub's lines are joined by carriage returns.
    QString lines = libraries.about ? FromUtf16(libraries.about()) : QString();
    // The pair goes first: replacing lone returns first would turn "a\r\nb" into "a\n\nb", with a
    // blank line between.
    lines.replace("\r\n", "\n").replace('\r', '\n');
    auto *text = new QLabel(lines, this);
    text->setObjectName("LabelAbout");
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    buttons->setObjectName("ButtonsAbout");
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->setSpacing(12);
    layout->addWidget(title);
    layout->addWidget(text);
    layout->addWidget(buttons);
    // Keeps the dialog at its layout's size hint, so the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}
