/*
 * Keeps what MainWindow remembers between merges; the part pointer is guarded because a part can
 * be destroyed while merged.
 */
#ifndef LINTRA_MAINWINDOW_P_H
#define LINTRA_MAINWINDOW_P_H

#include "mainwindow.h"
#include "part.h"

#include <QtCore/QPointer>

class HelpMenu;

namespace Lintra {

class MainWindowPrivate
{
public:
    QPointer<Part> m_activePart;
    bool m_shellGUIMerged = false;
    HelpMenu *m_shellHelpMenu = nullptr;
    bool m_windowTitleHandling = true;
};

} // namespace Lintra

#endif
