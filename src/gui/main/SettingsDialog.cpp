#include "SettingsDialog.h"

#include "BackgroundWork.h"
#include "Dialogs.h"
#include "Globals.h"
#include "GroupNameCheck.h"
#include "TextFile.h"
#include "Twips.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// Joins name and index with an underscore, so indexed("Frame1", 2) gives "Frame1_2".
QString indexed(const char *name, int index)
{
    return QString::fromLatin1(name) + QLatin1Char('_') + QString::number(index);
}

// The parent owns the returned edit, so callers keep a plain pointer and never delete it.
QLineEdit *lineEdit(QWidget *parent, const QString &name, const QString &text = QString())
{
    auto *edit = new QLineEdit(text, parent);
    edit->setObjectName(name);
    edit->setMinimumWidth(260);
    return edit;
}

} // namespace

SettingsDialog::SettingsDialog(const AppServices &services, QWidget *parent) : QDialog(parent), m_services(services)
{
    setObjectName(QStringLiteral("Frmcsz"));
    setWindowTitle(QStringLiteral("Taluvosoft 开发"));
    setModal(true);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 18, 24, 18);
    layout->setSpacing(12);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    m_heading = new QLabel(QStringLiteral("参 数 设 置"), this);
    m_heading->setObjectName(indexed("Label1", 0));
    m_heading->setAlignment(Qt::AlignCenter);
    m_heading->setFont(Twips::font(Twips::sansFamily(), 18, true));
    layout->addWidget(m_heading);

    const QString frameCaptions[] = {QStringLiteral("滚动字幕"), QStringLiteral("摇号形式"), QStringLiteral("分组类型"),
                                     QStringLiteral("摇号名称"), QStringLiteral("投影显示身份证号")};
    for (int i = 0; i < 5; ++i) {
        m_sections[i] = new QGroupBox(frameCaptions[i], this);
        m_sections[i]->setObjectName(indexed("Frame1", i));
    }

    // Frame1(0): the scrolling text.
    m_scrollText = lineEdit(m_sections[0], QStringLiteral("Text1"));
    (new QVBoxLayout(m_sections[0]))->addWidget(m_scrollText);

    // Frame1(1): the draw form. No button is selected until the load step selects one.
    auto *drawForm = new QButtonGroup(this);
    auto *drawFormLayout = new QHBoxLayout(m_sections[1]);
    const QString drawFormCaptions[] = {QStringLiteral("摇申请人"), QStringLiteral("摇申请人和房屋")};
    for (int i = 0; i < 2; ++i) {
        m_drawForms[i] = new QRadioButton(drawFormCaptions[i], m_sections[1]);
        m_drawForms[i]->setObjectName(indexed("Option1", i));
        drawForm->addButton(m_drawForms[i], i);
        drawFormLayout->addWidget(m_drawForms[i]);
    }
    drawFormLayout->addStretch();

    // Frame1(2): the group type and the three group names.
    auto *groupType = new QButtonGroup(this);
    auto *groupLayout = new QGridLayout(m_sections[2]);
    groupLayout->setHorizontalSpacing(12);
    auto *typeRow = new QHBoxLayout;
    const QString groupTypeCaptions[] = {QStringLiteral("分一组摇号"), QStringLiteral("分二组摇号"),
                                         QStringLiteral("分三组摇号")};
    for (int i = 0; i < 3; ++i) {
        m_groupTypes[i] = new QRadioButton(groupTypeCaptions[i], m_sections[2]);
        m_groupTypes[i]->setObjectName(indexed("Option3", i));
        groupType->addButton(m_groupTypes[i], i);
        typeRow->addWidget(m_groupTypes[i]);
        connect(m_groupTypes[i], &QRadioButton::toggled, this, [this, i](bool checked) {
            if (checked)
                chooseGroupType(i);
        });
    }
    typeRow->addStretch();
    groupLayout->addLayout(typeRow, 0, 0, 1, 2);
    const QString nameCaptions[] = {QStringLiteral("第一组名称"), QStringLiteral("第二组名称"),
                                    QStringLiteral("第三组名称")};
    m_groupName1 = lineEdit(m_sections[2], QStringLiteral("Text2"), QStringLiteral("一居室"));
    m_groupName2 = lineEdit(m_sections[2], QStringLiteral("Text3"), QStringLiteral("二居室"));
    m_groupName3 = lineEdit(m_sections[2], QStringLiteral("Text4"), QStringLiteral("三居室"));
    QLineEdit *names[] = {m_groupName1, m_groupName2, m_groupName3};
    for (int i = 0; i < 3; ++i) {
        m_groupNameCaptions[i] = new QLabel(nameCaptions[i], m_sections[2]);
        m_groupNameCaptions[i]->setObjectName(indexed("Label2", i));
        groupLayout->addWidget(m_groupNameCaptions[i], i + 1, 0);
        groupLayout->addWidget(names[i], i + 1, 1);
    }
    groupLayout->setColumnStretch(1, 1);

    // Frame1(3): the draw name and the hint that the place name is added by the system.
    m_drawName = lineEdit(m_sections[3], QStringLiteral("Text5"));
    m_drawNameHint = new QLabel(QStringLiteral("如：经济适用住房      注：摇号名称不要加地域名称"), m_sections[3]);
    m_drawNameHint->setObjectName(indexed("Label1", 1));
    auto *titleLayout = new QVBoxLayout(m_sections[3]);
    titleLayout->addWidget(m_drawName);
    titleLayout->addWidget(m_drawNameHint);

    // Frame1(4): what the hall sees of the ID numbers; the files and sheets keep them whole.
    auto *projectorIds = new QButtonGroup(this);
    auto *projectorLayout = new QHBoxLayout(m_sections[4]);
    const QString projectorCaptions[] = {QStringLiteral("遮蔽"), QStringLiteral("完整")};
    for (int i = 0; i < 2; ++i) {
        m_projectorIds[i] = new QRadioButton(projectorCaptions[i], m_sections[4]);
        m_projectorIds[i]->setObjectName(indexed("Option2", i));
        projectorIds->addButton(m_projectorIds[i], i);
        projectorLayout->addWidget(m_projectorIds[i]);
    }
    m_projectorIds[0]->setChecked(true);
    projectorLayout->addStretch();

    for (QGroupBox *frame : m_sections)
        layout->addWidget(frame);

    m_confirmButton = new QPushButton(QStringLiteral("确 定"), this);
    m_confirmButton->setObjectName(QStringLiteral("Command1"));
    m_confirmButton->setMinimumWidth(120);
    // Enter in a text box must not confirm the settings by accident.
    m_confirmButton->setAutoDefault(false);
    connect(m_confirmButton, &QPushButton::clicked, this, &SettingsDialog::confirm);
    auto *buttonRow = new QHBoxLayout;
    buttonRow->addStretch();
    buttonRow->addWidget(m_confirmButton);
    buttonRow->addStretch();
    layout->addLayout(buttonRow);
}

bool SettingsDialog::load()
{
    const SettingsFile::ReadResult result = SettingsFile::read(m_services.folder.settingsFile());
    if (!result.ok()) {
        if (m_services.dialogs)
            m_services.dialogs->error(parentWidget() ? parentWidget() : this,
                                      result.error + QStringLiteral("\n设置未作任何更改。"));
        return false;
    }
    const SettingsFile::Values &values = result.values;
    if (values.scrollText)
        m_scrollText->setText(*values.scrollText);
    // A button is selected only by a value equal to its number: 0.6 selects none.
    if (values.drawFormButton == 0 || values.drawFormButton == 1)
        m_drawForms[*values.drawFormButton]->setChecked(true);
    // Selecting a group-type button runs the group-type rule, which empties the
    // shown names; the stored names are filled in afterwards.
    if (values.groupTypeButton >= 0 && values.groupTypeButton <= 2)
        m_groupTypes[*values.groupTypeButton]->setChecked(true);
    m_groupName1->setText(values.groupName1);
    m_groupName2->setText(values.groupName2);
    m_groupName3->setText(values.groupName3);
    m_drawName->setText(values.drawName);
    m_projectorIds[values.projectorFullIds ? 1 : 0]->setChecked(true);
    return true;
}

void SettingsDialog::chooseGroupType(int index)
{
    QLineEdit *names[] = {m_groupName1, m_groupName2, m_groupName3};
    for (int group = 0; group < 3; ++group) {
        const bool shown = group <= index;
        m_groupNameCaptions[group]->setVisible(shown);
        names[group]->setVisible(shown);
        // A hidden name keeps its text; a shown one is typed again.
        if (shown)
            names[group]->clear();
    }
}

SettingsFile::Fields SettingsDialog::fields() const
{
    SettingsFile::Fields result;
    result.scrollText = m_scrollText->text();
    for (int i = 0; i < 2; ++i) {
        if (m_drawForms[i]->isChecked())
            result.drawFormIndex = i;
    }
    for (int i = 0; i < 3; ++i) {
        if (m_groupTypes[i]->isChecked())
            result.groupTypeIndex = i;
    }
    result.groupName1 = m_groupName1->text();
    result.groupName2 = m_groupName2->text();
    result.groupName3 = m_groupName3->text();
    result.drawName = m_drawName->text();
    result.projectorFullIds = m_projectorIds[1]->isChecked();
    return result;
}

void SettingsDialog::confirm()
{
    // A confirmation while the settings are being written takes no second turn.
    if (BackgroundWork::running())
        return;
    Dialogs *dialogs = m_services.dialogs;
    QLineEdit *names[] = {m_groupName1, m_groupName2, m_groupName3};
    for (QLineEdit *name : names) {
        // Not trimmed here: a name of spaces passes and is stored empty.
        if (!name->isHidden() && name->text().isEmpty()) {
            if (dialogs)
                dialogs->inform(this, QStringLiteral("摇号名称不能为空！"));
            return;
        }
    }
    // Every name is written and becomes a global, hidden or not, so every one is checked.
    for (int group = 0; group < 3; ++group) {
        const QString name = TextFile::trimSpaces(names[group]->text());
        const QString problem = GroupNameCheck::problem(name);
        if (!problem.isEmpty()) {
            if (dialogs)
                dialogs->inform(this, QStringLiteral("%1“%2”%3，不能用作文件名。\n组名称不能含有 %4 "
                                                     "和控制字符，不能是“.”或“..”，也不能以“候补”结尾。")
                                          .arg(m_groupNameCaptions[group]->text(), name, problem,
                                               GroupNameCheck::forbiddenCharacters()));
            return;
        }
    }

    // The draw name is cut at a second "=" when Parameter.ini is read back.
    if (m_drawName->text().contains(u'=')) {
        if (dialogs)
            dialogs->inform(this, QStringLiteral("摇号名称“%1”含有字符“=”，保存后会被截断。\n摇号名称不能含有“=”。")
                                      .arg(TextFile::trimSpaces(m_drawName->text())));
        return;
    }
    const SettingsFile::Fields entered = fields();
    const QStringList inUse =
        QStringList{TextFile::trimSpaces(entered.groupName1), TextFile::trimSpaces(entered.groupName2),
                    TextFile::trimSpaces(entered.groupName3)}
            .mid(0, GroupNameCheck::groupsInUse(entered.groupTypeIndex));
    const QString clash = GroupNameCheck::clash(inUse);
    if (!clash.isEmpty()) {
        if (dialogs)
            dialogs->inform(this, clash + QStringLiteral("。\n请为每组取不同的名称。"));
        return;
    }
    emit groupTypeApplied(entered.groupTypeIndex);
    const QString text = SettingsFile::text(entered);

    Globals &g = globals();
    g.ScrollText = TextFile::trimSpaces(entered.scrollText);
    g.DrawForm = entered.drawFormIndex.value_or(0);
    g.GroupType = entered.groupTypeIndex;
    g.GroupName1 = TextFile::trimSpaces(entered.groupName1);
    g.GroupName2 = TextFile::trimSpaces(entered.groupName2);
    g.GroupName3 = TextFile::trimSpaces(entered.groupName3);
    g.ProjectorFullIds = entered.projectorFullIds;
    emit groupNamesApplied();
    g.DrawTitle = Globals::drawTitlePrefix() + TextFile::trimSpaces(entered.drawName);

    QString error;
    bool saved = false;
    // The file is synced to the disk: a slow disk must not hold the window up meanwhile. A close
    // asked for meanwhile is done once the file is written (or its failure told).
    const QString settingsFile = m_services.folder.settingsFile();
    BackgroundWork::run(
        this, QStringLiteral("正在保存设置…"),
        [&](BackgroundWork::Progress &) { saved = TextFile::writeText(settingsFile, text, &error); },
        BackgroundWork::Closing::AfterTheWork);
    if (!saved) {
        // The settings are in force for this run but not saved: say so and stay
        // open, so the operator can put the fault right and confirm again.
        if (dialogs)
            dialogs->error(this, error + QStringLiteral("\n设置未能保存，下次启动时仍为原来的设置。"));
        return;
    }
    if (dialogs)
        dialogs->inform(this, QStringLiteral("设置成功！"));
    accept();
}
