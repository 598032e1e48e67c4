#include "LongListView.h"

#include <QAbstractItemModel>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>

LongListView::LongListView(QWidget *parent) : QAbstractScrollArea(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    verticalScrollBar()->setSingleStep(1);
}

void LongListView::setModel(QAbstractItemModel *model)
{
    if (m_model)
        m_model->disconnect(this);
    m_model = model;
    if (model) {
        const auto changed = [this] { rowsChanged(); };
        connect(model, &QAbstractItemModel::modelReset, this, [this] { listReset(); });
        connect(model, &QAbstractItemModel::rowsInserted, this, changed);
        connect(model, &QAbstractItemModel::rowsRemoved, this, changed);
        connect(model, &QAbstractItemModel::layoutChanged, this, changed);
        connect(model, &QAbstractItemModel::dataChanged, this, [this] { viewport()->update(); });
    }
    listReset();
}

int LongListView::rowCount() const
{
    return m_model ? m_model->rowCount() : 0;
}

int LongListView::firstShownRow() const
{
    return verticalScrollBar()->value();
}

int LongListView::rowHeight() const
{
    if (m_rowHeight < 0) {
        if (rowCount() == 0)
            return fontMetrics().height();
        m_rowHeight = std::max(1, m_delegate.sizeHint(rowOption(), m_model->index(0, 0)).height());
    }
    return m_rowHeight;
}

int LongListView::rowsInSight() const
{
    return std::max(1, viewport()->height() / rowHeight());
}

void LongListView::setCurrentRow(int row)
{
    const int count = rowCount();
    if (count == 0) {
        m_current = -1;
        viewport()->update();
        return;
    }
    m_current = std::clamp(row, 0, count - 1);
    m_selected = true;
    // Brought into sight.
    QScrollBar *bar = verticalScrollBar();
    if (m_current < bar->value())
        bar->setValue(m_current);
    else if (m_current >= bar->value() + rowsInSight())
        bar->setValue(m_current - rowsInSight() + 1);
    viewport()->update();
}

void LongListView::listReset()
{
    m_current = hasFocus() && rowCount() > 0 ? 0 : -1;
    m_selected = false;
    rowsChanged();
    verticalScrollBar()->setValue(0);
}

void LongListView::rowsChanged()
{
    m_rowHeight = -1;
    const int count = rowCount();
    if (m_current >= count)
        m_current = count - 1;
    updateScrollBar();
    viewport()->update();
}

void LongListView::updateScrollBar()
{
    QScrollBar *bar = verticalScrollBar();
    const int inSight = rowsInSight();
    bar->setPageStep(inSight);
    bar->setRange(0, std::max(0, rowCount() - inSight));
}

QStyleOptionViewItem LongListView::rowOption() const
{
    // As an item view prepares its items.
    QStyleOptionViewItem option;
    option.initFrom(this);
    option.state &= ~(QStyle::State_MouseOver | QStyle::State_HasFocus);
    if (!hasFocus())
        option.state &= ~QStyle::State_Active;
    option.font = font();
    option.fontMetrics = fontMetrics();
    option.displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    option.decorationPosition = QStyleOptionViewItem::Left;
    option.decorationAlignment = Qt::AlignCenter;
    const int icon = style()->pixelMetric(QStyle::PM_ListViewIconSize, nullptr, this);
    option.decorationSize = QSize(icon, icon);
    option.textElideMode = Qt::ElideRight;
    option.showDecorationSelected = style()->styleHint(QStyle::SH_ItemView_ShowDecorationSelected, nullptr, this);
    option.locale = locale();
    option.locale.setNumberOptions(QLocale::OmitGroupSeparator);
    option.widget = this;
    return option;
}

void LongListView::paintEvent(QPaintEvent *)
{
    if (!m_model)
        return;
    QPainter painter(viewport());
    const int count = rowCount();
    const int height = rowHeight();
    const int width = viewport()->width();
    QStyleOptionViewItem option = rowOption();
    const QStyle::State plain = option.state;
    for (int row = firstShownRow(), y = 0; row < count && y < viewport()->height(); ++row, y += height) {
        option.rect = QRect(0, y, width, height);
        option.state = plain;
        if (row == m_current) {
            if (m_selected)
                option.state |= QStyle::State_Selected;
            if (hasFocus())
                option.state |= QStyle::State_HasFocus;
        }
        m_delegate.paint(&painter, option, m_model->index(row, 0));
    }
}

void LongListView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    updateScrollBar();
}

void LongListView::keyPressEvent(QKeyEvent *event)
{
    const int page = rowsInSight();
    const int from = m_current < 0 ? firstShownRow() : m_current;
    switch (event->key()) {
    case Qt::Key_Up:
        setCurrentRow(m_current < 0 ? from : from - 1);
        break;
    case Qt::Key_Down:
        setCurrentRow(m_current < 0 ? from : from + 1);
        break;
    case Qt::Key_PageUp:
        setCurrentRow(from - page);
        break;
    case Qt::Key_PageDown:
        setCurrentRow(from + page);
        break;
    case Qt::Key_Home:
        setCurrentRow(0);
        break;
    case Qt::Key_End:
        setCurrentRow(rowCount() - 1);
        break;
    default:
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    event->accept();
}

void LongListView::mousePressEvent(QMouseEvent *event)
{
    const int row = firstShownRow() + int(event->position().y()) / rowHeight();
    if (event->button() == Qt::LeftButton && row < rowCount())
        setCurrentRow(row);
    event->accept();
}

void LongListView::focusInEvent(QFocusEvent *event)
{
    QAbstractScrollArea::focusInEvent(event);
    // Focus from the keyboard frames the first row in sight, so the arrow keys start there.
    if (m_current < 0 && rowCount() > 0 && event->reason() != Qt::MouseFocusReason) {
        m_current = firstShownRow();
        m_selected = false;
    }
    viewport()->update();
}

void LongListView::focusOutEvent(QFocusEvent *event)
{
    QAbstractScrollArea::focusOutEvent(event);
    viewport()->update();
}

void LongListView::changeEvent(QEvent *event)
{
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        m_rowHeight = -1;
        updateScrollBar();
    }
}

void LongListView::scrollContentsBy(int, int)
{
    viewport()->update();
}
