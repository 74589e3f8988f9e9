#ifndef LINTRATEST_GUISNAPSHOT_P_H
#define LINTRATEST_GUISNAPSHOT_P_H

#include <QtCore/QStringList>

class QMainWindow;

namespace LintraTest {

// What a person sees of a window's menu bar and tool bars, one line per
// item: menus with their nested items, tool bars by name with their items.
QStringList describeGui(QMainWindow *window);

// The lines of after that before lacks and the lines of before that after
// lacks, in words; empty when both are the same.
QString describeGuiDifference(const QStringList &before, const QStringList &after);

} // namespace LintraTest

#endif
