/*
 * Sets up the one-list import window from the base class's building blocks and supplies the picker
 * it opens.
 */
#include "ApplicantImportScreen.h"

#include "Twips.h"
#include "ApplicantSourcePicker.h"

ApplicantImportScreen::ApplicantImportScreen(const AppServices &services, QWidget *parent)
    : ImportScreen(services, ImportLists::Form::Applicants, parent)
{
    setObjectName(QStringLiteral("Frmmd"));
    setFixedSize(Twips::toPixels(6165), Twips::toPixels(8085));
    buildApplicantSide(255, 105);
    buildButtons(255, 7590);
    buildProgressPanel(495, 3600, 5175);
}

void ApplicantImportScreen::openPicker()
{
    ApplicantSourcePicker picker(lists(), dialogs(), this);
    // The picker emits this before it closes, so the lists are redrawn while exec is still
    // running.
    connect(&picker, &ApplicantSourcePicker::applicantsAppended, this, &ApplicantImportScreen::showLists);
    picker.exec();
}
