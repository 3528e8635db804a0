/*
 * Copies the selected objects by shifting, rotating or mirroring them, and runs the modeless
 * window that collects the parameters. The window holds its input as plain text; Request packs it
 * and ExecuteCopy parses and checks it, so a wrong entry is reported only on execution. The
 * document is changed only once these checks have passed, and the number of copy steps made
 * decides the next stage. The shared memory object is filled by Remember when a window closes or
 * is destroyed, and the next window's constructor and first show read it back.
 */
#include "geometry/editor/MoveRot.h"

#include "foundation/FDialogs.h"
#include "foundation/Utils.h"
#include "geometry/editor/SingleRange.h"
#include "geometry/model/DwComplete.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// What the window remembers between openings.
struct CopyMemory {
    int page = CopyPageCopy;
    QString directions;  // letters U, D, L, R
    QString repeatCopy = QStringLiteral("1");
    QString step;
    QString angle;
    QString repeatRotate;
    int flip = 0;
    // A negative offset counts as no stored position, and showEvent then leaves the placement
    // alone.
    int offsetX = -1;
    int offsetY = -1;
};
CopyMemory memory;

const QString CopyCaption = QStringLiteral("Copy Objects");

// Accepts whole numbers from 1 to highest with spaces around them. Empty text, "2.5" and "0" all
// fail, and count is then not to be used.
bool ReadCount(const QString &text, int highest, int &count) {
    bool ok = false;
    count = text.trimmed().toInt(&ok);
    return ok && count >= 1 && count <= highest;
}

// The displacement of each direction in document coordinates (Y down).
struct DirectionStep {
    int bit;
    double dx, dy;
};
constexpr DirectionStep DirectionSteps[] = {
    {CopyUp, 0, -1}, {CopyDown, 0, 1}, {CopyLeft, -1, 0}, {CopyRight, 1, 0}};

// The copies furthest away along each checked direction stay storable.
bool CopiesFit(const ModelBox &reach, int directions, double furthest) {
    for (const DirectionStep &d : DirectionSteps) {
        if (!(directions & d.bit)) continue;
        if (!SpanFitsSingle(reach.minX, reach.maxX, 1.0, d.dx * furthest) ||
            !SpanFitsSingle(reach.minY, reach.maxY, 1.0, d.dy * furthest))
            return false;
    }
    return true;
}

} // namespace

// The checks come first and return before the undo step is stored or redrawing is suspended, so a
// refused parameter needs no cleanup. Only the fields of the requested page are read: a bad angle
// does not stop a copy in a direction.
QString ExecuteCopy(DwgComplete &doc, const CopyRequest &r, int &copies) {
    copies = 0;
    if (doc.CountSelected(QStringLiteral("L,A,S")) == 0) return QStringLiteral("No object selected.");
    int count = 0;
    float step = 0, angle = 0;
    double cx = 0, cy = 0;
    switch (r.page) {
    case CopyPageCopy: {
        if (r.directions == 0) return QStringLiteral("No direction selected.");
        if (!ReadCount(r.repeatCopy, 999, count)) return QStringLiteral("Invalid number of repetitions.");
        bool ok = false;
        TextToSingle(r.step, step, ok);
        if (!ok || step <= 0) return QStringLiteral("Invalid step.");
        bool any = false;
        ModelBox reach;
        // Without bounds there is nothing to test, so reach is used only when any has been set.
        doc.GetFlaggedBounds(Of::Selected, any, reach);
        if (any && !CopiesFit(reach, r.directions, double(count) * step))
            return QStringLiteral("Invalid step.");
        break;
    }
    case CopyPageRotate: {
        // Marker 1 holds the centre for both rotating and flipping; it must have been placed
        // before Execute.
        if (!doc.IsMarkerSet(1)) return QStringLiteral("Rotation center not selected.");
        bool ok = false;
        TextToSingle(r.angle, angle, ok);
        // The sign gives the sense of rotation and full turns of 360 either way are accepted; only
        // 0 within the range is refused.
        if (!ok || angle < -360 || angle > 360 || angle == 0) return QStringLiteral("Invalid angle.");
        if (!ReadCount(r.repeatRotate, 99, count)) return QStringLiteral("Invalid number of repetitions.");
        break;
    }
    // Any page number other than copy and rotate is handled as a flip. It makes a single mirrored
    // copy, so no repetition is read.
    default:
        if (!doc.IsMarkerSet(1)) return QStringLiteral("Flip center not selected.");
        count = 1;
        break;
    }
    if (r.page != CopyPageCopy) {
        float mx = 0, my = 0;
        doc.GetMarker(1, mx, my);
        cx = mx;
        cy = my;
    }

    // From here on there is no early return: the suspend count has to be lowered again below,
    // whatever happens in the loop. The undo state and the object counts are taken before the
    // first copy, while the document still holds only the old objects.
    ++doc.RedrawSuspend;
    doc.StoreUndo();
    doc.DwgEdgeTop::RememberCounts();
    QString error;
    // The first error ends the loop, so later repetitions are not tried.
    for (int i = 1; i <= count && error.isEmpty(); ++i) {
        bool made = false;
        if (r.page == CopyPageCopy) {
            // Each offset is measured from the originals, which stay selected until the loop is
            // over, and not from the previous copy. With a step of 2.5 the third round uses 7.5,
            // which for CopyUp gives a dy of -7.5. Multiplying also avoids the rounding that
            // repeated adding would pile up.
            const double offset = double(i) * step;
            for (const DirectionStep &d : DirectionSteps) {
                // Once a direction fails, the remaining directions of the same round are skipped
                // as well.
                if (!(r.directions & d.bit) || !error.isEmpty()) continue;
                doc.CopySelected('C', error, 0, 0, 0, d.dx * offset, d.dy * offset);
                // One successful direction is enough for the round to count, even if the next one
                // fails.
                made = made || error.isEmpty();
            }
        } else if (r.page == CopyPageRotate) {
            // The angle is a multiple too: 3 repetitions of 30 degrees place copies at 30, 60 and
            // 90 degrees from the originals.
            doc.CopySelected('R', error, double(i) * angle, cx, cy, 0, 0);
            made = error.isEmpty();
        } else {
            doc.CopySelected(r.flip == 0 ? 'V' : 'H', error, 0, cx, cy, 0, 0);
            made = error.isEmpty();
        }
        // Rounds are counted, not objects: 3 repetitions in two directions give 3 copies, however
        // many objects are selected.
        if (made) ++copies;
    }
    if (copies > 0) {
        // The originals lose their selection before the new objects receive it, so a following
        // Execute works on the copies just made.
        doc.UnselectAll(false);
        doc.DwgEdgeTop::SelectAddedObjects();
        doc.UpdatePointMarks(false);
    }
    // Copies that were all refused changed nothing: no undo step for them.
    if (!error.isEmpty()) doc.WithdrawUndo();
    // The suspension is lifted before the redraw, so that the whole operation is drawn once, by
    // this call.
    --doc.RedrawSuspend;
    if (copies > 0) doc.Redraw();
    return error;
}

// Builds the controls from the remembered values. Closing only hides the window because
// WA_DeleteOnClose is off; deleting it is left to the owner or to the parent page. The signals are
// connected last, so filling in the controls calls none of the handlers.
TFormCopyRotate::TFormCopyRotate(QWidget *page, DwgComplete &doc, const QString &lengthUnit)
    : QWidget(page, Qt::Tool), page(page), doc(doc) {
    setObjectName(QStringLiteral("FormCopyRotate"));
    setWindowTitle(QStringLiteral("Copy objects"));
    setAttribute(Qt::WA_DeleteOnClose, false);

    // The fields start as children of the window; the layout of the tab page that takes them makes
    // them children of that page.
    auto edit = [this](const char *name, const QString &text) {
        auto *e = new QLineEdit(text, this);
        e->setObjectName(QLatin1String(name));
        e->setMaximumWidth(80);
        return e;
    };
    auto check = [this](const char *name, const char *text, const QChar letter) {
        auto *c = new QCheckBox(QLatin1String(text), this);
        c->setObjectName(QLatin1String(name));
        c->setChecked(memory.directions.contains(letter));
        return c;
    };

    pageControl = new QTabWidget(this);
    pageControl->setObjectName(QStringLiteral("PageControlCopy"));

    auto *copyPage = new QWidget(pageControl);
    copyPage->setObjectName(QStringLiteral("TabSheetCopy"));
    editRepeatCopy = edit("EditRepeatCopy", memory.repeatCopy);
    editStepCopy = edit("EditStepCopy", memory.step);
    labelStepUnit = new QLabel(lengthUnit, this);
    labelStepUnit->setObjectName(QStringLiteral("LabelStepUnit"));
    auto *direction = new QGroupBox(QStringLiteral("Direction"), copyPage);
    direction->setObjectName(QStringLiteral("GroupBoxDirection"));
    // The labels count Y upwards while the document counts it downwards, so "+Y" stands for CopyUp
    // with a dy of -1.
    checkUp = check("CheckBoxUp", "+Y", QLatin1Char('U'));
    checkDown = check("CheckBoxDown", "-Y", QLatin1Char('D'));
    checkLeft = check("CheckBoxLeft", "-X", QLatin1Char('L'));
    checkRight = check("CheckBoxRight", "+X", QLatin1Char('R'));
    auto *directionGrid = new QGridLayout(direction);
    directionGrid->addWidget(checkUp, 0, 1);
    directionGrid->addWidget(checkLeft, 1, 0);
    directionGrid->addWidget(checkRight, 1, 2);
    directionGrid->addWidget(checkDown, 2, 1);
    auto *copyGrid = new QGridLayout(copyPage);
    copyGrid->addWidget(new QLabel(QStringLiteral("Repeat"), copyPage), 0, 0);
    copyGrid->addWidget(editRepeatCopy, 0, 1);
    copyGrid->addWidget(new QLabel(QStringLiteral("times"), copyPage), 0, 2);
    copyGrid->addWidget(new QLabel(QStringLiteral("Step"), copyPage), 1, 0);
    copyGrid->addWidget(editStepCopy, 1, 1);
    copyGrid->addWidget(labelStepUnit, 1, 2);
    copyGrid->addWidget(direction, 2, 0, 1, 3);
    pageControl->addTab(copyPage, QStringLiteral("Copy"));

    auto *rotatePage = new QWidget(pageControl);
    rotatePage->setObjectName(QStringLiteral("TabSheetRotate"));
    editRepeatRotate = edit("EditRepeatRotate", memory.repeatRotate);
    editAngleRotate = edit("EditAngleRotate", memory.angle);
    auto *rotateGrid = new QGridLayout(rotatePage);
    rotateGrid->addWidget(new QLabel(QStringLiteral("Repeat"), rotatePage), 0, 0);
    rotateGrid->addWidget(editRepeatRotate, 0, 1);
    rotateGrid->addWidget(new QLabel(QStringLiteral("times"), rotatePage), 0, 2);
    rotateGrid->addWidget(new QLabel(QStringLiteral("Angle"), rotatePage), 1, 0);
    rotateGrid->addWidget(editAngleRotate, 1, 1);
    rotateGrid->addWidget(new QLabel(QStringLiteral("degr."), rotatePage), 1, 2);
    rotateGrid->setRowStretch(2, 1);
    pageControl->addTab(rotatePage, QStringLiteral("Rotate"));

    auto *flipPage = new QWidget(pageControl);
    flipPage->setObjectName(QStringLiteral("TabSheetFlip"));
    auto *flipBox = new QGroupBox(QStringLiteral("Flip"), flipPage);
    flipBox->setObjectName(QStringLiteral("RadioGroupFlip"));
    radioFlipVertical = new QRadioButton(QStringLiteral("Flip vertical"), flipBox);
    radioFlipVertical->setObjectName(QStringLiteral("RadioFlipVertical"));
    radioFlipHorizontal = new QRadioButton(QStringLiteral("Flip horizontal"), flipBox);
    radioFlipHorizontal->setObjectName(QStringLiteral("RadioFlipHorizontal"));
    (memory.flip == 0 ? radioFlipVertical : radioFlipHorizontal)->setChecked(true);
    auto *flipLayout = new QVBoxLayout(flipBox);
    flipLayout->addWidget(radioFlipVertical);
    flipLayout->addWidget(radioFlipHorizontal);
    auto *flipPageLayout = new QVBoxLayout(flipPage);
    flipPageLayout->addWidget(flipBox);
    flipPageLayout->addStretch();
    pageControl->addTab(flipPage, QStringLiteral("Flip"));
    // This is done before currentChanged is connected; otherwise restoring the page would already
    // run the stage handler.
    pageControl->setCurrentIndex(memory.page);

    auto *stages = new QGroupBox(QStringLiteral("Stages"), this);
    stages->setObjectName(QStringLiteral("GroupBoxStages"));
    auto button = [stages](const char *name, const char *text, bool checkable) {
        auto *b = new QPushButton(QLatin1String(text), stages);
        b->setObjectName(QLatin1String(name));
        b->setCheckable(checkable);
        return b;
    };
    buttonSelectObjects = button("ButtonSelectObjects", "Select objects", true);
    buttonSelectCenter = button("ButtonSelectCenter", "Select center", true);
    buttonEnterParam = button("ButtonEnterParam", "Enter param", true);
    buttonExecute = button("ButtonExecute", "Execute", false);
    // The group keeps exactly one stage button down after a click. Execute stays out of it, as it
    // is an action and not a stage.
    auto *group = new QButtonGroup(this);
    group->setExclusive(true);
    group->addButton(buttonSelectObjects);
    group->addButton(buttonSelectCenter);
    group->addButton(buttonEnterParam);
    auto *stageLayout = new QVBoxLayout(stages);
    stageLayout->setSpacing(2);
    stageLayout->addWidget(buttonSelectObjects);
    stageLayout->addWidget(buttonSelectCenter);
    stageLayout->addWidget(buttonEnterParam);
    stageLayout->addSpacing(8);
    stageLayout->addWidget(buttonExecute);
    stageLayout->addStretch();

    auto *buttonClose = new QPushButton(QStringLiteral("Close"), this);
    buttonClose->setObjectName(QStringLiteral("ButtonClose"));

    auto *top = new QHBoxLayout;
    top->addWidget(pageControl, 1);
    top->addWidget(stages);
    auto *bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(buttonClose);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(bottom);

    // Shared by the stage buttons and the page change. The window takes the new stage before the
    // callback runs, so an owner that asks CopyStage there gets the new value. The member is
    // written as this->doc because the bare name would mean the constructor's parameter, which is
    // not captured.
    auto pickStage = [this](int n) {
        if (n == 1) this->doc.Redraw();
        SetCopyStage(n);
        if (StageChanged) StageChanged(n);
    };
    connect(buttonSelectObjects, &QPushButton::clicked, this, [pickStage] { pickStage(1); });
    connect(buttonSelectCenter, &QPushButton::clicked, this, [pickStage] { pickStage(2); });
    connect(buttonEnterParam, &QPushButton::clicked, this, [pickStage] { pickStage(3); });
    connect(buttonExecute, &QPushButton::clicked, this, &TFormCopyRotate::Execute);
    connect(buttonClose, &QPushButton::clicked, this, &QWidget::close);
    // Once the window has been shown, another page means starting over with selecting objects.
    // Before that only the controls are adapted and the owner is not told.
    connect(pageControl, &QTabWidget::currentChanged, this, [this, pickStage] {
        if (shown)
            pickStage(1);
        else
            SetCopyStage(stage);
    });
    SetCopyStage(1);
}

TFormCopyRotate::~TFormCopyRotate() {
    // Covers a window deleted without having been closed; after a close the values are already
    // stored.
    if (!closed) Remember();
}

// Applies a stage to the controls without telling the owner; callers that need that call
// StageChanged themselves. Checking a button here raises no clicked signal, so pickStage is not
// entered again. A number outside 1 to 3 is stored but leaves the buttons as they are.
void TFormCopyRotate::SetCopyStage(int n) {
    stage = n;
    const int current = pageControl->currentIndex();
    // A plain copy is placed by direction and step and needs no centre.
    buttonSelectCenter->setVisible(current != CopyPageCopy);
    QPushButton *down = n == 1 ? buttonSelectObjects : n == 2 ? buttonSelectCenter : buttonEnterParam;
    if (n >= 1 && n <= 3) down->setChecked(true);
    // The parameters of all three pages can be edited only in stage 3; in the other stages they
    // show their values but are disabled.
    const bool editing = n == 3;
    for (QWidget *w : {static_cast<QWidget *>(editRepeatCopy), static_cast<QWidget *>(editStepCopy),
                       static_cast<QWidget *>(checkUp), static_cast<QWidget *>(checkDown),
                       static_cast<QWidget *>(checkLeft), static_cast<QWidget *>(checkRight),
                       static_cast<QWidget *>(editRepeatRotate),
                       static_cast<QWidget *>(editAngleRotate),
                       static_cast<QWidget *>(radioFlipVertical),
                       static_cast<QWidget *>(radioFlipHorizontal)})
        w->setEnabled(editing);
}

CopyRequest TFormCopyRotate::Request() const {
    CopyRequest r;
    r.page = pageControl->currentIndex();
    // The four boxes become a bit set: Up and Right together give 1 + 8 = 9.
    r.directions = (checkUp->isChecked() ? CopyUp : 0) | (checkDown->isChecked() ? CopyDown : 0) |
                   (checkLeft->isChecked() ? CopyLeft : 0) | (checkRight->isChecked() ? CopyRight : 0);
    r.repeatCopy = editRepeatCopy->text();
    r.step = editStepCopy->text();
    r.angle = editAngleRotate->text();
    r.repeatRotate = editRepeatRotate->text();
    r.flip = radioFlipHorizontal->isChecked() ? 1 : 0;
    return r;
}

void TFormCopyRotate::Execute() {
    int copies = 0;
    const QString error = ExecuteCopy(doc, Request(), copies);
    // Any copy made leads back to selecting objects, even if a later one failed; with none made
    // the user returns to the parameters. The error box comes last, so the window and its owner
    // already agree on the stage when it appears.
    SetCopyStage(copies > 0 ? 1 : 3);
    if (StageChanged) StageChanged(stage);
    if (!error.isEmpty()) ErrorBox(this, error, CopyCaption);
}

void TFormCopyRotate::CloseFromMode() {
    // Must be cleared before close, because closeEvent reads it to decide whether to call
    // ClosedByUser.
    closeEndsMode = false;
    close();
}

void TFormCopyRotate::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    // Only the first show restores the position; a window hidden and shown again stays where the
    // user left it.
    if (!firstShowPending) return;
    firstShowPending = false;
    if (memory.offsetX >= 0 && memory.offsetY >= 0) {
        // The stored offset is relative to the page, so the window follows a page that has moved:
        // with the page at 100,50 and an offset of 30,40 it opens at 130,90.
        const QPoint origin = page ? page->mapToGlobal(QPoint()) : QPoint();
        move(origin + QPoint(memory.offsetX, memory.offsetY));
    }
    // From now on a page change goes through pickStage.
    shown = true;
}

void TFormCopyRotate::Remember() {
    const QPoint origin = page ? page->mapToGlobal(QPoint()) : QPoint();
    // For a top-level window pos is in screen coordinates and includes the frame, just what move
    // expects, so reopening does not shift the window by the height of its title bar.
    const QPoint offset = pos() - origin;
    memory.offsetX = offset.x();
    memory.offsetY = offset.y();
    memory.page = pageControl->currentIndex();
    // The letters are rebuilt from empty, and the constructor looks each one up by itself, so
    // their order does not matter.
    memory.directions = QString();
    if (checkUp->isChecked()) memory.directions += QLatin1Char('U');
    if (checkDown->isChecked()) memory.directions += QLatin1Char('D');
    if (checkLeft->isChecked()) memory.directions += QLatin1Char('L');
    if (checkRight->isChecked()) memory.directions += QLatin1Char('R');
    memory.repeatCopy = editRepeatCopy->text();
    memory.step = editStepCopy->text();
    memory.angle = editAngleRotate->text();
    memory.repeatRotate = editRepeatRotate->text();
    memory.flip = radioFlipHorizontal->isChecked() ? 1 : 0;
}

void TFormCopyRotate::closeEvent(QCloseEvent *event) {
    QWidget::closeEvent(event);
    // Values are stored and the owner is told once per window object, since closed is not cleared
    // again. It is set before the callback, so a close made from inside ClosedByUser ends here,
    // and the destructor does not store a second time.
    if (closed) return;
    closed = true;
    Remember();
    if (closeEndsMode && ClosedByUser) ClosedByUser();
}

void TFormCopyRotate::keyPressEvent(QKeyEvent *event) {
    if (event->key() == Qt::Key_Escape) {
        // Escape takes the same way as the Close button, so it also ends the owning mode.
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}
