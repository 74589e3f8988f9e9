/*
 * Holds what HelpMenu keeps between calls; guarded pointers notice when the menu or a dialog is
 * deleted elsewhere.
 */
#ifndef LINTRAHOST_HELPMENU_P_H
#define LINTRAHOST_HELPMENU_P_H

#include "aboutdata.h"
#include "helpmenu.h"

#include <QtCore/QPointer>
#include <QtWidgets/QDialog>
#include <QtWidgets/QMenu>

#include <array>

class HelpMenuPrivate
{
public:
    QWidget *window = nullptr;
    AboutData aboutData;
    /* Indexed by MenuId, 0 to 6; null where no action was made. */
    std::array<QAction *, 7> actions{};
    QPointer<QMenu> menu;
    QPointer<QDialog> aboutApp;
    QPointer<QDialog> aboutLintra;
    QPointer<QDialog> reportBug;
    QPointer<QDialog> switchLanguage;
};

#endif
