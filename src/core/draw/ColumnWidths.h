#pragma once

#include <QByteArrayView>
#include <QtGlobal>

#include <atomic>

class EncodedLines;

// The widest name, ID number, community and house of a draw's lists, in half-width columns
// (a two-character name as spaced out to three), and the applicant lines without the three
// pieces. Lines are added from any thread, also several at once: the lists are measured by
// the threads that read them, while each line is still in the processor's cache.
class ColumnWidths
{
public:
    // bufferEnd: the end of the buffer the line lies in (a line far enough from it is searched
    // with reads beyond its end), or null when unknown.
    void addApplicant(QByteArrayView trimmed, const char *bufferEnd = nullptr);
    void addHouse(QByteArrayView trimmed);
    // Every line of the lists, on two processors when they are long.
    void addLists(const EncodedLines &applicants, const EncodedLines &houses);

    int name() const { return m_name.load(std::memory_order_relaxed); }
    int id() const { return m_id.load(std::memory_order_relaxed); }
    int community() const { return m_community.load(std::memory_order_relaxed); }
    int house() const { return m_house.load(std::memory_order_relaxed); }
    qsizetype malformedApplicants() const { return m_malformed.load(std::memory_order_relaxed); }

private:
    std::atomic<int> m_name{0};
    std::atomic<int> m_id{0};
    std::atomic<int> m_community{0};
    std::atomic<int> m_house{0};
    // Only written when a line is wider than any before (or malformed): the threads that add
    // lines share these for reading, nearly never for writing.
    std::atomic<qsizetype> m_malformed{0};
};
