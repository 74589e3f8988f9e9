#include "handbook.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QStandardPaths>

QString locateHandbook(const QString &programDir)
{
    static const QString relative = QStringLiteral("help/lintra-shell/handbook.md");
    // A prefix of its own (/opt/lintra, say) is in no data folder list.
    const QString beside = QDir(programDir).filePath(QStringLiteral(LINTRA_BIN_TO_DATA "/") + relative);
    if (QFileInfo(beside).isFile())
        return QDir::cleanPath(beside);
    const QString found = QStandardPaths::locate(QStandardPaths::GenericDataLocation, relative);
    if (!found.isEmpty())
        return found;
    // Only a program run from the build tree knows where the source is.
    const QString buildDir = QFileInfo(QStringLiteral(LINTRA_BUILD_BIN_DIR)).canonicalFilePath();
    if (!buildDir.isEmpty() && QFileInfo(programDir).canonicalFilePath() == buildDir
        && QFileInfo(QStringLiteral(LINTRA_SOURCE_HANDBOOK)).isFile())
        return QStringLiteral(LINTRA_SOURCE_HANDBOOK);
    return QString();
}
