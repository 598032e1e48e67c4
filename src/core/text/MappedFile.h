#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <memory>

// A file's bytes mapped read-only from the system's file cache: no copy and no
// fresh memory, which for a million-line list is most of the time of reading it
// (fresh memory in a virtual machine costs about 1 ms a megabyte).
//
// A mapping alone would follow the file: a write or a truncation by anyone would
// change or take away bytes already checked and shown. So the file is held under
// a read lease. Before the system lets anyone open it for writing or truncate it,
// it tells this program, which puts a private copy of the same bytes at the same
// address; only then may the writer go on. What was read never changes and never
// faults. Renaming a new file over it (as this program saves) is not a write to
// it and changes nothing here.
//
// Where a file cannot be held that way (someone has it open for writing, a file
// system without leases, another user's file, too little memory for a copy), it is
// not mapped: the caller reads it as before.
class MappedFile
{
public:
    ~MappedFile();
    MappedFile(const MappedFile &) = delete;
    MappedFile &operator=(const MappedFile &) = delete;

    // The whole file, or nullptr when it cannot be held as above (or is empty). With
    // onDiskOf, only a file on the same disk as that folder is mapped: one on a memory
    // stick or a network share is read, which costs nothing beside the device's own speed
    // and never leaves the program holding pages of a device that may be pulled out.
    static std::shared_ptr<const MappedFile> map(const QString &path, const QString &onDiskOf = QString());

    // The file's bytes as mapped, valid while this object lives: the array does not own them.
    QByteArray bytes() const;
    // False once the bytes were moved to a private copy because the file was to be written.
    bool followsFileCache() const;

private:
    MappedFile() = default;
    friend class MappedFileLeases;

    const char *m_data = nullptr;
    size_t m_size = 0;   // the file's bytes
    size_t m_length = 0; // the mapping, in whole pages
    int m_leaseFd = -1;  // open, and leased, while the mapping follows the file
};
