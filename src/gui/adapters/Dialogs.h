#pragma once

#include "ListCheck.h"
#include "SheetColumns.h"
#include "SheetTable.h"

#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>

class QWidget;
class QPrinter;

// Modal dialogs of the system. Screens never call QMessageBox or QFileDialog
// themselves, so tests can script the answers and read back what was shown.
class Dialogs
{
public:
    enum class Icon { None, Information, Warning };
    // The button that Enter (or Space) presses when the question opens.
    enum class Answer { Yes, No };

    virtual ~Dialogs() = default;

    virtual void message(QWidget *parent, const QString &title, const QString &text, Icon icon) = 0;
    // Yes/No question with the information icon; true for Yes.
    virtual bool question(QWidget *parent, const QString &title, const QString &text, Answer defaultAnswer) = 0;
    // Full path of the chosen file, empty when cancelled.
    virtual QString openFileName(QWidget *parent) = 0;
    virtual QString saveFileName(QWidget *parent) = 0;
    // The save dialog of an export: the formats it writes (.xlsx, .csv, .pdf) listed, the one
    // chosen appended to a name typed without it, and a question before replacing a file.
    virtual QString saveExportFileName(QWidget *parent) { return saveFileName(parent); }
    // Shows a folder in the desktop's file manager (after an export).
    virtual void openFolder(QWidget *, const QString &) {}
    // Printer set-up dialog; true when the operator accepted it.
    virtual bool printerSetup(QWidget *parent, QPrinter *printer) = 0;
    // The column chooser over the first rows of a spreadsheet, starting from *columns;
    // false when cancelled, else *columns holds the choice.
    virtual bool chooseSheetColumns(QWidget *parent, const QString &path, const SheetTable &table, bool houses,
                                    SheetColumns *columns) = 0;
    // The list check report before a store: true for 仍然保存, false for 返回修改.
    virtual bool confirmListCheck(QWidget *parent, const QString &groupName, const ListCheck::Report &report) = 0;
    // One of items from a drop-down list, starting at current: the index chosen, -1 when cancelled.
    virtual int chooseItem(QWidget *parent, const QString &text, const QStringList &items, int current) = 0;

    // The screens' usual message: title "信息系统提示", information icon, OK.
    void inform(QWidget *parent, const QString &text);
    // The screens' usual question: title "信息系统提示", information icon, Yes/No.
    bool ask(QWidget *parent, const QString &text, Answer defaultAnswer = Answer::Yes);
    // Errors of files and the database: warning icon, same title.
    void error(QWidget *parent, const QString &text);

    static QString systemTitle();

    // A window may say where its questions go, so they hide nothing the audience must see: the
    // property holds a QVariantList of QRect in the window's coordinates, best first. A question
    // goes in the middle of the first that holds it, else of the tallest.
    static const char *freeAreasProperty() { return "questionAreas"; }
    static QPoint placeIn(const QList<QRect> &areas, QSize box);
};

// The real dialogs on Qt widgets.
class WidgetDialogs : public Dialogs
{
public:
    WidgetDialogs() = default;
    // settingsFile: the INI file of the operator's comforts (the last folder used), which the
    // program writes itself; kept apart from Parameter.ini, whose settings a draw depends on.
    explicit WidgetDialogs(const QString &settingsFile);
    // The operator's own settings file: ~/.config/housing-lottery/operator.ini.
    static QString defaultSettingsFile();

    // The folder the open and save dialogs start in: the one of the file chosen last, in this
    // run or an earlier one; empty when it no longer exists.
    QString lastFolder() const;
    void rememberFolderOf(const QString &path);

    void message(QWidget *parent, const QString &title, const QString &text, Icon icon) override;
    bool question(QWidget *parent, const QString &title, const QString &text, Answer defaultAnswer) override;
    QString openFileName(QWidget *parent) override;
    QString saveFileName(QWidget *parent) override;
    QString saveExportFileName(QWidget *parent) override;
    void openFolder(QWidget *parent, const QString &folder) override;
    bool printerSetup(QWidget *parent, QPrinter *printer) override;
    bool chooseSheetColumns(QWidget *parent, const QString &path, const SheetTable &table, bool houses,
                            SheetColumns *columns) override;
    bool confirmListCheck(QWidget *parent, const QString &groupName, const ListCheck::Report &report) override;
    int chooseItem(QWidget *parent, const QString &text, const QStringList &items, int current) override;

private:
    QString m_settingsFile;
    QString m_lastFolder;
};
