#include "fileops.h"

#include <LintraHost/localizedstring.h>
#include <LintraHost/safesavefile.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QStandardPaths>
#include <QtCore/QUrl>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace FileOps {

int renameNoReplace(const QString &from, const QString &to)
{
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
#ifdef RENAME_NOREPLACE
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    // ENOSYS means the kernel lacks the call, EINVAL can mean that the file system does not know
    // the flag. Other errors, such as EEXIST, are final.
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
#endif
    return renameNoReplaceFallback(from, to);
}

int renameNoReplaceFallback(const QString &from, const QString &to)
{
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    struct stat st;
    // lstat, not stat: a symbolic link to a folder is itself no folder and takes the link branch.
    if (::lstat(source.constData(), &st) != 0)
        return errno;
    if (S_ISDIR(st.st_mode)) {
        // An empty folder of our own holds the name; rename replaces only that.
        if (::mkdir(target.constData(), 0700) != 0)
            return errno;
        // If something was put into the placeholder meanwhile, this fails and the rmdir below
        // leaves the folder alone.
        if (::rename(source.constData(), target.constData()) != 0) {
            // Saved first, as the clean-up call can overwrite errno.
            const int error = errno;
            ::rmdir(target.constData());
            return error;
        }
        return 0;
    }
    // link() fails with EEXIST when the name is taken, so success claims it. Until the unlink the
    // file has both names.
    if (::link(source.constData(), target.constData()) == 0) {
        if (::unlink(source.constData()) != 0) {
            // The old name could not be removed, so the new one is taken back.
            const int error = errno;
            ::unlink(target.constData());
            return error;
        }
        return 0;
    }
    // These three errors are taken to mean that hard links cannot be made here; EEXIST and the
    // rest are returned.
    if (errno != EPERM && errno != EOPNOTSUPP && errno != ENOSYS)
        return errno;
    // No hard links either: an empty file of our own holds the name.
    const int fd = ::open(target.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return errno;
    ::close(fd);
    if (::rename(source.constData(), target.constData()) != 0) {
        const int error = errno;
        ::unlink(target.constData());
        return error;
    }
    return 0;
}

QString renameProblem(const QString &old, const QString &name)
{
    // Trimmed for the test alone: a name with spaces around other characters is accepted as typed.
    if (name.trimmed().isEmpty())
        return LocalizedString("lintra6", "“%1” was not renamed: the new name is empty.").subs(old).toString();
    if (name.contains(QLatin1Char('/')))
        return LocalizedString("lintra6", "“%1” was not renamed: a name cannot contain “/”.").subs(old).toString();
    // A null character would cut the name short on disk.
    if (name == QLatin1String(".") || name == QLatin1String("..") || name.contains(QChar(0)))
        return LocalizedString("lintra6", "“%1” was not renamed: “%2” cannot be used as a name.")
            .subs(old)
            .subs(name)
            .toString();
    return QString();
}

QString reason(int error)
{
    // ENOTEMPTY can come from a rename onto a folder that has entries.
    if (error == EEXIST || error == ENOTEMPTY)
        return LocalizedString::translate("lintra6", "an entry of that name already exists");
    return QString::fromLocal8Bit(std::strerror(error));
}

QString renameFailure(const QString &from, const QString &to, int error)
{
    return LocalizedString("lintra6", "“%1” could not be renamed to “%2”: %3.")
        .subs(QFileInfo(from).fileName())
        .subs(QFileInfo(to).fileName())
        .subs(reason(error))
        .toString();
}

namespace {

// A trash of the user's: the home trash, or one at the top of another file
// system, with the entry in its "files" folder.
bool inTrashFolder(const QString &path)
{
    const QFileInfo entry(path);
    if (entry.isRelative() || entry.absoluteDir().dirName() != QLatin1String("files"))
        return false;
    QDir trash = entry.absoluteDir();
    if (!trash.cdUp())
        return false;
    const QString uid = QString::number(::getuid());
    // The home trash, for example ~/.local/share/Trash/files/a.
    if (trash.absolutePath()
        == QDir::cleanPath(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
                           + QLatin1String("/Trash")))
        return true;
    // A trash of one user on another file system, for user 1000: /mnt/.Trash-1000/files/a.
    if (trash.dirName() == QLatin1String(".Trash-") + uid)
        return true;
    // The shared form, again for user 1000: /mnt/.Trash/1000/files/a. A folder with another user's
    // number does not match.
    return trash.dirName() == uid && QFileInfo(trash.absolutePath()).absoluteDir().dirName() == QLatin1String(".Trash");
}

// Qt 6.4 writes the original path into the information file as it is, but
// the trash's readers (GLib, file managers) decode it as a URL path: a "%"
// in a name would come back wrong, or not at all. Encodes what Qt wrote;
// a value written encoded already is left alone.
void encodeTrashInfoPath(const QString &infoPath, const QString &original)
{
    QFile in(infoPath);
    if (!in.open(QIODevice::ReadOnly))
        return;
    const QByteArray content = in.readAll();
    if (in.error() != QFileDevice::NoError)
        return;
    in.close();
    QList<QByteArray> lines = content.split('\n');
    bool changed = false;
    const QByteArray originalBytes = QFile::encodeName(original);
    for (QByteArray &line : lines) {
        if (!line.startsWith("Path="))
            continue;
        const QByteArray value = line.mid(5);
        // The whole path in the home trash, the part below the top folder
        // in another file system's.
        const bool raw = value == originalBytes || originalBytes.endsWith("/" + value);
        const QByteArray encoded = QUrl::toPercentEncoding(QString::fromLocal8Bit(value), "/");
        if (raw && encoded != value) {
            line = "Path=" + encoded;
            changed = true;
        }
        break;
    }
    if (changed)
        SafeSaveFile::writeFile(infoPath, lines.join('\n'));
}

} // namespace

bool moveToTrash(const QString &path, QString *inTrash, QString *error)
{
    QFile file(path);
    if (!file.moveToTrash()) {
        *error = file.errorString();
        return false;
    }
    if (inTrashFolder(file.fileName())) {
        *inTrash = QFileInfo(file.fileName()).absoluteFilePath();
        encodeTrashInfoPath(trashInfoPath(*inTrash), QFileInfo(path).absoluteFilePath());
        return true;
    }
    // Qt 6.4 reports success when it cannot set up the trash, after moving
    // the entry into "files" and "info" folders of the working directory.
    const QFileInfo stray(file.fileName());
    const QString strayPath = stray.absoluteFilePath();
    QFile::remove(trashInfoPath(strayPath));
    const int error2 = renameNoReplace(strayPath, path);
    // Only empty folders go; rmdir leaves anything else alone.
    ::rmdir(QFile::encodeName(stray.absolutePath()).constData());
    ::rmdir(QFile::encodeName(QFileInfo(trashInfoPath(strayPath)).absolutePath()).constData());
    if (error2 != 0) {
        *error = LocalizedString("lintra6", "the trash could not be used, and the entry is now at %1")
                     .subs(strayPath)
                     .toString();
        return false;
    }
    *error = LocalizedString::translate("lintra6", "the trash folder could not be set up");
    return false;
}

QString trashInfoPath(const QString &pathInTrash)
{
    // Trash/files/NAME is described by Trash/info/NAME.trashinfo.
    const QFileInfo entry(pathInTrash);
    // “/t/files/a.txt” gives “/t/info/a.txt.trashinfo”; cleanPath() resolves the “..” in the text
    // alone.
    return QDir::cleanPath(entry.absolutePath() + QLatin1String("/../info/") + entry.fileName()
                           + QLatin1String(".trashinfo"));
}

} // namespace FileOps
