/*
 * Runs a modal options dialog on a private copy of the caller's AviOptions. The constructor turns
 * the copied values into selected radio items and a check box, the font button writes straight
 * into the copy, and OK gathers the remaining controls through Store before accepting.
 * ShowAviOptions hands the copy back only after acceptance, so Close also drops a font picked in
 * the meantime.
 */
#include "viewer/ui/media/FormAviSpeed.h"

#include "viewer/model/FntUtils.h"
#include "viewer/ui/frames/RadioGroup.h"

#include <QCheckBox>
#include <QFontDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace viewer {

namespace {

// These texts are both the captions of the radio items and, parsed to numbers, the stored values
// in seconds. The item index is the index here, and the constructor's matching loop counts to a
// fixed 8, so it has to change along with the list.
const char *const Delays[] = {"0.1", "0.125", "0.2", "0.25", "0.35", "0.5", "0.75", "1.0"};

}  // namespace

TFormAviSpeed::TFormAviSpeed(const AviOptions &options, QWidget *owner) : QDialog(owner), edited(options) {
    setObjectName("FormAviSpeed");
    setWindowTitle("AVI file options");
    auto *groups = new QHBoxLayout;
    int delay = 0;
    // A tolerance is used because the delay is a floating-point number. A value matching no item,
    // such as 0.3, leaves index 0 selected, and OK then stores 0.1.
    for (int i = 0; i < 8; ++i)
        if (std::fabs(QString(Delays[i]).toDouble() - options.delay) < 0.001)
            delay = i;
    QStringList delayItems;
    for (const char *d : Delays)
        delayItems << d;
    delays = new RadioGroup(this, "RadioGroupDelay", "AVI frames delay,sec", delayItems);
    delays->SetItemIndex(delay);
    compressions = new RadioGroup(this, "RadioGroupCompress", "Compression", {"<none>", "Microsoft Video", "Cinepak"});
    compressions->SetItemIndex(options.compression <= 2 ? options.compression : 0);
    corners = new RadioGroup(this, "RadioGroupFrameName", "Display Frame Name",
                             {"none", "Left-Bottom corner", "Right-Bottom corner", "Left-Top conrer", "Right-Top corner"});
    corners->SetItemIndex(options.frameNamePosition <= 4 ? options.frameNamePosition : 0);
    groups->addWidget(delays->Box());
    groups->addWidget(compressions->Box());
    auto *right = new QVBoxLayout;
    right->addWidget(corners->Box());
    auto *font = new QPushButton("Frame Name Font", this);
    font->setObjectName("BitBtnFrameNameFont");
    right->addWidget(font);
    scaleByCurrent = new QCheckBox("Scale by Curr.Frame", this);
    scaleByCurrent->setObjectName("CheckBoxScaleByCurrent");
    scaleByCurrent->setChecked(options.scaleByCurrentFrame);
    right->addWidget(scaleByCurrent);
    groups->addLayout(right);

    auto *ok = new QPushButton("OK", this);
    ok->setObjectName("BitBtnOk");
    ok->setDefault(true);
    auto *close = new QPushButton("Close", this);
    close->setObjectName("BitBtnClose");
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(close);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(groups);
    layout->addLayout(buttons);

    connect(font, &QPushButton::clicked, this, [this] {
        FontSpec chosenFont;
        // The picker opens on the current font, or on the default when no text is set. Only the
        // QFont inside chosenFont is replaced, so its other fields go back into the text as they
        // were read.
        TextToFont(edited.frameNameFont.empty() ? DefaultFontText() : edited.frameNameFont, chosenFont);
        bool chosen = false;
        const QFont picked = QFontDialog::getFont(&chosen, chosenFont.font, this, "Frame Name Font",
                                                  QFontDialog::DontUseNativeDialog);
        if (chosen) {
            chosenFont.font = picked;
            edited.frameNameFont = FontToText(chosenFont);
        }
    });
    connect(ok, &QPushButton::clicked, this, [this] {
        Store();
        accept();
    });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
}

void TFormAviSpeed::Store() {
    // The lower bound of 0 covers an index of -1, which would read before the array. Item 3 stores
    // 0.25.
    edited.delay = QString(Delays[std::max(0, delays->ItemIndex())]).toDouble();
    edited.compression = static_cast<std::uint16_t>(std::max(0, compressions->ItemIndex()));
    edited.frameNamePosition = static_cast<std::uint16_t>(std::max(0, corners->ItemIndex()));
    edited.scaleByCurrentFrame = scaleByCurrent->isChecked();
}

bool ShowAviOptions(QWidget *owner, AviOptions &options) {
    TFormAviSpeed window(options, owner);
    if (window.exec() != QDialog::Accepted)
        return false;
    options = window.Options();
    return true;
}

}  // namespace viewer
