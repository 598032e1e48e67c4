#pragma once

#include <QAbstractListModel>

class ImportLists;

// One list of an import screen as a view sees it. Rows are built only when a
// view asks for them, so a list of a million applicants shows at once.
class ImportListModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum class Kind { Applicants, Houses };

    ImportListModel(const ImportLists &lists, Kind kind, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    // Tells the views that the lists changed (import, shuffle, read-back).
    void refresh();

private:
    const ImportLists &m_lists;
    Kind m_kind;
};
