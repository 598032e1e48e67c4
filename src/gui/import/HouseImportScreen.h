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

    QLabel *label3() const { return m_label3; }
    QLabel *label4() const { return m_label4; }
    LongListView *list2() const { return m_list2; }

protected:
    void openPicker() override;
    void showLists() override;
    void setTitles() override;

private:
    ImportListModel *m_houseModel = nullptr;
    QLabel *m_label3 = nullptr;
    QLabel *m_label4 = nullptr;
    LongListView *m_list2 = nullptr;
};
