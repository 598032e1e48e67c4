#pragma once

#include <QAbstractScrollArea>
#include <QPointer>
#include <QStyledItemDelegate>

class QAbstractItemModel;

// The rows of a list model, one under the other, of which only those in sight
// are asked of the model and painted: showing, refilling or scrolling a list
// costs the same for ten rows as for five million. A list view keeps a place
// for every row and lays them all out again after every change of the list,
// which stopped the import screen for 20-37 ms after each step at a million
// rows (0.09-0.17 s at five million) and held 8 MB a list. Rows look as a list
// view draws them (the same item delegate). As there, the current row is
// framed while the view has the focus, and a click or the arrow, page, Home
// and End keys move it and select it.
class LongListView : public QAbstractScrollArea
{
    Q_OBJECT
public:
    explicit LongListView(QWidget *parent = nullptr);

    void setModel(QAbstractItemModel *model);
    QAbstractItemModel *model() const { return m_model; }

    // -1 when there is none (an empty list, or no focus yet).
    int currentRow() const { return m_current; }
    bool isCurrentRowSelected() const { return m_current >= 0 && m_selected; }
    // Makes row (kept within the list) the current row, selected, and brings it into sight.
    void setCurrentRow(int row);
    // The row at the top of the view.
    int firstShownRow() const;
    // The rows that fit whole in the view.
    int rowsInSight() const;
    int rowHeight() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void changeEvent(QEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    // A new list: shown from its first row, with no row chosen.
    void listReset();
    // After any other change of the model's rows: the current row and the scroll bar are kept within them.
    void rowsChanged();
    void updateScrollBar();
    int rowCount() const;
    QStyleOptionViewItem rowOption() const;

    QPointer<QAbstractItemModel> m_model;
    QStyledItemDelegate m_delegate;
    int m_current = -1;
    bool m_selected = false;      // the current row was chosen (clicked, or moved to by a key)
    mutable int m_rowHeight = -1; // measured from the first row, as a list view with uniform rows does
};
