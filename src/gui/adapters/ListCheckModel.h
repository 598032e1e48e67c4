#pragma once

#include "CheckReport.h"

#include <QAbstractListModel>

// The list check's findings as a list model: a row's line is made when a view asks for it, so
// a view that lays out only the rows in sight shows a million findings at once.
class ListCheckModel : public QAbstractListModel
{
    Q_OBJECT
public:
    explicit ListCheckModel(QObject *parent = nullptr);
    ~ListCheckModel() override;

    // Puts rows in place; the ones shown before are let go on a worker thread.
    void setRows(CheckReport::Rows rows);
    const CheckReport::Rows &rows() const { return m_rows; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    CheckReport::Rows m_rows;
};
