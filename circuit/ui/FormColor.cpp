/*
 * Builds the dialog that sets the six canvas colours and writes the choices back. Each picker item
 * carries its colour as item data, so names serve the display alone and Select and Selected work
 * on the number. The constructor fills the pickers from the canvas; Apply copies them back in the
 * same index order, redraws and then tells the page. OK is Apply followed by a close, while Cancel
 * just closes and undoes nothing.
 */
#include "circuit/ui/FormColor.h"

#include "circuit/OSettings.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The sixteen basic colours offered by every picker (0x00BBGGRR).
struct Basic {
    const char *name;
    std::uint32_t colour;
};
const Basic Basics[] = {{"Black", 0x000000},  {"Maroon", 0x000080}, {"Green", 0x008000},   {"Olive", 0x008080},
                        {"Navy", 0x800000},   {"Purple", 0x800080}, {"Teal", 0x808000},    {"Gray", 0x808080},
                        {"Silver", 0xC0C0C0}, {"Red", 0x0000FF},    {"Lime", 0x00FF00},    {"Yellow", 0x00FFFF},
                        {"Blue", 0xFF0000},   {"Fuchsia", 0xFF00FF}, {"Aqua", 0xFFFF00},   {"White", 0xFFFFFF}};

// Red sits in the lowest byte: 0x000080 gives red 128, green 0, blue 0, which is the Maroon of the
// table.
QColor ToColor(std::uint32_t c) { return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)); }

QIcon Swatch(std::uint32_t colour) {
    QPixmap pixmap(16, 12);
    pixmap.fill(ToColor(colour));
    return QIcon(pixmap);
}

void AddColour(QComboBox *box, const QString &name, std::uint32_t colour) {
    // Stored as uint so that findData in Select compares values of the same type.
    box->addItem(Swatch(colour), name, QVariant::fromValue(static_cast<uint>(colour)));
}

}  // namespace

// With no current item the data is an invalid QVariant, which reads as 0, the same as Black.
std::uint32_t TFormColor::Selected(const QComboBox *box) { return box->currentData().toUInt(); }

void TFormColor::Select(QComboBox *box, std::uint32_t colour) {
    int index = box->findData(QVariant::fromValue(static_cast<uint>(colour)));
    if (index < 0) {
        // A colour outside the basic ones stays choosable as it is.
        AddColour(box, QStringLiteral("Custom"), colour);
        // addItem appends, so the new entry is the last one. Selecting the same colour again finds
        // this entry and adds no second one.
        index = box->count() - 1;
    }
    box->setCurrentIndex(index);
}

TFormColor::TFormColor(OSettings &canvas, std::function<void()> applied, QWidget *parent)
    : QDialog(parent), canvas(canvas), applied(std::move(applied)) {
    setObjectName(QStringLiteral("TFormColor"));
    setWindowTitle(QStringLiteral("Colors"));
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    const char *names[6] = {"ColorBoxLine", "ColorBoxBackGround", "ColorBoxSelect",
                            "ColorBoxNode", "ColorBoxContact",    "ColorBoxCursor"};
    const char *labels[6] = {"Line:", "BackGround:", "Selected:", "Node Number :", "Contact Number:",
                             "Node Under Cursor:"};
    // Names, labels and colours run in parallel, and Apply reads boxes by the same positions; a
    // change of order must be made in all four places.
    const std::uint32_t current[6] = {canvas.lineColor,          canvas.backgroundColor,   canvas.selectColor,
                                      canvas.nodeNumberColor,    canvas.contactNumberColor, canvas.hoverColor};
    for (int i = 0; i < 6; ++i) {
        boxes[i] = new QComboBox;
        boxes[i]->setObjectName(QString::fromLatin1(names[i]));
        for (const Basic &basic : Basics)
            AddColour(boxes[i], QString::fromLatin1(basic.name), basic.colour);
        Select(boxes[i], current[i]);
        form->addRow(QString::fromLatin1(labels[i]), boxes[i]);
    }
    layout->addLayout(form);
    auto *buttons = new QHBoxLayout;
    auto *ok = new QPushButton(QStringLiteral("OK"));
    ok->setObjectName(QStringLiteral("BitBtn1"));
    auto *cancel = new QPushButton(QStringLiteral("Cancel"));
    cancel->setObjectName(QStringLiteral("BitBtn2"));
    auto *apply = new QPushButton(QStringLiteral("Apply"));
    apply->setObjectName(QStringLiteral("BitBtn3"));
    buttons->addStretch();
    for (QPushButton *b : {ok, cancel, apply})
        buttons->addWidget(b);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    connect(apply, &QPushButton::clicked, this, &TFormColor::Apply);
    connect(ok, &QPushButton::clicked, this, [this] {
        Apply();
        close();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::close);
}

// All six colours are set before the one redraw, and the callback comes last so that it sees the
// finished canvas. The callback may be empty.
void TFormColor::Apply() {
    canvas.lineColor = Selected(boxes[0]);
    canvas.backgroundColor = Selected(boxes[1]);
    canvas.selectColor = Selected(boxes[2]);
    canvas.nodeNumberColor = Selected(boxes[3]);
    canvas.contactNumberColor = Selected(boxes[4]);
    canvas.hoverColor = Selected(boxes[5]);
    canvas.RenderCanvas();
    canvas.dirty = true;
    if (applied)
        applied();
}
