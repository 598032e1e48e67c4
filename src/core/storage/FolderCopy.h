#pragma once

#include <QString>

#include <functional>

// Copies a folder with all its files and sub-folders, replacing files of the
// same name at the target (each one atomically) and creating what is missing.
// Files that exist only at the target stay.
class FolderCopy
{
public:
    struct Result
    {
        qint64 copied = 0;    // files copied
        qint64 failed = 0;    // files or folders that could not be copied or created
        QString firstFailure; // names the file or folder and what is wrong; empty on success
        bool ok() const { return failed == 0 && firstFailure.isEmpty(); }
    };

    // Called as the copy goes on with the bytes copied so far and the bytes to copy in all.
    using Progress = std::function<void(qint64 done, qint64 total)>;

    // Copies the contents of source into the folder target.
    static Result copy(const QString &source, const QString &target, const Progress &progress = {});
};
