#pragma once

#include "AppServices.h"

#include <QString>

#include <functional>

class QWidget;

// Draws a crash left with a batch neither saved nor discarded, settled before an import or a
// clearing changes the lists that batch must be saved into.
namespace UnfinishedDraws {

enum class Choice {
    GoAhead,  // none was left, or the operator gave each batch up (recorded in its draw record)
    OpenDraw, // open that draw's screen to save or discard the batch (*toOpen says which)
    Stop      // the operator stopped, or a batch could not be given up
};

struct DrawToOpen
{
    QString groupName;
    bool alternate = false;
};

// groupName: the group an import changes; empty for a clearing, which changes every group's.
// action: what would change the lists, as the questions say it ("导入新名单", "清空数据库").
// canOpen: whether that group's draw screen can be opened from the menu now.
Choice settle(const AppServices &services, QWidget *parent, const QString &groupName, const QString &action,
              const std::function<bool(const QString &groupName)> &canOpen, DrawToOpen *toOpen);

} // namespace UnfinishedDraws
