#pragma once

#include "ImportScreen.h"

// The import screen of the draw of applicants and houses: builds a group's
// applicant list and house list and stores both.
// System name: Frmyhmd (its objectName).
class HouseImportScreen : public ImportScreen
{
    Q_OBJECT
public:
    explicit HouseImportScreen(const AppServices &services, QWidget *parent = nullptr);

    QLabel *houseTitle() const { return m_houseTitle; }
    QLabel *houseCount() const { return m_houseCount; }
    LongListView *houseList() const { return m_houseList; }

protected:
    void openPicker() override;
    void showLists() override;
    void setTitles() override;

private:
    ImportListModel *m_houseModel = nullptr;
    QLabel *m_houseTitle = nullptr;      // Label3
    QLabel *m_houseCount = nullptr;      // Label4
    LongListView *m_houseList = nullptr; // List2
};
