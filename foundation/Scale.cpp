/*
 * Shrinks or enlarges forms by one program-wide factor and gives their text controls a font to
 * match. ScaleForm turns the factor into a whole-number ratio, applies it to the hand-placed
 * children and then to the form, and ends with ScaleFonts, which asks ScaledFont for size and
 * family. The factor has to be set before a form is scaled. Scaling starts from the current
 * geometry, so a second ScaleForm call scales the form again. FitFormToScreen works from the
 * screen size alone and ignores the factor.
 */
#include "foundation/Scale.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
#include <QTextEdit>
#include <QToolButton>
#include <QWidget>

#include <cmath>

namespace {

double &Factor() {
    static double factor = 1.0;
    return factor;
}

// The negated comparison makes a NaN factor count as 1, so such a factor leaves forms and fonts
// alone.
bool FactorIsOne() { return !(std::fabs(Factor() - 1.0) > 0.001); }

// Rounded m * value / d, as the form scaling of the original design tool did it.
int MulDiv(int value, int m, int d) { return int(std::lround(double(value) * m / d)); }

bool TakesScaledFont(QWidget *w) {
    // QToolButton derives from QAbstractButton, so it has to be tested first; otherwise icon-only
    // tool buttons would pass the general button test below.
    if (auto *tool = qobject_cast<QToolButton *>(w))
        return !tool->text().trimmed().isEmpty();
    return qobject_cast<QAbstractButton *>(w) || qobject_cast<QGroupBox *>(w) ||
           qobject_cast<QTabWidget *>(w) || qobject_cast<QTabBar *>(w) ||
           qobject_cast<QLineEdit *>(w) || qobject_cast<QComboBox *>(w) ||
           qobject_cast<QLabel *>(w) || qobject_cast<QAbstractItemView *>(w) ||
           qobject_cast<QTextEdit *>(w) || qobject_cast<QPlainTextEdit *>(w);
}

bool IsInternal(const QObject *o) { return o->objectName().startsWith(QLatin1String("qt_")); }

// Scales the geometry of the children placed by hand (not managed by a layout) and
// descends into plain containers only: the insides of composite controls (scroll
// bars, viewports, spin box editors) belong to those controls.
void ScaleChildren(QWidget *parent, int m, int d) {
    QLayout *layout = parent->layout();
    for (QObject *o : parent->children()) {
        auto *w = qobject_cast<QWidget *>(o);
        if (!w || w->isWindow() || IsInternal(w))
            continue;
        // A child managed by the parent's layout keeps its geometry, since the layout would
        // overwrite it; without a layout each child counts as placed by hand.
        if (!layout || layout->indexOf(w) < 0) {
            QRect g = w->geometry();
            w->setGeometry(MulDiv(g.x(), m, d), MulDiv(g.y(), m, d), MulDiv(g.width(), m, d),
                           MulDiv(g.height(), m, d));
        }
        // Tab pages sit inside a stacked widget that belongs to the tab control, so they are
        // reached through widget(i) and not through children().
        if (auto *tabs = qobject_cast<QTabWidget *>(w)) {
            for (int i = 0; i < tabs->count(); ++i)
                ScaleChildren(tabs->widget(i), m, d);
        } else if (qobject_cast<QGroupBox *>(w) || w->metaObject() == &QWidget::staticMetaObject ||
                   w->metaObject() == &QFrame::staticMetaObject) {
            // The meta-object test is exact: a subclass with its own meta-object is not entered,
            // while a subclass of QGroupBox is.
            ScaleChildren(w, m, d);
        }
    }
}

}  // namespace

void SetScaleFactor(double factor) { Factor() = factor; }

double GetScaleFactor() { return Factor(); }

void ScaleForm(QWidget *form, int designFontSize) {
    if (!form || FactorIsOne())
        return;
    // Factor 1.25 gives 1190, so a width of 200 becomes 200 * 1000 / 1190, rounded to 168.
    const double d = std::nearbyint(Factor() * 952.380952380952381);
    // Keeps the divisor at 1 or more and the conversion to int in range.
    if (!std::isfinite(d) || d < 1 || d > 1e6)
        return;
    const int m = 1000, div = int(d);
    // At factor 1.05 the divisor is exactly 1000 and the geometry stays, but the fonts are still
    // scaled.
    if (div != m) {
        ScaleChildren(form, m, div);
        form->resize(MulDiv(form->width(), m, div), MulDiv(form->height(), m, div));
    }
    ScaleFonts(form, designFontSize);
}

void FitFormToScreen(QWidget *form) {
    QScreen *screen = QGuiApplication::primaryScreen();
    if (!form || !screen)
        return;
    // A 1920 x 1080 screen allows a form of up to 1632 x 918.
    const QSize s = screen->geometry().size();
    const int maxWidth = int(std::nearbyint(s.width() * 0.85));
    const int maxHeight = int(std::nearbyint(s.height() * 0.85));
    if (form->width() > maxWidth || form->height() > maxHeight)
        form->resize(std::min(form->width(), maxWidth), std::min(form->height(), maxHeight));
}

ScaledFontSpec ScaledFont(int size) {
    ScaledFontSpec spec;
    if (FactorIsOne() || !(Factor() > 0))
        return spec;
    // Size 10 at factor 1.5 gives 6.67, rounded to 7, which is below 8 and so also selects Arial.
    double scaled = std::nearbyint(size / Factor());
    if (!std::isfinite(scaled) || std::fabs(scaled) > 1000)
        return spec;
    spec.size = int(scaled);
    if (spec.size < 8)
        spec.name = "Arial";
    return spec;
}

void ScaleFonts(QWidget *form, int designFontSize) {
    if (!form || designFontSize == 0)
        return;
    const ScaledFontSpec spec = ScaledFont(designFontSize);
    if (spec.name.isEmpty() && spec.size <= 0)
        return;
    for (QWidget *w : form->findChildren<QWidget *>()) {
        if (IsInternal(w) || !TakesScaledFont(w))
            continue;
        // Setting the font on the widget itself stops it following its parent's.
        QFont font = w->font();
        if (!spec.name.isEmpty())
            font.setFamily(spec.name);
        if (spec.size > 0)
            font.setPointSize(spec.size);
        w->setFont(font);
    }
}
