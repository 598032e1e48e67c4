#pragma once

#include "SourceText.h"

#include <QFrame>

class QComboBox;
class QLabel;
class QListWidget;

// The panel under a picker's path boxes: the encoding a text file will be
// read in and its first rows as the import screen will show them, before
// anything is appended; for a workbook (.xlsx, .xls), its sheet and first rows. The operator may change the encoding
// (自动, GBK(GB18030), UTF-8, UTF-16); the picker reads the file with the choice shown.
class SourcePreview : public QFrame
{
    Q_OBJECT
public:
    enum class Kind { Applicants, Houses };
    static constexpr int kRows = 6;

    explicit SourcePreview(QWidget *parent);

    // Shows the file at path (nothing when it names no file), with the encoding
    // choice back on 自动 when it is another file than the one shown.
    void showFile(const QString &path, Kind kind);
    // The choice the operator made for path; 自动 for any other file.
    SourceText::Choice choiceFor(const QString &path) const;

    QComboBox *encodingChoice() const { return m_choice; }
    QLabel *encodingLabel() const { return m_verdict; }
    QListWidget *previewRows() const { return m_rows; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void refresh();

    QLabel *m_caption = nullptr;
    QComboBox *m_choice = nullptr;
    QLabel *m_verdict = nullptr;
    QListWidget *m_rows = nullptr;
    QString m_path;
    Kind m_kind = Kind::Applicants;
};
