#pragma once

#include "ImportScreen.h"

// The import screen of the draw of applicants only: builds a group's
// applicant list from the operator's source files and stores it.
// System name: Frmmd (its objectName).
class ApplicantImportScreen : public ImportScreen
{
    Q_OBJECT
public:
    explicit ApplicantImportScreen(const AppServices &services, QWidget *parent = nullptr);

protected:
    void openPicker() override;
};
