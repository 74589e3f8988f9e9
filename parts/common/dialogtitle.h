#ifndef DIALOGTITLE_H
#define DIALOGTITLE_H

#include <QtGui/QFont>
#include <QtGui/QFontMetrics>
#include <QtWidgets/QApplication>
#include <QtWidgets/QStyle>
#include <QtWidgets/QWidget>

// Makes a dialog wide enough for its title: window managers draw the title
// in a bold font beside the window's icon and buttons, and cut off what does
// not fit beside them in a narrow dialog.
inline void fitDialogToTitle(QWidget *dialog)
{
    QFont font = dialog->font();
    font.setBold(true);
    const int buttons = 4 * QApplication::style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, dialog);
    const int needed = QFontMetrics(font).horizontalAdvance(dialog->windowTitle()) + buttons + 48;
    if (dialog->minimumWidth() < needed)
        dialog->setMinimumWidth(needed);
}

#endif
