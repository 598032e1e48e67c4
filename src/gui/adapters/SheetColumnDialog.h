#pragma once

#include "SheetColumns.h"
#include "SheetTable.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QPushButton;
class QTableWidget;

// Shows the first rows of a spreadsheet and lets the operator say which
// column holds the name, the ID number and the community (or, for houses,
// the house number), starting from the columns guessed from its header row.
class SheetColumnDialog : public QDialog
{
    Q_OBJECT
public:
    SheetColumnDialog(const QString &fileName, const SheetTable &table, const SheetColumns &guess, bool houses,
                      QWidget *parent = nullptr);

    SheetColumns columns() const;

    QTableWidget *preview() const { return m_preview; }
    QComboBox *nameBox() const { return m_name; }
    QComboBox *idBox() const { return m_id; }
    QComboBox *communityBox() const { return m_community; }
    QComboBox *houseBox() const { return m_house; }
    QCheckBox *headerBox() const { return m_header; }
    QPushButton *okButton() const { return m_ok; }

    static constexpr int kPreviewRows = 8;
    // "A", "B", ..., "Z", "AA": the column letters of the spreadsheet programs.
    static QString columnLetters(qsizetype column);

private:
    QComboBox *columnBox(const QString &name, qsizetype chosen, bool optional);
    void updateOk();

    const SheetTable &m_table;
    bool m_houses;
    QTableWidget *m_preview = nullptr;
    QComboBox *m_name = nullptr;
    QComboBox *m_id = nullptr;
    QComboBox *m_community = nullptr;
    QComboBox *m_house = nullptr;
    QCheckBox *m_header = nullptr;
    QPushButton *m_ok = nullptr;
};
