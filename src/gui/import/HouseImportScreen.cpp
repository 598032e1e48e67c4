#include "HouseImportScreen.h"

#include "ApplicantAndHouseSourcePicker.h"
#include "ImportListModel.h"
#include "ImportWidgets.h"
#include "LongListView.h"
#include "Twips.h"

#include <QLabel>

using namespace ImportWidgets;

namespace {
// The house column ends at 6045 + 5655 = 11700, leaving 255 of the window's 11955, the same margin
// as at the left.
constexpr int kHouseLeft = 6045;
constexpr int kTop = 105;
constexpr int kListWidth = 5655;
} // namespace

HouseImportScreen::HouseImportScreen(const AppServices &services, QWidget *parent)
    : ImportScreen(services, ImportLists::Form::ApplicantsAndHouses, parent)
{
    setObjectName(QStringLiteral("Frmyhmd"));
    setFixedSize(Twips::toPixels(11955), Twips::toPixels(8115));
    buildApplicantSide(255, kTop);

    m_houseModel = new ImportListModel(lists(), ImportListModel::Kind::Houses, this);
    m_houseTitle = label(this, QStringLiteral("Label3"), QStringLiteral("导入摇号房源名单"),
                         twipsRect(kHouseLeft, kTop, kListWidth, 435), Qt::AlignCenter);
    m_houseTitle->setFont(m_applicantTitle->font());
    colour(m_houseTitle, red());
    m_houseCount = label(this, QStringLiteral("Label4"), QStringLiteral("共0套"),
                         twipsRect(kHouseLeft, kTop + 480, kListWidth, 360), Qt::AlignCenter);
    m_houseCount->setFont(m_applicantCount->font());
    colour(m_houseCount, magenta());
    m_houseList =
        listView(this, QStringLiteral("List2"), m_houseModel, twipsRect(kHouseLeft, kTop + 900, kListWidth, 6510));

    buildButtons((11955 - 5655) / 2, 7620);
    buildProgressPanel(1455, 3600, 9045);
}

void HouseImportScreen::setTitles()
{
    ImportScreen::setTitles();
    m_houseTitle->setText(QStringLiteral("导入") + lists().groupName() + QStringLiteral("摇号房源编号"));
}

void HouseImportScreen::showLists()
{
    ImportScreen::showLists();
    m_houseModel->refresh();
    m_houseCount->setText(lists().houseCountText());
}

void HouseImportScreen::openPicker()
{
    ApplicantAndHouseSourcePicker picker(lists(), dialogs(), this);
    connect(&picker, &ApplicantAndHouseSourcePicker::applicantsAppended, this, &HouseImportScreen::showLists);
    connect(&picker, &ApplicantAndHouseSourcePicker::housesAppended, this, &HouseImportScreen::showLists);
    picker.exec();
}
