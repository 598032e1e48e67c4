#include "DrawSession.h"

#include "ColumnWidths.h"
#include "DrawDataFiles.h"
#include "EncodedLinesReader.h"
#include "Globals.h"
#include "RandomSource.h"
#include "TextLayout.h"

#include <QDir>

#include <algorithm>
#include <climits>
#include <cmath>
#include <future>
#include <utility>

namespace {

const QString kAlternateSuffix = QStringLiteral("候补");

// A panel box: a decimal number rounded down, as a whole number in [low, high].
enum class Parse { Ok, NotANumber, TooSmall, TooLarge };

Parse parsePanelNumber(const QString &text, qint64 low, qint64 high, int *value)
{
    bool ok = false;
    const double number = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(number))
        return Parse::NotANumber;
    const double floored = std::floor(number);
    if (floored < double(low))
        return Parse::TooSmall;
    if (floored > double(high))
        return Parse::TooLarge;
    *value = int(floored);
    return Parse::Ok;
}

QString nativePath(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// The record lines of a list file, or the reason it cannot be used. checkFor: see DrawDataFiles.
DrawDataFiles::ListRead readList(const QString &path, const QString &what,
                                 const DrawDataFiles::LineCheckFor &checkFor = {})
{
    if (!DrawDataFiles::exists(path)) {
        DrawDataFiles::ListRead missing;
        missing.error = QStringLiteral("找不到%1文件“%2”，无法打开摇号界面。").arg(what, nativePath(path));
        return missing;
    }
    DrawDataFiles::ListRead read = DrawDataFiles::readListAndFingerprint(path, checkFor);
    if (!read.ok()) {
        if (!read.error.endsWith(u'。'))
            read.error += u'。';
        read.error += QStringLiteral("无法打开摇号界面。");
    }
    return read;
}

// Warns of applicant lines without the three pieces name=ID=community, by line number.
QString malformedLinesWarning(const QString &path, qsizetype count)
{
    if (count == 0)
        return QString();
    // Only a faulty list pays for a second read that numbers its lines.
    const TextFile::ReadResult numbered = TextFile::readRecordLines(path, TextFile::Encoding::Detect);
    QStringList numbers;
    const qsizetype listed = 20; // enough to find the fault; the count says how many there are
    for (qsizetype i = 0; i < numbered.lines.size() && numbers.size() < listed; ++i) {
        if (numbered.lines.at(i).count(u'=') < 2)
            numbers.append(QString::number(numbered.lineNumbers.value(i, i + 1)));
    }
    QString where = numbers.join(QStringLiteral("、"));
    if (count > listed)
        where += QStringLiteral("等");
    return QStringLiteral("申购名单文件“%1”中有%2行不是“姓名=身份证号=所属社区”的格式（第%3行），"
                          "这些行缺少的项将显示为空白。请核对名单。")
        .arg(nativePath(path))
        .arg(count)
        .arg(where);
}

} // namespace

DrawSession::DrawSession(RandomSource &random, Form form, RandomSource *rolling)
    : m_random(random), m_rolling(rolling ? *rolling : random), m_form(form)
{}

DrawSession::Outcome DrawSession::load(const AppFolder &folder, Globals &settings)
{
    const int choice = settings.MenuChoice;
    if (choice < 1 || choice > 6) {
        return {
            false,
            QStringLiteral("没有选定要摇号的组别（菜单选择为%1），无法打开摇号界面。请从主菜单选择摇号。").arg(choice)};
    }
    const QString group = settings.groupName((choice + 1) / 2);
    const bool alternate = choice % 2 == 0;
    const DrawDataFiles files(folder);

    const QString applicantPath = files.applicantListPath(group);
    // Each line is measured for the rows' columns by the thread that reads it.
    auto widths = std::make_shared<ColumnWidths>();
    const auto measuring = [widths](bool applicant) {
        return [widths, applicant](const QByteArray &bytes) -> EncodedLinesReader::LineCheck {
            const char *const begin = bytes.constData();
            const char *const end = begin + bytes.size();
            return [widths, applicant, begin, end](QByteArrayView trimmed) {
                if (applicant)
                    widths->addApplicant(trimmed, trimmed.data() >= begin && trimmed.data() < end ? end : nullptr);
                else
                    widths->addHouse(trimmed);
                return true;
            };
        };
    };
    // Only a normal draw of the house form reads the house list; an alternate draw never opens it.
    // The two files are read side by side: on a large list each takes a processor's time.
    const bool readsHouses = m_form == Form::ApplicantsAndHouses && !alternate;
    std::future<DrawDataFiles::ListRead> houseRead;
    if (readsHouses) {
        const QString housePath = files.houseListPath(group);
        houseRead = std::async(std::launch::async | std::launch::deferred, [housePath, check = measuring(false)] {
            return readList(housePath, QStringLiteral("房源编号"), check);
        });
    }
    DrawDataFiles::ListRead applicants = readList(applicantPath, QStringLiteral("申购名单"), measuring(true));
    DrawDataFiles::ListRead houses = houseRead.valid() ? houseRead.get() : DrawDataFiles::ListRead();
    if (!applicants.error.isEmpty())
        return {false, applicants.error};
    if (!houses.error.isEmpty())
        return {false, houses.error};

    // A list held as its file's bytes (GB18030) was read once, each line measured once. One
    // transcoded from UTF-8 may have been read as GB18030 in part first: it is measured again.
    const bool heldAsFileBytes = applicants.heldAsFileBytes && (!readsHouses || houses.heldAsFileBytes);
    setUp(settings.DrawTitle, group, alternate, std::move(applicants.lines), std::move(houses.lines),
          heldAsFileBytes ? widths.get() : nullptr);
    m_listsHeldAsFileBytes = heldAsFileBytes;
    if (m_listsHeldAsFileBytes) {
        m_applicantFileFingerprint = std::move(applicants.fingerprint);
        m_houseFileFingerprint = std::move(houses.fingerprint);
    }
    settings.CurrentGroupName = m_currentGroupName;
    return {true, malformedLinesWarning(applicantPath, m_malformedApplicantLines)};
}

void DrawSession::setUp(const QString &drawTitle, const QString &groupName, bool alternate,
                        const QStringList &applicants, const QStringList &houses)
{
    setUp(drawTitle, groupName, alternate, EncodedLines::fromLines(applicants), EncodedLines::fromLines(houses));
}

void DrawSession::setUp(const QString &drawTitle, const QString &groupName, bool alternate, EncodedLines applicants,
                        EncodedLines houses, const ColumnWidths *measuredAsRead)
{
    m_drawState = Ready;
    m_listsHeldAsFileBytes = false;
    m_applicantFileFingerprint = {};
    m_houseFileFingerprint = {};
    m_phase = BatchPhase::Waiting;
    m_batchNumber = 1;
    m_startNumber = 0;
    m_drawCount = DefaultDrawCount;
    m_resultText.clear();
    m_groupName = groupName;
    m_currentGroupName = alternate ? groupName + kAlternateSuffix : groupName;
    m_titlePrefix = drawTitle + m_currentGroupName + QStringLiteral("第");

    m_housesLoaded = m_form == Form::ApplicantsAndHouses && !alternate;
    m_applicants.reset(std::move(applicants));
    m_houses.reset(m_housesLoaded ? std::move(houses) : EncodedLines());
    m_winners.clear();
    m_shownPoolCount = m_applicants.size();
    m_shownHouseCount = m_houses.size();
    measureLists(measuredAsRead);

    m_boxText = QStringLiteral(" ");
    m_boxTop = ResultBoxHome;
}

void DrawSession::measureLists(const ColumnWidths *measuredAsRead)
{
    ColumnWidths measuredNow;
    if (!measuredAsRead)
        measuredNow.addLists(m_applicants.settled(), m_houses.settled());
    const ColumnWidths &widths = measuredAsRead ? *measuredAsRead : measuredNow;
    m_widestName = widths.name();
    m_widestId = widths.id();
    m_widestCommunity = widths.community();
    m_widestHouse = widths.house();
    m_malformedApplicantLines = widths.malformedApplicants();
}

int DrawSession::widestRowColumns() const
{
    // The largest row number of the batch, with the space NumberText puts before it.
    const qint64 lastNumber = qint64(m_startNumber) + std::max(m_drawCount, 1);
    const int numberWidth = int(QString::number(lastNumber).size()) + 1;
    if (m_form == Form::Applicants) {
        // DrawRow: number to 6, a space, name, two spaces, ID to 18, two spaces, community.
        return std::max(6, numberWidth) + 1 + m_widestName + 2 + std::max(18, m_widestId) + 2 + m_widestCommunity;
    }
    // HouseDrawRow: number to 4, name, ID to 18, community to 9, house, one space between each.
    return std::max(4, numberWidth) + 1 + m_widestName + 1 + std::max(18, m_widestId) + 1 +
           std::max(9, m_widestCommunity) + 1 + m_widestHouse;
}

DrawSession::Outcome DrawSession::parametersAllowed() const
{
    switch (m_phase) {
    case BatchPhase::Waiting:
        return {};
    case BatchPhase::Rolling:
        return {false, QStringLiteral("正在摇号，不能修改参数！")};
    case BatchPhase::Revealed:
        return {false, QStringLiteral("本组摇号结果还没有保存，不能修改参数！请先保存结果。")};
    case BatchPhase::Saved:
        break;
    }
    return {false, QStringLiteral("本组结果已经保存，请先按“下组摇号”，再设置下一组的参数！")};
}

DrawSession::Outcome DrawSession::applyParameters(const PanelTexts &texts)
{
    Parameters parameters;
    const Outcome read = readParameters(texts, &parameters);
    if (read.ok)
        setParameters(parameters);
    return read;
}

void DrawSession::setParameters(const Parameters &parameters)
{
    m_drawCount = parameters.drawCount;
    m_batchNumber = parameters.batchNumber;
    m_startNumber = parameters.startNumber;
}

DrawSession::Outcome DrawSession::readParameters(const PanelTexts &texts, Parameters *parameters) const
{
    const Outcome allowed = parametersAllowed();
    if (!allowed.ok)
        return allowed;
    int drawCount = 0;
    int batchNumber = 0;
    int startNumber = 0;
    switch (parsePanelNumber(texts.drawCount, 0, INT_MAX, &drawCount)) {
    case Parse::NotANumber:
        return {false, QStringLiteral("本组摇出数量必须是数字，请重新设置！")};
    case Parse::TooSmall:
        return {false, QStringLiteral("本组摇出数量不能小于0，请重新设置！")};
    case Parse::TooLarge:
        return {false, QStringLiteral("本组摇出数量超出范围，请重新设置！")};
    case Parse::Ok:
        break;
    }
    switch (parsePanelNumber(texts.batchNumber, 1, MaxBatchNumber, &batchNumber)) {
    case Parse::NotANumber:
        return {false, QStringLiteral("本组组号必须是数字，请重新设置！")};
    case Parse::TooSmall:
    case Parse::TooLarge:
        return {false, QStringLiteral("本组组号应在1到%1之间，请重新设置！").arg(MaxBatchNumber)};
    case Parse::Ok:
        break;
    }
    switch (parsePanelNumber(texts.startNumber, INT_MIN, INT_MAX, &startNumber)) {
    case Parse::NotANumber:
        return {false, QStringLiteral("本组开始序号必须是数字，请重新设置！")};
    case Parse::TooSmall:
    case Parse::TooLarge:
        return {false, QStringLiteral("本组开始序号超出范围，请重新设置！")};
    case Parse::Ok:
        break;
    }
    // Every row number of the batch must stay a valid number.
    if (qint64(startNumber) + drawCount > INT_MAX)
        return {false, QStringLiteral("本组开始序号加摇出数量超出范围，请重新设置！")};

    *parameters = {batchNumber, startNumber, drawCount};
    return {};
}

DrawSession::PanelTexts DrawSession::panelTexts() const
{
    return {QString::number(m_batchNumber), QString::number(m_startNumber), QString::number(m_drawCount)};
}

DrawSession::Outcome DrawSession::checkBatch() const
{
    // The check is against DrawCount, the number that will be drawn, so no pick ever meets an empty pool.
    const qsizetype applicants = m_applicants.size();
    if (m_form == Form::Applicants) {
        if (m_drawCount > applicants)
            return {false, QStringLiteral("本组摇出个数不能大于%1，请重新设置！").arg(applicants)};
    } else if (isAlternateDraw()) {
        if (m_drawCount > applicants)
            return {false, QStringLiteral("本组参与候补摇号数为%1，摇出数量设置错误，请重新设置！").arg(applicants)};
    } else {
        const qsizetype houses = m_houses.size();
        if (m_drawCount > applicants || m_drawCount > houses) {
            return {false, QStringLiteral("本组参与摇号数为%1，参选的房源为%2，摇出数量设置错误，请重新设置！")
                               .arg(applicants)
                               .arg(houses)};
        }
    }
    if (qint64(m_startNumber) + m_drawCount > INT_MAX)
        return {false, QStringLiteral("本组开始序号加摇出数量超出范围，请重新设置！")};
    return {};
}

DrawSession::Outcome DrawSession::startDraw()
{
    if (m_drawState != Ready)
        return {false, QString()};
    if (m_phase == BatchPhase::Revealed)
        return {false, QStringLiteral("摇号结果还没有保存，不能开始新的摇号！")};
    const Outcome check = checkBatch();
    if (!check.ok)
        return check;

    m_drawState = Rolling;
    m_phase = BatchPhase::Rolling;
    m_winners.clear();
    m_resultText.clear();
    if (m_drawCount < 1)
        return {};

    // Each pick is item k of what is left of the pool, k uniform: the applicant first, then the house.
    m_winners.reserve(m_drawCount);
    QStringList rows;
    rows.reserve(m_drawCount);
    for (int i = 1; i <= m_drawCount; ++i) {
        Winner winner;
        winner.recordLine = m_applicants.take(qsizetype(m_random.index(quint64(m_applicants.size()))));
        // A house pool that ran out pairs no more (only when a group named like an alternate draw has houses).
        if (!m_houses.isEmpty()) {
            winner.house = m_houses.take(qsizetype(m_random.index(quint64(m_houses.size()))));
            winner.hasHouse = true;
        }
        rows.append(rowFor(m_startNumber + i, winner.recordLine, winner.hasHouse ? &winner.house : nullptr));
        m_winners.append(std::move(winner));
    }
    m_resultText = rows.join(QStringLiteral("\r\n"));
    // The batch is picked: the takes' index (16 MB for a million applicants and houses) is given
    // back now, and a save's copies of the lists are made in memory that is already in use.
    m_applicants.releaseIndex();
    m_houses.releaseIndex();
    // The pools the save will write are fixed now: their files' checksums are worked out while
    // the batch rolls and is revealed, not beside the writing once the operator presses save.
    m_applicants.startChecksum(PoolLines::kListFile);
    if (m_housesLoaded)
        m_houses.startChecksum(PoolLines::kListFile);
    return {};
}

bool DrawSession::revealDraw()
{
    if (m_drawState != Rolling)
        return false;
    m_drawState = Ready;
    m_boxText = m_resultText;
    m_phase = BatchPhase::Revealed;
    return true;
}

int DrawSession::rollRows() const
{
    return qBound(0, m_drawCount, MaxRollRows);
}

bool DrawSession::rollTick()
{
    if (m_drawState != Rolling)
        return false;
    QString text;
    // An empty rolling pool leaves the box blank.
    const EncodedLines &rollingPool = m_applicants.settled();
    const EncodedLines &rollingHouses = m_houses.settled();
    if (!rollingPool.isEmpty()) {
        const int rows = rollRows();
        for (int i = 1; i <= rows; ++i) {
            const QString line = rollingPool.at(qsizetype(m_rolling.index(quint64(rollingPool.size()))));
            QString row;
            if (m_form == Form::ApplicantsAndHouses) {
                QString house;
                if (!rollingHouses.isEmpty())
                    house = rollingHouses.at(qsizetype(m_rolling.index(quint64(rollingHouses.size()))));
                row = TextLayout::HouseDrawRow(m_startNumber + i, line, house);
            } else {
                row = TextLayout::DrawRow(m_startNumber + i, line);
            }
            if (!text.isEmpty())
                text += QStringLiteral("\r\n");
            text += row;
        }
    }
    m_boxText = text.isEmpty() ? QStringLiteral(" ") : text;
    return true;
}

void DrawSession::scrollTick()
{
    if (m_boxTop < -resultBoxHeight())
        m_boxTop = ScrollWrapTop;
    else
        m_boxTop -= ScrollStep;
}

void DrawSession::showResultsHome()
{
    m_boxTop = ResultBoxHome;
}

bool DrawSession::prepareNextBatch()
{
    if (m_phase == BatchPhase::Rolling || m_phase == BatchPhase::Revealed)
        return false;
    m_phase = BatchPhase::Waiting;
    m_winners.clear();
    m_boxText = QStringLiteral(" ");
    m_boxTop = ResultBoxHome;
    ++m_batchNumber;
    m_startNumber = int(qMin<qint64>(qint64(m_startNumber) + m_drawCount, INT_MAX));
    // The pools drop this batch's winners and become the rolling pools again.
    m_applicants.settle();
    m_houses.settle();
    m_shownPoolCount = m_applicants.size();
    m_shownHouseCount = m_houses.size();
    return true;
}

DrawSession::Outcome DrawSession::saveAllowed() const
{
    switch (m_phase) {
    case BatchPhase::Revealed:
        return {};
    case BatchPhase::Rolling:
        return {false, QStringLiteral("正在摇号，不能保存结果！请先按空格键显示结果。")};
    case BatchPhase::Saved:
        return {false, QStringLiteral("本组结果已经保存")};
    case BatchPhase::Waiting:
        break;
    }
    return {false, QStringLiteral("本组还没有摇出结果，没有可以保存的结果。")};
}

DrawSession::Outcome DrawSession::leaveAllowed() const
{
    if (m_phase == BatchPhase::Rolling)
        return {false, QStringLiteral("正在摇号，请先按空格键显示结果！")};
    return {};
}

DrawSession::Outcome DrawSession::printAllowed() const
{
    if (m_phase == BatchPhase::Rolling)
        return {false, QStringLiteral("正在摇号，不能打印！请先按空格键显示结果。")};
    return {};
}

void DrawSession::markSaved()
{
    if (m_phase == BatchPhase::Revealed)
        m_phase = BatchPhase::Saved;
}

bool DrawSession::markDiscarded()
{
    if (m_phase != BatchPhase::Revealed)
        return false;
    m_phase = BatchPhase::Waiting;
    m_winners.clear();
    m_resultText.clear();
    m_boxText = QStringLiteral(" ");
    m_boxTop = ResultBoxHome;
    return true;
}

BatchRecord DrawSession::batchRecord(Pools pools) const
{
    BatchRecord record;
    record.currentGroupName = m_currentGroupName;
    record.resultText = m_resultText;
    record.rewriteHouseList = m_housesLoaded;
    if (pools == Pools::Included) {
        record.pool = m_applicants.remaining();
        if (m_housesLoaded)
            record.housePool = m_houses.remaining();
    }
    // Positions 0 .. DrawCount-1; DrawCount may have been changed after the reveal.
    const qsizetype count = qMin<qsizetype>(qMax(m_drawCount, 0), m_winners.size());
    record.winners.reserve(count);
    for (qsizetype i = 0; i < count; ++i) {
        const Winner &winner = m_winners.at(i);
        record.winners.append(
            BatchWinner{int(m_startNumber + i + 1), TextFile::trimSpaces(winner.recordLine), winner.house});
    }
    return record;
}

QString DrawSession::title() const
{
    return TextLayout::Title(m_titlePrefix, m_batchNumber);
}

QString DrawSession::baseGroupName() const
{
    return m_currentGroupName.endsWith(kAlternateSuffix) ? m_currentGroupName.chopped(kAlternateSuffix.size())
                                                         : m_currentGroupName;
}

bool DrawSession::isAlternateDraw() const
{
    return m_currentGroupName.endsWith(kAlternateSuffix);
}

QStringList DrawSession::resultItems() const
{
    QStringList items;
    items.reserve(m_winners.size());
    for (const Winner &winner : m_winners) {
        if (m_form == Form::ApplicantsAndHouses)
            items.append(winner.recordLine + u'=' + winner.house);
        else
            items.append(winner.recordLine);
    }
    return items;
}

QString DrawSession::rowFor(int number, const QString &recordLine, const QString *house) const
{
    if (m_form == Form::Applicants)
        return TextLayout::DrawRow(number, recordLine);
    return house ? TextLayout::HouseDrawRow(number, recordLine, *house)
                 : TextLayout::WinnerRowWithoutHouse(number, recordLine);
}
