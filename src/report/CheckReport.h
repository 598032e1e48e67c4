#pragma once

#include "ListCheck.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QPagedPaintDevice;
class QPrinter;

// 名单检查报告: the list check's findings on paper, for the notary to see and
// sign before the list is stored; painted onto any paged device (printer, PDF).
class CheckReport
{
public:
    // The report's findings in the order they are shown and printed (applicants first, each list
    // in row order), or those of them a search kept; a row's line is made only when it is asked
    // for, so a million findings are never a million more strings. Making one sorts the
    // findings' positions: done off the screen's thread. Copies share the report.
    class Rows
    {
    public:
        Rows() = default;
        explicit Rows(ListCheck::Report report);

        qsizetype size() const { return m_order ? qsizetype(m_order->size()) : 0; }
        const ListCheck::Finding &finding(qsizetype row) const;
        // "名单第5行（李明 110105199001011232）：身份证号与第2行重复"
        QString line(qsizetype row) const;
        // Counted over the whole report, whatever a search kept.
        qsizetype count(ListCheck::Kind kind) const { return m_counts->at(size_t(kind)); }
        qsizetype total() const { return m_report ? m_report->findings.size() : 0; }
        const QString &summary() const { return *m_summary; }
        const ListCheck::Report &report() const { return *m_report; }
        // The rows of kind (any when none) whose line holds text (any when empty), case
        // ignored, in the same order; cancelled() is asked now and then, and true stops the search.
        Rows filtered(std::optional<ListCheck::Kind> kind, const QString &text,
                      const std::function<bool()> &cancelled = {}) const;

    private:
        static constexpr int kKinds = int(ListCheck::Kind::DuplicateHouse) + 1;
        std::shared_ptr<const ListCheck::Report> m_report;
        std::shared_ptr<const std::vector<qint32>> m_order; // positions in m_report->findings
        std::shared_ptr<const std::vector<qsizetype>> m_counts;
        std::shared_ptr<const QString> m_summary;
    };

    struct Content
    {
        QString groupName;
        ListCheck::Report report;
        QDateTime time;

        QString titleText() const; // "<组>名单检查报告"
    };
    // Pages painted so far and in all; called from the thread that paints.
    using Progress = std::function<void(qsizetype page, qsizetype pages)>;

    // Each page takes its lines from rows (all of the report's findings when rows is empty), so a
    // long report is never built as one list of lines. May run on a worker thread.
    [[nodiscard]] static bool paint(const Content &content, QPagedPaintDevice *device, QString *error,
                                    const Rows &rows = Rows(), const Progress &progress = Progress());
    // Written on A4 portrait, with a text layer of the characters painted; the file is replaced
    // only when complete. May run on a worker thread.
    [[nodiscard]] static bool writePdf(const Content &content, const QString &path, QString *error,
                                       const Rows &rows = Rows(), const Progress &progress = Progress());
    // Prints onto printer, as the print preview asks: a "print to file" PDF is written by writePdf,
    // anything else is painted.
    [[nodiscard]] static bool print(const Content &content, QPrinter *printer, QString *error,
                                    const Rows &rows = Rows(), const Progress &progress = Progress());

private:
    // painted, when given, receives every text drawn, in drawing order.
    static bool paintRecording(const Content &content, QPagedPaintDevice *device, QString *error, const Rows &rows,
                               const Progress &progress, QStringList *painted);
};
