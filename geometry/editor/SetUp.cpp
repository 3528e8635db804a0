/*
 * Shows a document's page, coordinate and point settings in a modal dialog and stores them on OK.
 * The constructor loads the controls from the document, and the previews read the controls
 * directly whenever they repaint. On OK, done() collects an OptionsEntry with Entry, has
 * CheckOptions test it, and only then lets Apply write to the document. The mode keys are switched
 * off for as long as the dialog object exists, and its destructor sets them up again.
 */
#include "geometry/editor/SetUp.h"

#include "foundation/CentWnd.h"
#include "foundation/ColorType.h"
#include "foundation/FDialogs.h"
#include "foundation/KbdUtils.h"
#include "foundation/Utils.h"
#include "geometry/model/DwComplete.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

namespace {

const QString Caption = QStringLiteral("Options");
// The smallest zero tolerance a drawing keeps when it is read back.
constexpr float MinGeomZero = 0.001f;
constexpr TColor PreviewBackground = 12632256;
constexpr TColor PreviewFrame = 8421504;

// Callers may use value only when the result is true. Apply can ignore the result because
// CheckOptions has already converted the same texts.
bool Convert(const QString &text, float &value) {
    bool ok = false;
    TextToSingle(text, value, ok);
    return ok;
}

// The parent owns the combo box. Adding items to an empty one selects the first, so index 0 holds
// until the caller sets another.
QComboBox *Combo(QWidget *parent, const char *name, const QStringList &items) {
    auto *combo = new QComboBox(parent);
    combo->setObjectName(QLatin1String(name));
    combo->addItems(items);
    return combo;
}

// Both ends are included. Numbers(1, 5) makes entry 0 read "1", so the value is the index plus
// one, while for Numbers(0, 6) index and value agree.
QStringList Numbers(int from, int to) {
    QStringList list;
    for (int i = from; i <= to; ++i) list << QString::number(i);
    return list;
}

}  // namespace

// A preview box: a grey field with a frame, and what the painter adds.
class OptionsPreview final : public QWidget {
  public:
    // The function runs at each repaint and reads the dialog's controls through its captures. The
    // dialog must therefore outlive the preview, which it does as its parent.
    OptionsPreview(QWidget *parent, std::function<void(QPainter &, const QRect &)> paint)
        : QWidget(parent), paint(std::move(paint)) {
        setMinimumSize(120, 40);
    }

  protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        const QRect r = rect();
        p.fillRect(r, ToQColor(PreviewBackground));
        p.setPen(ToQColor(PreviewFrame));
        p.drawRect(r.adjusted(0, 0, -1, -1));
        // Switched on after the frame is drawn, so it applies only to what the painter function
        // adds.
        p.setRenderHint(QPainter::Antialiasing);
        paint(p, r);
    }

  private:
    std::function<void(QPainter &, const QRect &)> paint;
};

// Tests only the typed texts; the other values come from lists that offer nothing out of range.
// The first failure decides the message, and an empty string means all passed.
QString CheckOptions(const OptionsEntry &e) {
    float xMax, yMin, yMax, zero, scale;
    // Zero is accepted as a width, a negative number is not.
    if (!Convert(e.xMax, xMax) || xMax < 0) return QStringLiteral("Invalid X-size.");
    if (!Convert(e.yMin, yMin)) return QStringLiteral("Invalid Y-min size.");
    if (!Convert(e.yMax, yMax)) return QStringLiteral("Invalid Y-max size.");
    // Y-min may lie above Y-max by up to 10: 5 with -5 passes, since 5 - 10 = -5 is not greater
    // than -5, while 6 with -5 is refused. The subtraction is done in double to avoid float
    // rounding.
    if (double(yMin) - 10 > yMax) return QStringLiteral("Invalid Y-sizes.");
    if (!Convert(e.geomZero, zero) || zero < MinGeomZero) return QStringLiteral("Invalid GeomZero value.");
    // The lower bound also shuts out zero and negative scales.
    if (!Convert(e.scaleByY, scale) || scale < 1e-10f || scale > 1e10f)
        return QStringLiteral("Invalid Scale by Y value.");
    return QString();
}

TFormSetUp::TFormSetUp(QWidget *owner, DwgComplete &document) : QDialog(owner), doc(document) {
    setObjectName(QStringLiteral("FormSetUp"));
    setWindowTitle(Caption);
    // Keys typed here must not reach the drawing modes.
    ModeKeySet().reset();

    // The numbers are shown as text and read back from it on OK, so what Apply stores is the
    // text's value even for a field the user left alone.
    auto edit = [this](const char *name, double value) {
        auto *e = new QLineEdit(FloatToText(value), this);
        e->setObjectName(QLatin1String(name));
        e->setMinimumWidth(90);
        return e;
    };
    editXSize = edit("EditXSize", doc.PageSize.Width);
    editYSizeMin = edit("EditYSizeMin", doc.PageSize.YFrom);
    editYSizeMax = edit("EditYSizeMax", doc.PageSize.YTo);
    editGeomZero = edit("EditGeomZero", doc.GeomZero);
    editScaleByY = edit("EditScaleByY", doc.YScale);
    comboNDigits = Combo(this, "ComboBoxNDigits", Numbers(0, 6));
    // A document value outside the list shows as the nearest entry, and OK then stores that entry:
    // 9 digits would show and be saved as 6.
    comboNDigits->setCurrentIndex(std::clamp<int>(doc.NDigitsXY, 0, 6));

    auto *page = new QGroupBox(QStringLiteral("Page"), this);
    auto *pageForm = new QFormLayout(page);
    pageForm->addRow(QStringLiteral("X max"), editXSize);
    pageForm->addRow(QStringLiteral("Y min"), editYSizeMin);
    pageForm->addRow(QStringLiteral("Y max"), editYSizeMax);
    auto *coords = new QGroupBox(QStringLiteral("Coordinates"), this);
    auto *coordsForm = new QFormLayout(coords);
    coordsForm->addRow(QStringLiteral("Digits after point"), comboNDigits);
    coordsForm->addRow(QStringLiteral("Zero"), editGeomZero);
    coordsForm->addRow(QStringLiteral("Scale"), editScaleByY);

    comboPointShape = Combo(this, "ComboBoxPointShape", {QStringLiteral("circle"), QStringLiteral("rectangle")});
    // The document counts shapes from 1 and the list from 0. A value of 2 selects index 1, and an
    // out-of-range 0 is first raised to 1 and selects index 0. The size, width and mark lists
    // below work the same way.
    comboPointShape->setCurrentIndex(std::clamp(doc.PointShape, 1, 2) - 1);
    comboPointSize = Combo(this, "ComboBoxPointSize", Numbers(1, 5));
    comboPointSize->setCurrentIndex(std::clamp(doc.PointSize, 1, 5) - 1);
    comboPointWidth = Combo(this, "ComboBoxPointWidth", {QStringLiteral("thin"), QStringLiteral("thick")});
    comboPointWidth->setCurrentIndex(std::clamp(doc.PointWidth, 1, 2) - 1);
    comboLineMark = Combo(this, "ComboBoxPointsLineMark", Numbers(1, 10));
    comboLineMark->setCurrentIndex(std::clamp(doc.LineMark, 1, 10) - 1);
    comboAxisRuler = Combo(this, "ComboBoxAxisRuler", Numbers(1, 20));
    // Found by text, not by index. A distance missing from the list, such as 25, gives -1 and
    // falls back to the first entry, "1".
    comboAxisRuler->setCurrentIndex(std::max(0, comboAxisRuler->findText(QString::number(doc.AxisSnapPixels))));
    checkRulerVisible = new QCheckBox(QStringLiteral("Margin visible"), this);
    checkRulerVisible->setObjectName(QStringLiteral("CheckBoxRulerVisible"));
    checkRulerVisible->setChecked(doc.ShowAxisSnapBand);

    // Points on a line: shape, size and outline width.
    auto drawPoint = [this](QPainter &p, QPoint c, TColor fill) {
        // The size serves as the radius: index 2 means size 3 and a box of 6 by 6 pixels around c.
        // The controls are read here, at paint time, so a repaint is enough to show a new choice.
        const int r = comboPointSize->currentIndex() + 1;
        p.setPen(QPen(Qt::black, comboPointWidth->currentIndex() + 1));
        p.setBrush(ToQColor(fill));
        const QRect box(c.x() - r, c.y() - r, 2 * r, 2 * r);
        if (comboPointShape->currentIndex() == 0) p.drawEllipse(box);
        else p.drawRect(box);
    };
    // drawPoint is captured by copy, because it is a local of the constructor and the preview
    // calls it long after that has returned.
    previewPoints = new OptionsPreview(this, [drawPoint](QPainter &p, const QRect &r) {
        const int y = r.center().y();
        p.setPen(Qt::black);
        // Drawn first, so that the two points cover the line where they sit on it.
        p.drawLine(5, y, r.width() - 5, y);
        drawPoint(p, {r.center().x() - 30, y}, 65280);
        drawPoint(p, {r.center().x() + 30, y}, 255);
    });
    previewPoints->setObjectName(QStringLiteral("PaintBoxPoints"));
    previewMarks = new OptionsPreview(this, [this, drawPoint](QPainter &p, const QRect &r) {
        const QPoint c = r.center();
        drawPoint(p, c, 0xFF0000);
        // The strokes begin one pixel beyond the point's radius and run for the chosen mark size.
        // With point size 3 and mark size 5, from is 4 and to is 9, giving four strokes around the
        // centre.
        const int from = comboPointSize->currentIndex() + 2;
        const int to = from + comboLineMark->currentIndex() + 1;
        p.setPen(QPen(Qt::white, 1));
        p.drawLine(c.x() - from, c.y(), c.x() - to, c.y());
        p.drawLine(c.x() + from, c.y(), c.x() + to, c.y());
        p.drawLine(c.x(), c.y() - from, c.x(), c.y() - to);
        p.drawLine(c.x(), c.y() + from, c.x(), c.y() + to);
    });
    previewMarks->setObjectName(QStringLiteral("PaintBoxMarks"));
    previewAxis = new OptionsPreview(this, [this](QPainter &p, const QRect &r) {
        const int x = r.center().x();
        // The entry's text is the distance itself, used unscaled. In a preview 120 pixels wide the
        // axis is at x = 59, so a distance of 20 puts the side lines at 39 and 79.
        const int d = comboAxisRuler->currentText().toInt();
        p.setPen(QPen(Qt::white, 1, Qt::DashDotLine));
        p.drawLine(x, 1, x, r.height() - 2);
        // The side lines are drawn either way; black shows the margin as visible, the frame's
        // colour as hidden.
        p.setPen(QPen(checkRulerVisible->isChecked() ? QColor(Qt::black) : ToQColor(PreviewFrame), 1, Qt::DotLine));
        p.drawLine(x - d, 1, x - d, r.height() - 2);
        p.drawLine(x + d, 1, x + d, r.height() - 2);
    });
    previewAxis->setObjectName(QStringLiteral("PaintBoxAxis"));

    auto *points = new QGroupBox(QStringLiteral("Points, lines"), this);
    auto *pointsForm = new QFormLayout;
    pointsForm->addRow(QStringLiteral("Shape"), comboPointShape);
    pointsForm->addRow(QStringLiteral("Size"), comboPointSize);
    pointsForm->addRow(QStringLiteral("Width"), comboPointWidth);
    auto *pointsLayout = new QHBoxLayout(points);
    pointsLayout->addLayout(pointsForm);
    pointsLayout->addWidget(previewPoints, 1);

    auto *marks = new QGroupBox(QStringLiteral("Marking points"), this);
    auto *markRow = new QHBoxLayout;
    markRow->addWidget(new QLabel(QStringLiteral("Size"), marks));
    markRow->addWidget(comboLineMark);
    markRow->addWidget(new QLabel(QStringLiteral("pxl"), marks));
    auto *marksLayout = new QHBoxLayout(marks);
    marksLayout->addLayout(markRow);
    marksLayout->addWidget(previewMarks, 1);

    groupAxis = new QGroupBox(QStringLiteral("Put point to the symmetry axis"), this);
    groupAxis->setObjectName(QStringLiteral("GroupBoxAxis"));
    auto *axisRow = new QHBoxLayout;
    axisRow->addWidget(new QLabel(QStringLiteral("Dist."), groupAxis));
    axisRow->addWidget(comboAxisRuler);
    axisRow->addWidget(new QLabel(QStringLiteral("pxl"), groupAxis));
    auto *axisLeft = new QVBoxLayout;
    axisLeft->addLayout(axisRow);
    axisLeft->addWidget(checkRulerVisible);
    auto *axisLayout = new QHBoxLayout(groupAxis);
    axisLayout->addLayout(axisLeft);
    axisLayout->addWidget(previewAxis, 1);

    // Connected only now because UpdatePreviews uses all three preview pointers. Setting the
    // starting values above would otherwise have called it before they existed. The digits list is
    // left out, as no preview depends on it.
    for (QComboBox *c : {comboPointShape, comboPointSize, comboPointWidth, comboLineMark, comboAxisRuler})
        connect(c, &QComboBox::currentIndexChanged, this, &TFormSetUp::UpdatePreviews);
    connect(checkRulerVisible, &QCheckBox::toggled, this, &TFormSetUp::UpdatePreviews);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("BitBtnOk"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("BitBtnCancel"));
    // accept() ends in the overridden done(), where the entries are checked, so pressing OK
    // doesn't necessarily close the dialog.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *grid = new QGridLayout;
    grid->addWidget(page, 0, 0);
    grid->addWidget(coords, 0, 1);
    grid->addWidget(points, 1, 0, 1, 2);
    grid->addWidget(marks, 2, 0, 1, 2);
    grid->addWidget(groupAxis, 3, 0, 1, 2);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(buttons);
}

// Undoes the reset made in the constructor. Being in the destructor, it runs after OK, Cancel and
// the close box alike.
TFormSetUp::~TFormSetUp() { InitModeKeySet(); }

void TFormSetUp::showEvent(QShowEvent *event) {
    // Centred on the first showing only, so the window isn't pulled back if it is shown again.
    if (firstShow) {
        firstShow = false;
        CenterWindow(parentWidget(), this);
    }
    // Hides the axis settings when the document has no axis symmetry. The hidden controls keep
    // their loaded values, and Entry still reads them.
    groupAxis->setVisible(doc.AxisSym);
    QDialog::showEvent(event);
}

void TFormSetUp::UpdatePreviews() {
    previewPoints->update();
    previewMarks->update();
    previewAxis->update();
}

// Takes a snapshot, so that the values checked are the very ones applied. Lists starting at 1 get
// their index raised by one, the digits list starts at 0 and doesn't, and the texts stay
// unconverted for CheckOptions.
OptionsEntry TFormSetUp::Entry() const {
    OptionsEntry e;
    e.xMax = editXSize->text();
    e.yMin = editYSizeMin->text();
    e.yMax = editYSizeMax->text();
    e.geomZero = editGeomZero->text();
    e.scaleByY = editScaleByY->text();
    e.digits = comboNDigits->currentIndex();
    e.pointShape = comboPointShape->currentIndex() + 1;
    e.pointSize = comboPointSize->currentIndex() + 1;
    e.pointWidth = comboPointWidth->currentIndex() + 1;
    e.markSize = comboLineMark->currentIndex() + 1;
    e.axisSnap = comboAxisRuler->currentText();
    e.marginVisible = checkRulerVisible->isChecked();
    return e;
}

// Expects an entry that CheckOptions has passed, as conversion results are not looked at here. It
// runs on each accepted OK, so an undo step is stored even if no value differs.
void TFormSetUp::Apply(const OptionsEntry &e) {
    float value = 0;
    // Must come before the first assignment, or the undo state would already hold new values.
    doc.StoreUndo();
    Convert(e.xMax, doc.PageSize.Width);
    Convert(e.yMin, doc.PageSize.YFrom);
    Convert(e.yMax, doc.PageSize.YTo);
    Convert(e.scaleByY, doc.YScale);
    Convert(e.geomZero, value);
    doc.GeomZero = value;
    doc.PointShape = e.pointShape;
    doc.PointSize = e.pointSize;
    doc.PointWidth = e.pointWidth;
    doc.LineMark = e.markSize;
    // The clamp keeps the number in 0 to 6 whatever the entry holds, so the narrowing cast can't
    // lose anything.
    doc.NDigitsXY = std::uint16_t(std::clamp(e.digits, 0, 6));
    // toInt gives 0 for text that isn't a number; the list filled by Numbers(1, 20) offers none.
    doc.AxisSnapPixels = e.axisSnap.toInt();
    doc.ShowAxisSnapBand = e.marginVisible;
    // Called last, when all the new settings are in place.
    doc.Changed();
}

// Both ways of closing pass through here. On a failed check it returns without calling the base
// class, so the dialog stays open with the user's texts. Cancel skips both the check and Apply,
// leaving the document as it was.
void TFormSetUp::done(int result) {
    if (result == QDialog::Accepted) {
        const OptionsEntry entry = Entry();
        if (const QString error = CheckOptions(entry); !error.isEmpty()) {
            ErrorBox(this, error, Caption);
            return;
        }
        Apply(entry);
    }
    QDialog::done(result);
}

// The form is a local, so its destructor brings the mode keys back before the caller continues.
bool EditOptions(QWidget *owner, DwgComplete &document) {
    TFormSetUp form(owner, document);
    return form.exec() == QDialog::Accepted;
}
