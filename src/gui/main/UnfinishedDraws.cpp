#include "UnfinishedDraws.h"

#include "BackgroundWork.h"
#include "Dialogs.h"
#include "RecordedDraw.h"

namespace UnfinishedDraws {

Choice settle(const AppServices &services, QWidget *parent, const QString &groupName, const QString &action,
              const std::function<bool(const QString &)> &canOpen, DrawToOpen *toOpen)
{
    // Every draw record of the folder is read to its end: a day's records hold every batch's rows.
    QList<RecordedDraw::UnsettledDraw> draws;
    BackgroundWork::run(parent, QStringLiteral("正在检查摇号记录…"), [&](BackgroundWork::Progress &) {
        draws = RecordedDraw::unsettledDraws(services.folder, groupName);
    });
    for (const RecordedDraw::UnsettledDraw &draw : std::as_const(draws)) {
        if (!services.dialogs)
            return Choice::Stop;
        const QString batch = QStringLiteral("第%1批摇号结果（%2）")
                                  .arg(draw.batch)
                                  .arg(draw.revealed ? QStringLiteral("已揭晓") : QStringLiteral("正在摇号，尚未揭晓"));
        const QString situation = QStringLiteral("“%1”的摇号界面上次意外关闭，%2还没有保存。%3会改变名单，"
                                                 "该批结果就再也不能保存。")
                                      .arg(draw.currentGroupName, batch, action);
        if (canOpen(draw.groupName) &&
            services.dialogs->ask(parent, situation + QStringLiteral("\n现在打开摇号界面，保存或作废该批结果吗？"))) {
            *toOpen = {draw.groupName, draw.currentGroupName != draw.groupName};
            return Choice::OpenDraw;
        }
        if (!services.dialogs->ask(parent,
                                   situation + QStringLiteral("\n不保存该批结果，在摇号记录中记为放弃，然后%1吗？"
                                                              "（该批摇出的中签者仍留在名单中）")
                                                   .arg(action),
                                   Dialogs::Answer::No))
            return Choice::Stop;
        DrawSession::Outcome givenUp;
        // The record is replayed from its list copies first: a while for a long list.
        BackgroundWork::run(parent, QStringLiteral("正在记录放弃的摇号结果…"), [&](BackgroundWork::Progress &) {
            givenUp = RecordedDraw::giveUp(services.folder, draw.recordPath,
                                           QStringLiteral("操作员为%1放弃了该批").arg(action));
        });
        if (!givenUp.ok) {
            services.dialogs->error(parent, givenUp.message);
            return Choice::Stop;
        }
    }
    return Choice::GoAhead;
}

} // namespace UnfinishedDraws
