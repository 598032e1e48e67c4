#pragma once

#include "AppFolder.h"
#include "BatchRecord.h"

#include <QString>
#include <QStringList>

#include <random>

// A group of applicants (and houses) in an application folder, batches drawn
// from what its files hold and saved through the real result store, and the
// invariant every fault and crash must keep: every applicant and house in
// exactly one place across the list files, the winners files and the database.
class SaveScenario
{
public:
    enum class Form { Applicants, Houses, Alternate };

    SaveScenario(AppFolder folder, QString group, int applicants, int houses);

    // Writes the group's list files with every applicant and house (nothing drawn yet).
    bool seed(QString *error) const;
    // A batch of up to count winners drawn from the lists as they are on disk
    // (winners paired with houses in the house form), numbered on from the rows saved so far.
    bool drawBatch(Form form, int count, std::mt19937 &random, BatchRecord *batch, QString *error) const;

    // Empty when the invariant holds; otherwise each violation.
    QStringList violations() const;

    QString group() const { return m_group; }
    static QString applicantLine(int i);
    static QString house(int i);

private:
    AppFolder m_folder;
    QString m_group;
    int m_applicants;
    int m_houses;
};
