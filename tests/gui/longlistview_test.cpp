/*
 * Shows the list view in a real window over a model that notes each row whose text is requested,
 * so the tests can judge what painting costs as well as what is displayed. A ShownList ties model
 * and view together, and each test builds its own, so no scroll position or current row passes
 * from one test to another. Expectations are worked out from rowsInSight() and rowHeight() rather
 * than from fixed pixel values.
 */
#include "LongListView.h"

#include <QAbstractListModel>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <set>

namespace {

// A list of any length that notes which rows were asked for.
class CountingModel : public QAbstractListModel
{
public:
    explicit CountingModel(int rows) : m_rows(rows) {}
    int rowCount(const QModelIndex &parent = QModelIndex()) const override { return parent.isValid() ? 0 : m_rows; }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role != Qt::DisplayRole || !index.isValid())
            return QVariant();
        // Requests for other roles return before this point, so the record holds text requests
        // only.
        asked.insert(index.row());
        return QStringLiteral("第%1行").arg(index.row());
    }
    void refill(int rows)
    {
        beginResetModel();
        m_rows = rows;
        endResetModel();
    }
    void dropLast(int count)
    {
        // Both ends are inclusive: dropping 500 of 1000 rows announces 500 to 999. The count must
        // be from 1 to m_rows, and m_rows may change only after this call.
        beginRemoveRows(QModelIndex(), m_rows - count, m_rows - 1);
        m_rows -= count;
        endRemoveRows();
    }
    // Mutable because data() is const; a set, so a row requested twice counts once.
    mutable std::set<int> asked;

private:
    int m_rows;
};

struct ShownList
{
    explicit ShownList(int rows) : model(rows)
    {
        view.resize(300, 200);
        view.setModel(&model);
        view.show();
        // An EXPECT, because gtest's ASSERT macros return from the function and cannot be used in
        // a constructor.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&view));
        view.setFocus(Qt::OtherFocusReason);
        QApplication::processEvents();
    }
    // Paints the view and returns the rows the painting asked for.
    std::set<int> paintedRows()
    {
        // Forgets earlier requests, so the result covers only the grab below, which paints before
        // it returns.
        model.asked.clear();
        (void)view.grab();
        return model.asked;
    }
    // Declared before the view, so the model exists when the view receives its address and
    // outlives it.
    CountingModel model;
    LongListView view;
};

TEST(LongListView, AsksTheModelOnlyForTheRowsInSight)
{
    constexpr int kRows = 5000000;
    ShownList list(kRows);
    const int inSight = list.view.rowsInSight();
    ASSERT_GT(inSight, 3);
    ASSERT_LT(inSight, 20);
    // The scroll value is the index of the top row: with 10 rows in sight the last page starts at
    // 4999990.
    EXPECT_EQ(list.view.verticalScrollBar()->maximum(), kRows - inSight);

    // Row 0 sets the height of every row; besides it, only the rows drawn (a part of one more).
    const auto onlyInSight = [&](int first) {
        for (const int row : list.paintedRows()) {
            if (row != 0) {
                EXPECT_GE(row, first);
                // Inclusive on purpose: from row 2500000 with 10 in sight, 2500010 is the partly
                // drawn row.
                EXPECT_LE(row, first + inSight);
            }
        }
    };
    onlyInSight(0);
    list.view.verticalScrollBar()->setValue(2500000);
    onlyInSight(2500000);
    // The range check also passes when nothing is painted; this proves that the top row really
    // was.
    EXPECT_TRUE(list.paintedRows().count(2500000));
    list.view.verticalScrollBar()->setValue(list.view.verticalScrollBar()->maximum());
    EXPECT_TRUE(list.paintedRows().count(kRows - 1)) << "the last row can be scrolled to";

    // Refilled with as many rows again: no row is asked for before the view is painted.
    list.model.asked.clear();
    list.model.refill(kRows);
    EXPECT_LE(list.model.asked.size(), 1U);
    // The view stood at the bottom before the refill, so this also shows that it went back to the
    // top.
    onlyInSight(0);
}

TEST(LongListView, KeysAndClicksMoveTheCurrentRowAndKeepItInSight)
{
    ShownList list(100);
    const int page = list.view.rowsInSight();
    EXPECT_EQ(list.view.currentRow(), 0) << "focus frames the first row";
    // Being current and being selected are separate: focus alone gives the first without the
    // second.
    EXPECT_FALSE(list.view.isCurrentRowSelected());

    struct Case
    {
        const char *what;
        std::vector<Qt::Key> keys;
        int current;
    };
    // In the last case End gives 99, Page Up 99 - page, Page Down 99 again, and the second Page
    // Down stays there.
    const Case cases[] = {
        {"Down", {Qt::Key_Down}, 1},
        {"Up from the first row", {Qt::Key_Home, Qt::Key_Up}, 0},
        {"Page Down", {Qt::Key_Home, Qt::Key_PageDown}, page},
        {"Page Up past the top", {Qt::Key_Home, Qt::Key_Down, Qt::Key_PageUp}, 0},
        {"End", {Qt::Key_End}, 99},
        {"Down past the end", {Qt::Key_End, Qt::Key_Down}, 99},
        {"Page Down past the end", {Qt::Key_End, Qt::Key_PageUp, Qt::Key_PageDown, Qt::Key_PageDown}, 99},
    };
    for (const Case &c : cases) {
        // All cases share one view, and "Down" has no Home key of its own, so it relies on this
        // start.
        list.view.setCurrentRow(0);
        for (const Qt::Key key : c.keys)
            QTest::keyClick(&list.view, key);
        EXPECT_EQ(list.view.currentRow(), c.current) << c.what;
        EXPECT_TRUE(list.view.isCurrentRowSelected()) << c.what;
        const int first = list.view.firstShownRow();
        EXPECT_TRUE(first <= c.current && c.current < first + page) << c.what << ": row in sight";
    }
    EXPECT_EQ(list.view.firstShownRow(), 100 - page);

    list.view.verticalScrollBar()->setValue(40);
    const int height = list.view.rowHeight();
    // Two and a half row heights down is the middle of the third row shown: 40 + 2 = 42.
    QTest::mouseClick(list.view.viewport(), Qt::LeftButton, {}, QPoint(20, 2 * height + height / 2));
    EXPECT_EQ(list.view.currentRow(), 42);
    // Below the last row nothing is chosen.
    list.model.refill(2);
    list.view.setCurrentRow(0);
    QTest::mouseClick(list.view.viewport(), Qt::LeftButton, {}, QPoint(20, 3 * height + height / 2));
    EXPECT_EQ(list.view.currentRow(), 0);
}

TEST(LongListView, ARefilledOrShortenedListKeepsTheCurrentRowAndScrollWithinIt)
{
    ShownList list(1000);
    QTest::keyClick(&list.view, Qt::Key_End);
    ASSERT_EQ(list.view.currentRow(), 999);

    // Rows taken off the end: the current row and the top row stay within the rows left.
    list.model.dropLast(500);
    // Row 999 is gone, so the current row moves to the last one left.
    EXPECT_EQ(list.view.currentRow(), 499);
    EXPECT_EQ(list.view.verticalScrollBar()->maximum(), 500 - list.view.rowsInSight());
    EXPECT_LE(list.view.firstShownRow(), list.view.verticalScrollBar()->maximum());

    // A new list (a shuffle, a read-back) is shown from its top, nothing chosen in it.
    list.model.refill(3);
    EXPECT_EQ(list.view.firstShownRow(), 0);
    EXPECT_EQ(list.view.verticalScrollBar()->maximum(), 0);
    EXPECT_EQ(list.view.currentRow(), 0);
    EXPECT_FALSE(list.view.isCurrentRowSelected());

    list.model.refill(0);
    // -1 means that there is no current row.
    EXPECT_EQ(list.view.currentRow(), -1);
    QTest::keyClick(&list.view, Qt::Key_Down);
    EXPECT_EQ(list.view.currentRow(), -1) << "an empty list has no row to choose";
    EXPECT_TRUE(list.paintedRows().empty());
}

TEST(LongListView, GivenAnotherModelFollowsOnlyThatOne)
{
    ShownList list(1000);
    CountingModel other(50);
    list.view.setModel(&other);
    EXPECT_EQ(list.view.verticalScrollBar()->maximum(), 50 - list.view.rowsInSight());
    // Were the view still following this model, its scroll maximum would drop to 0.
    list.model.refill(0); // the first model changes: the view shows the second as it was
    EXPECT_EQ(list.view.verticalScrollBar()->maximum(), 50 - list.view.rowsInSight());
    const std::set<int> painted = list.paintedRows();
    EXPECT_TRUE(painted.empty()) << "the first model is no longer asked";
    // Cleared so that row 0 can only come from the grab that follows.
    other.asked.clear();
    (void)list.view.grab();
    EXPECT_TRUE(other.asked.count(0));
}

} // namespace
