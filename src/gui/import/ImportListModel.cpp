/*
 * Presents one of the two import lists to a view without copying it: each row is fetched from the
 * shared lists on request, and refresh must follow a change to them.
 */
#include "ImportListModel.h"

#include "ImportLists.h"

#include <limits>

ImportListModel::ImportListModel(const ImportLists &lists, Kind kind, QObject *parent)
    : QAbstractListModel(parent), m_lists(lists), m_kind(kind)
{}

int ImportListModel::rowCount(const QModelIndex &parent) const
{
    // A flat list has no children, so a valid parent has no rows.
    if (parent.isValid())
        return 0;
    const qsizetype count = m_kind == Kind::Applicants ? m_lists.applicantCount() : m_lists.houseCount();
    return static_cast<int>(std::min<qsizetype>(count, std::numeric_limits<int>::max()));
}

QVariant ImportListModel::data(const QModelIndex &index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= rowCount())
        return QVariant();
    return m_kind == Kind::Applicants ? m_lists.applicantRow(index.row()) : m_lists.houseRow(index.row());
}

void ImportListModel::refresh()
{
    // An empty reset makes attached views drop their state and query the rows anew.
    beginResetModel();
    endResetModel();
}
