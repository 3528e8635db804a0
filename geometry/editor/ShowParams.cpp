/*
 * Keeps a floating list with one row per parameter set; clicking a row selects the blocks or
 * bounds that carry its key. LoadParamList builds the rows, then Repaint turns clickedKey and
 * selectionKeys into two flags on each item, which the delegate reads when it paints. While
 * clickedKey is set no disc shows, so ProceedEvent clears it first. The mode callback is asked
 * again at each load, selection event and click, but the rows follow a changed mode only after a
 * reload.
 */
#include "geometry/editor/ShowParams.h"

#include "foundation/Utils.h"
#include "geometry/editor/DrawProc.h"
#include "geometry/model/DwComplete.h"

#include <QCloseEvent>
#include <QListWidget>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace {

enum : int { KeyRole = Qt::UserRole, HighlightRole, DiscRole };

// The key's items highlighted, the text 12 pixels in, a blue disc for the keys of
// the selection and a closing line under each item.
class ParamItemDelegate final : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override {
        return QSize(QStyledItemDelegate::sizeHint(option, index).width(), 16);
    }

    // The base paint is not called, so the view's own selection look never appears; the highlight
    // comes from HighlightRole.
    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override {
        const QRect r = option.rect;
        const QPalette &pal = option.palette;
        const bool highlighted = index.data(HighlightRole).toBool();
        p->save();
        p->fillRect(r, highlighted ? pal.highlight() : QBrush(QColor(192, 220, 192)));
        if (index.data(DiscRole).toBool()) {
            p->setBrush(Qt::blue);
            p->setPen(Qt::NoPen);
            // With r.left() at 0 the disc spans x 2 to 10, clear of the text that starts at 12.
            p->drawEllipse(QRect(r.left() + 2, r.center().y() - 4, 8, 8));
        }
        p->setPen(highlighted ? pal.highlightedText().color() : pal.text().color());
        const QString item = index.data(Qt::DisplayRole).toString();
        // Shows what follows the first semicolon: "3;a;b" gives "a;b". Without a semicolon indexOf
        // returns -1 and the whole string is drawn.
        p->drawText(r.adjusted(12, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, item.mid(item.indexOf(QLatin1Char(';')) + 1));
        p->setPen(Qt::black);
        p->drawLine(r.left(), r.bottom(), r.right(), r.bottom());
        p->restore();
    }
};

bool AnyBlockWithoutParams(const DwgComplete &document) {
    for (int i = 1; i <= document.ContourCount; ++i)
        if (document.IsBlock(i) && document.Contours[i].ParamKey == 0) return true;
    return false;
}

}  // namespace

// In the body, mode names the parameter, which has already been moved from, so it must not be
// called here. The list stays empty until LoadParamList runs.
TFormShowParams::TFormShowParams(const BlockParamHost &host, DwgComplete &document, std::function<int()> mode,
                                 QWidget *pageWindow)
    : QWidget(pageWindow, Qt::Tool), host(host), document(document), mode(std::move(mode)) {
    setObjectName(QStringLiteral("FormShowParams"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    listBoxParams = new QListWidget(this);
    listBoxParams->setObjectName(QStringLiteral("ListBoxParams"));
    listBoxParams->setItemDelegate(new ParamItemDelegate(listBoxParams));
    listBoxParams->setUniformItemSizes(true);
    listBoxParams->setStyleSheet(QStringLiteral("QListWidget { background: rgb(192, 220, 192); }"));
    listBoxParams->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(listBoxParams);
    resize(203, 560);
    connect(listBoxParams, &QListWidget::itemClicked, this,
            [this](QListWidgetItem *item) { ListBoxParamsClick(listBoxParams->row(item)); });
    if (host.RegisterWindow) {
        host.RegisterWindow(this, pageWindow);
        registered = true;
    }
}

TFormShowParams::~TFormShowParams() { Close(); }

// Can run twice, since the destructor calls it again; by then registered is false and the host is
// not told a second time. It does not close the widget itself but lets the next close event
// through.
void TFormShowParams::Close() {
    if (registered && host.UnregisterWindow) host.UnregisterWindow(this);
    registered = false;
    canClose = true;
}

void TFormShowParams::LoadParamList() {
    const bool bounds = mode() == 2;
    setWindowTitle(bounds ? QStringLiteral("Bounds Parameters") : QStringLiteral("Blocks Parameters"));
    listBoxParams->clear();
    bool anyWithout = false;
    if (bounds)
        document.IsBoundsParamKeyUsed(0, anyWithout);
    else
        anyWithout = AnyBlockWithoutParams(document);
    QStringList items;
    if (anyWithout) items << QStringLiteral("0;<No Parameters>");
    const std::vector<ParamRecType> &table = bounds ? document.BoundParams : document.BlockParams;
    const int count = bounds ? document.BoundParamCount : document.BlockParamCount;
    // The tables are used from index 1. Records with keys 1, 2 and 5 in table order give rows 5,
    // 2, 1, below the key 0 row if there is one.
    for (int i = count; i >= 1; --i)
        items << QString::number(table[std::size_t(i)].ParKey) + QLatin1Char(';') + table[std::size_t(i)].ParText;
    for (const QString &text : items) {
        auto *item = new QListWidgetItem(text, listBoxParams);
        item->setData(KeyRole, text.section(QLatin1Char(';'), 0, 0));
        item->setToolTip(text.mid(text.indexOf(QLatin1Char(';')) + 1));
    }
    Repaint();
}

// Kind 2 needs no branch: with both fields emptied, the final Repaint removes the highlight and
// the discs.
void TFormShowParams::ProceedEvent(int kind) {
    clickedKey.clear();
    selectionKeys.clear();
    if (kind == 0) LoadParamList();
    if (kind == 1) {
        if (mode() == 2)
            document.GetSelectedBoundsParamKeys(selectionKeys);
        else
            selectionKeys = document.GetSelectedBlocksParamKeys();
    }
    Repaint();
}

void TFormShowParams::ListBoxParamsClick(int row) {
    QListWidgetItem *item = listBoxParams->item(row);
    if (!item) return;
    clickedKey = item->data(KeyRole).toString();
    SendModeEvent(MeBlockParamClicked);
    const auto key = std::uint16_t(clickedKey.toUInt());
    {
        // The pause covers just the change of selection; the inner scope ends it before the list
        // and the drawing are repainted.
        const HoverPause pause(document);
        if (mode() == 2)
            document.SelectByBoundsParamKey(key);
        else
            document.SelectBlocksByParamKey(key);
    }
    Repaint();
    document.Redraw();
    if (OnKeySelected) OnKeySelected();
}

void TFormShowParams::Repaint() {
    for (int row = 0; row < listBoxParams->count(); ++row) {
        QListWidgetItem *item = listBoxParams->item(row);
        const QString key = item->data(KeyRole).toString();
        item->setData(HighlightRole, key == clickedKey);
        // Keys are matched as text, and a clicked key suppresses the discs even for rows whose key
        // is in selectionKeys.
        item->setData(DiscRole, clickedKey.isEmpty() && InCommaList(key, selectionKeys));
    }
    listBoxParams->viewport()->update();
}

void TFormShowParams::closeEvent(QCloseEvent *event) {
    if (!canClose) {
        event->ignore();
        hide();
        return;
    }
    event->accept();
}
