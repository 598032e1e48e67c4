#pragma once

#include "EncodedLines.h"
#include "SourceText.h"

#include <QByteArrayView>
#include <QString>

#include <functional>
#include <span>
#include <vector>

// Where the lines of an import list came from: the file and the row the operator sees in it
// (a sheet row, or a line of a text file), for appended files and after a shuffle too.
//
// Nothing is kept per line. A list's lines stand in its buffer in the order they were
// appended (a shuffle moves positions, never bytes, and an append writes after the end), so
// a line's rank among the buffer offsets is its place in the appended order; each source
// then numbers its own lines by the few places where its rows jump (a blank line, a header
// or title row, a blank sheet row).
class RowOrigins
{
public:
    // The row of each kept line of one source: line k (0-based) is row k + 1 until the first
    // jump, then the jump's row plus the lines since it.
    class Numbering
    {
    public:
        Numbering() = default;
        // From the row of every line (ascending, as a sheet's rows are).
        static Numbering ofRows(std::span<const qsizetype> rows);
        // The lines a source read keeps from these bytes (those not blank after the spaces
        // at both ends are removed), numbered as the file's lines.
        static Numbering ofText(QByteArrayView bytes, const SourceText::Verdict &verdict);
        // The same for a list file on disk, read from its bytes without decoding a line (a
        // stored list of a million lines is never held as strings); lines counted from 1
        // when the file cannot be read.
        static Numbering ofFile(const QString &path);
        qsizetype row(qsizetype line) const;
        qsizetype jumps() const { return qsizetype(m_jumps.size()); }

    private:
        struct Jump
        {
            qsizetype line;
            qsizetype row;
        };
        void add(qsizetype line, qsizetype row);
        std::vector<Jump> m_jumps; // ascending
    };

    // The next lines appended came from path, numbered so.
    void add(const QString &path, qsizetype lines, Numbering numbering);
    qsizetype lineCount() const { return m_total; }

    struct Origin
    {
        QString path; // empty: the line came from no source known here
        qsizetype row = 0;
        qsizetype order = 0; // the line's place in the appended order (0-based)
        bool known() const { return !path.isEmpty(); }
    };
    // The origin of the lines of list at positions (0-based). list must be the list these
    // origins were kept for; one pass over its positions serves all of them.
    std::vector<Origin> origins(const EncodedLines &list, std::span<const qsizetype> positions) const;
    // The same, handed over one at a time with the source as an index (path(source)), so that
    // a million of them are never a million paths at once.
    struct Place
    {
        qsizetype order = 0;
        qsizetype row = 0;
        qint32 source = -1; // -1: the line came from no source known here
    };
    void places(const EncodedLines &list, std::span<const qsizetype> positions,
                const std::function<void(size_t k, const Place &place)> &take) const;
    const QString &path(qint32 source) const { return m_sources[size_t(source)].path; }
    qint32 sourceCount() const { return qint32(m_sources.size()); }

    // "文件“申请人.csv”第7行".
    static QString name(const Origin &origin);

private:
    struct Source
    {
        QString path;
        qsizetype first = 0; // the first line's place in the appended order
        qsizetype lines = 0;
        Numbering numbering;
    };
    std::vector<Source> m_sources;
    qsizetype m_total = 0;
};
