#ifndef LINTRAHOST_SHAREDCONFIG_H
#define LINTRAHOST_SHAREDCONFIG_H

#include <LintraHost/configbase.h>
#include <LintraHost/lintrahost_export.h>

#include <QtCore/QExplicitlySharedDataPointer>
#include <QtCore/QFlags>
#include <QtCore/QSharedData>
#include <QtCore/QStandardPaths>

#include <memory>

class SharedConfigPrivate;

// One settings file, shared by everyone in the process (and thread) who opens
// the same file in the same mode.
//
// Files are plain text: "key=value" lines under "[Group]" headers, nested
// groups as "[Parent][Child]". Changes stay in memory until sync(), which
// writes the file atomically under a lock file beside it ("<file>.lock") and
// merges: it re-reads the file and applies only the keys changed or deleted
// here, so processes that write different keys of one file keep each other's
// entries. Pending changes are also written when the last reference goes.
//
// Open modes:
//   UserConfig (2)    the user's file: the name in the location's writable
//                     folder (QStandardPaths::writableLocation), or an absolute
//                     path as it is. It is read, and sync() writes to it.
//   CascadeConfig (1) read the copies of the name in the location's other,
//                     system-wide folders (QStandardPaths::standardLocations),
//                     the earlier folder winning. They are never written.
//   FullConfig (3)    both: the user's file over the system-wide copies, the
//                     user's entries winning. Deleting a key of the user's file
//                     lets a system-wide value show again after the next sync().
//   NoFlags (0)       no file: settings in memory only.
//
// An instance is for the thread that opened it. openConfig() re-reads a file
// that has changed on disk since it was read; pending changes are kept.
class LINTRAHOST_EXPORT SharedConfig : public QSharedData, public ConfigBase
{
public:
    // The shared handle by which a settings file is kept.
    using Ptr = QExplicitlySharedDataPointer<SharedConfig>;

    // Which files are read and written; see the open modes above.
    enum OpenFlag {
        NoFlags = 0,
        CascadeConfig = 0x01,
        UserConfig = 0x02,
        SimpleConfig = UserConfig,
        FullConfig = UserConfig | CascadeConfig,
    };
    Q_DECLARE_FLAGS(OpenFlags, OpenFlag)

    // An empty fileName opens "<application name>rc".
    static Ptr openConfig(const QString &fileName = QString(), OpenFlags mode = FullConfig,
                          QStandardPaths::StandardLocation location = QStandardPaths::GenericConfigLocation);

    ~SharedConfig() override;

    // The file name as opened ("<application name>rc" for an empty one).
    QString name() const;
    // The user's file that sync() writes; empty without UserConfig.
    QString filePath() const;
    // The mode the file was opened in.
    OpenFlags openFlags() const;
    // The location whose folders hold the file.
    QStandardPaths::StandardLocation locationType() const;

    QStringList groupList() const override;

    // Whether there are changes that sync() has not written yet.
    bool isDirty() const;
    // Writes the pending changes; false (with a warning) when the file could
    // not be locked, read or written, in which case the changes are kept and
    // errorString() says why. A user's file that could not be read when it
    // was loaded is not written until a reparseConfiguration() reads it:
    // what is in memory then is not what the file holds. Every failure is
    // also announced through ConfigNotifier.
    bool sync();
    // Why the last sync() failed, in words for the user; empty after a success.
    QString errorString() const;
    // Reads the files again; pending changes stay and are applied on top.
    void reparseConfiguration();

protected:
    // The group of that name.
    ConfigGroup groupImpl(const QString &name) const override;

private:
    LINTRAHOST_NO_EXPORT explicit SharedConfig(std::unique_ptr<SharedConfigPrivate> d);
    Q_DISABLE_COPY(SharedConfig)

    friend class SharedConfigPrivate;
    std::unique_ptr<SharedConfigPrivate> const d;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(SharedConfig::OpenFlags)

// Here, after SharedConfig, since ConfigGroup's constructors take a SharedConfig::Ptr.
#include <LintraHost/configgroup.h>

#endif
