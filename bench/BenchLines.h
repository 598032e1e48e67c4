#pragma once

#include <QString>

// Realistic list files for the benchmark: names of two to four characters,
// 18-digit ID numbers with valid check characters, community names of four to
// twelve characters, houses like "12栋2单元1502"; GB18030 as stored. One
// applicant line in 5,000 repeats the ID number of the line before it.
namespace BenchLines {

// An applicant source file as an operator imports it (CR LF lines).
bool writeSource(const QString &path, qsizetype lines, quint64 seed);
// The two draw data files of a group as the import stores them.
bool writeDrawLists(const QString &applicantPath, const QString &housePath, qsizetype lines, quint64 seed);
// A house source file as an operator imports it, its numbers those after the first of a list.
bool writeHouseSource(const QString &path, qsizetype lines, qsizetype first = 0);

} // namespace BenchLines
