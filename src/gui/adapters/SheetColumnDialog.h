#pragma once

#include "SheetColumns.h"
#include "SheetTable.h"

#include <QDialog>

#include <functional>

class QComboBox;
class QLabel;
class QPushButton;
class QTableWidget;

// Where the list is in an operator's spreadsheet: which sheet (all named, the
// first with rows chosen to start with), which row is the header (it and any
// title rows above it are skipped), and which column holds the name, the ID
// number and the community (or, for houses, the house number), starting from
// what the header row says. The sheet is shown bounded (kPreviewRows rows,
// kMaxColumns columns, kMaxCellLength characters a cell), so no sheet makes
// the view slow.
class SheetColumnDialog : public QDialog
{
    Q_OBJECT
public:
    SheetColumnDialog(const QString &fileName, const SheetTable &table, const SheetColumns &guess, bool houses,
                      QWidget *parent = nullptr);

    // Reads another sheet of the file when the operator chooses it (off the screen's thread).
    using SheetReader = std::function<SheetTable(int sheet)>;
    void setSheetReader(SheetReader reader) { m_readSheet = std::move(reader); }

    SheetColumns columns() const;
    const SheetTable &table() const { return m_table; }

    QTableWidget *preview() const { return m_preview; }
    QComboBox *sheetBox() const { return m_sheet; }
    QComboBox *headerRowBox() const { return m_headerRow; }
    QComboBox *nameBox() const { return m_name; }
    QComboBox *idBox() const { return m_id; }
    QComboBox *communityBox() const { return m_community; }
    QComboBox *houseBox() const { return m_house; }
    QPushButton *okButton() const { return m_ok; }

    static constexpr int kPreviewRows = 20;
    static constexpr int kMaxColumns = 200;
    static constexpr int kMaxCellLength = 200;
    // "A", "B", ..., "Z", "AA": the column letters of the spreadsheet programs.
    static QString columnLetters(qsizetype column);
    // A cell as the view shows it: at most kMaxCellLength characters, line breaks as spaces.
    static QString shownText(const QString &text, qsizetype length = kMaxCellLength);

private:
    void showTable(const SheetColumns &guess);
    void fillColumnBox(QComboBox *box, qsizetype chosen, bool optional);
    void headerRowChosen();
    void headerRowShading();
    void sheetChosen();
    void updateOk();

    SheetTable m_table;
    QString m_fileName;
    bool m_houses;
    SheetReader m_readSheet;
    QLabel *m_intro = nullptr;
    QTableWidget *m_preview = nullptr;
    QComboBox *m_sheet = nullptr;
    QComboBox *m_headerRow = nullptr;
    QComboBox *m_name = nullptr;
    QComboBox *m_id = nullptr;
    QComboBox *m_community = nullptr;
    QComboBox *m_house = nullptr;
    QPushButton *m_ok = nullptr;
};
