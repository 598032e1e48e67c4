#pragma once

#include "ImportScreen.h"

// The import screen of the draw of applicants only: builds a group's
// applicant list from the operator's source files and stores it.
class Frmmd : public ImportScreen
{
    Q_OBJECT
public:
    explicit Frmmd(const AppServices &services, QWidget *parent = nullptr);

protected:
    void openPicker() override;
};
