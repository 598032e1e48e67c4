#include "ListCheckModel.h"

#include "BackgroundWork.h"

#include <utility>

ListCheckModel::ListCheckModel(QObject *parent) : QAbstractListModel(parent) {}

ListCheckModel::~ListCheckModel()
{
    // The last hold on a long report frees a string per finding.
    BackgroundWork::drop(std::move(m_rows));
}

void ListCheckModel::setRows(CheckReport::Rows rows)
{
    beginResetModel();
    std::swap(m_rows, rows);
    endResetModel();
    BackgroundWork::drop(std::move(rows));
}

int ListCheckModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant ListCheckModel::data(const QModelIndex &index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= m_rows.size())
        return {};
    return m_rows.line(index.row());
}
