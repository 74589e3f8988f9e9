#ifndef HANDBOOK_H
#define HANDBOOK_H

#include <QtCore/QString>

// The handbook Help > Handbook shows, for the program in programDir: the
// copy installed with it (<prefix>/share/help/lintra-shell/handbook.md next to
// <prefix>/bin), else one in the data folders, else, for a program of the build
// tree, the source's copy. Empty when there is none.
QString locateHandbook(const QString &programDir);

#endif
