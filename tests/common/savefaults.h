#ifndef LINTRA_TESTS_SAVEFAULTS_H
#define LINTRA_TESTS_SAVEFAULTS_H

// Fixtures for the faults a writer of user data meets on disk: a nearly full
// file system, another user, ACLs and extended attributes.

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QMap>
#include <QtCore/QMetaType>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QString>

#include <cerrno>
#include <memory>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace SaveFaults {

inline QByteArray native(const QString &path)
{
    return QFile::encodeName(path);
}

inline bool isRoot()
{
    return ::geteuid() == 0;
}

inline QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

inline bool writeAll(const QString &path, const QByteArray &data)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(data) == data.size() && file.flush();
}

// Every name in a folder, hidden ones too.
inline QStringList entries(const QString &dir)
{
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// A small tmpfs of its own, for a disk that fills up. Root only.
class ScratchMount
{
public:
    ScratchMount() = default;
    ~ScratchMount()
    {
        if (m_mounted)
            ::umount2(native(m_path).constData(), MNT_DETACH);
    }
    ScratchMount(const ScratchMount &) = delete;
    ScratchMount &operator=(const ScratchMount &) = delete;

    // An empty string, or why it could not be mounted.
    QString mount(const QString &path, int kilobytes = 512)
    {
        if (!isRoot())
            return QStringLiteral("mounting a small file system needs root");
        if (!QDir().mkpath(path))
            return QStringLiteral("cannot create ") + path;
        const QByteArray options = "size=" + QByteArray::number(kilobytes) + "k,mode=0777";
        if (::mount("tmpfs", native(path).constData(), "tmpfs", 0, options.constData()) != 0)
            return QStringLiteral("cannot mount a tmpfs: ") + QString::fromLocal8Bit(std::strerror(errno));
        m_path = path;
        m_mounted = true;
        return QString();
    }
    QString path() const { return m_path; }

    // Takes all the free space but about `leave` bytes.
    bool fill(qint64 leave = 0)
    {
        struct statvfs fs;
        if (::statvfs(native(m_path).constData(), &fs) != 0)
            return false;
        const qint64 take = qint64(fs.f_bavail) * qint64(fs.f_frsize) - leave;
        if (take <= 0)
            return true;
        const int fd = ::open(native(m_path + QStringLiteral("/.filler")).constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        const bool ok = fd >= 0 && ::posix_fallocate(fd, 0, off_t(take)) == 0;
        if (fd >= 0)
            ::close(fd);
        return ok;
    }

private:
    QString m_path;
    bool m_mounted = false;
};

// Writes past a size fail (EFBIG) while it lives, the way a full disk makes
// them fail half-way.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        m_active = ::getrlimit(RLIMIT_FSIZE, &m_previous) == 0;
        if (!m_active)
            return;
        m_handler = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit limited = m_previous;
        limited.rlim_cur = bytes;
        m_active = ::setrlimit(RLIMIT_FSIZE, &limited) == 0;
    }
    ~FileSizeLimit()
    {
        if (m_active)
            ::setrlimit(RLIMIT_FSIZE, &m_previous);
        std::signal(SIGXFSZ, m_handler);
    }
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;
    bool isActive() const { return m_active; }

private:
    struct rlimit m_previous = {};
    void (*m_handler)(int) = SIG_DFL;
    bool m_active = false;
};

// Runs as nobody:nogroup while it lives, when the test runs as root (so that
// folder permissions apply); does nothing otherwise.
class AsNobody
{
public:
    AsNobody()
    {
        if (!isRoot())
            return;
        m_active = ::setegid(65534) == 0 && ::seteuid(65534) == 0;
    }
    ~AsNobody()
    {
        if (m_active) {
            if (::seteuid(0) != 0 || ::setegid(0) != 0)
                qFatal("cannot become root again");
        }
    }
    AsNobody(const AsNobody &) = delete;
    AsNobody &operator=(const AsNobody &) = delete;

private:
    bool m_active = false;
};

inline bool giveToNobody(const QString &path)
{
    return ::chown(native(path).constData(), 65534, 65534) == 0;
}

inline bool setXattr(const QString &path, const char *name, const QByteArray &value)
{
    return ::setxattr(native(path).constData(), name, value.constData(), size_t(value.size()), 0) == 0;
}

// Sets an ACL with Debian's setfacl; an empty string, or why not.
inline QString setAcl(const QString &path, const QString &entry)
{
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("setfacl"));
    if (tool.isEmpty())
        return QStringLiteral("setfacl is not installed (Debian package acl)");
    QProcess p;
    p.start(tool, {QStringLiteral("-m"), entry, path});
    if (!p.waitForFinished() || p.exitCode() != 0)
        return QStringLiteral("setfacl failed: ") + QString::fromLocal8Bit(p.readAllStandardError());
    return QString();
}

// What makes a file the user's, beyond its bytes.
struct Ownership
{
    uid_t uid = 0;
    gid_t gid = 0;
    mode_t mode = 0;
    nlink_t links = 0;
    QMap<QByteArray, QByteArray> attributes; // the ACL among them

    static Ownership of(const QString &path)
    {
        Ownership o;
        struct stat st;
        if (::stat(native(path).constData(), &st) != 0)
            return o;
        o.uid = st.st_uid;
        o.gid = st.st_gid;
        o.mode = st.st_mode;
        o.links = st.st_nlink;
        QByteArray names(65536, '\0');
        const ssize_t n = ::listxattr(native(path).constData(), names.data(), size_t(names.size()));
        for (const QByteArray &name : names.left(qMax<ssize_t>(n, 0)).split('\0')) {
            if (name.isEmpty())
                continue;
            QByteArray value(65536, '\0');
            const ssize_t len = ::getxattr(native(path).constData(), name.constData(), value.data(), size_t(value.size()));
            o.attributes.insert(name, value.left(qMax<ssize_t>(len, 0)));
        }
        return o;
    }
    bool operator==(const Ownership &other) const
    {
        return uid == other.uid && gid == other.gid && mode == other.mode && links == other.links
            && attributes == other.attributes;
    }
    QString describe() const
    {
        QStringList names;
        for (auto it = attributes.begin(); it != attributes.end(); ++it)
            names << QString::fromLatin1(it.key());
        return QStringLiteral("%1:%2 mode %3 links %4 attributes [%5]")
            .arg(uid)
            .arg(gid)
            .arg(mode, 0, 8)
            .arg(links)
            .arg(names.join(QLatin1Char(',')));
    }
};

// The faults each writer of user data is run against, around one file.
enum class Fault {
    FullDisk,     // a small file system, full by the time of the write
    HardLink,     // the file has a second name, which must see the new content
    ForeignOwner, // nobody:nogroup, mode 640, which must stay so
    NowAFolder,   // the file was replaced by a folder before the write
    ReadOnlyFolder, // the file may be written, its folder not (as nobody when root)
};

class FaultFixture
{
public:
    FaultFixture() = default;
    ~FaultFixture()
    {
        m_as.reset();
        if (m_fault == Fault::ReadOnlyFolder)
            ::chmod(native(QFileInfo(m_path).absolutePath()).constData(), 0755);
    }
    FaultFixture(const FaultFixture &) = delete;
    FaultFixture &operator=(const FaultFixture &) = delete;

    // Lays the file out in folder, which is made (for a full disk: a small
    // file system is mounted there); false with skip() set when the fault
    // cannot be made here.
    bool setUp(Fault fault, const QString &folder, const QString &name, const QByteArray &content)
    {
        m_fault = fault;
        if (fault == Fault::FullDisk) {
            m_skip = m_mount.mount(folder);
            if (!m_skip.isEmpty())
                return false;
        }
        m_path = folder + QLatin1Char('/') + name;
        if (!QDir().mkpath(folder) || !writeAll(m_path, content)) {
            m_skip = QStringLiteral("cannot write ") + m_path;
            return false;
        }
        if (fault == Fault::HardLink) {
            m_otherName = folder + QStringLiteral("/second-name");
            ::link(native(m_path).constData(), native(m_otherName).constData());
        }
        if (fault == Fault::ForeignOwner) {
            if (!isRoot()) {
                m_skip = QStringLiteral("giving a file to another user needs root");
                return false;
            }
            giveToNobody(m_path);
            ::chmod(native(m_path).constData(), 0640);
        }
        if (fault == Fault::ReadOnlyFolder) {
            // nobody must reach the folder through a private temporary one.
            ::chmod(native(QFileInfo(folder).absolutePath()).constData(), 0755);
            giveToNobody(folder);
            giveToNobody(m_path);
        }
        m_before = Ownership::of(m_path);
        m_listing = entries(folder);
        return true;
    }
    // Brings the fault about, just before the write; a full disk keeps
    // roomLeft bytes free (for a lock file, say).
    bool strike(qint64 roomLeft = 0)
    {
        if (m_fault == Fault::FullDisk)
            return m_mount.fill(roomLeft);
        if (m_fault == Fault::NowAFolder)
            return QFile::remove(m_path) && QDir().mkdir(m_path);
        if (m_fault == Fault::ReadOnlyFolder) {
            if (::chmod(native(QFileInfo(m_path).absolutePath()).constData(), 0555) != 0)
                return false;
            m_as = std::make_unique<AsNobody>();
        }
        return true;
    }
    QString skip() const { return m_skip; }
    QString path() const { return m_path; }

    // What is wrong after the write, or an empty string: the bytes under
    // every name, who owns the file, and nothing left beside it.
    QString verify(const QByteArray &expected)
    {
        m_as.reset();
        if (m_fault == Fault::NowAFolder)
            return QFileInfo(m_path).isDir() ? QString() : QStringLiteral("the folder is gone");
        const QByteArray got = readAll(m_path);
        if (got != expected)
            return QStringLiteral("the file holds %1 bytes \"%2\"").arg(got.size()).arg(QString::fromUtf8(got.left(60)));
        if (!m_otherName.isEmpty() && readAll(m_otherName) != expected)
            return QStringLiteral("the second name holds other bytes");
        const Ownership after = Ownership::of(m_path);
        if (!(after == m_before))
            return m_before.describe() + QStringLiteral(" became ") + after.describe();
        QStringList now = entries(QFileInfo(m_path).absolutePath());
        now.removeAll(QStringLiteral(".filler"));
        QStringList was = m_listing;
        was.removeAll(QStringLiteral(".filler"));
        if (now != was)
            return QStringLiteral("the folder holds ") + now.join(QLatin1Char(' '));
        return QString();
    }

private:
    Fault m_fault = Fault::HardLink;
    ScratchMount m_mount;
    QString m_path;
    QString m_otherName;
    QString m_skip;
    Ownership m_before;
    QStringList m_listing;
    std::unique_ptr<AsNobody> m_as;
};

} // namespace SaveFaults

Q_DECLARE_METATYPE(SaveFaults::Fault)

#endif
