/*
 * Keeps the per-window state of GuiWindow, including the shortcut clashes already warned about and
 * the open editor.
 */
#ifndef LINTRAHOST_GUIWINDOW_P_H
#define LINTRAHOST_GUIWINDOW_P_H

#include "guiwindow.h"

#include <QtCore/QPointer>
#include <QtCore/QSet>
#include <QtWidgets/QDialog>

class GuiWindowPrivate
{
public:
    GuiFactory *factory = nullptr;
    bool helpMenuEnabled = true;
    QSet<QString> reportedClashes;
    QPointer<QDialog> toolBarEditor;
};

#endif
