#ifndef LINTRAHOST_SAVEEXPECTATION_P_H
#define LINTRAHOST_SAVEEXPECTATION_P_H

#include "filestamp.h"

#include <LintraHost/lintrahost_export.h>

#include <QtCore/QString>

// While it lives, every SafeSaveFile of its path in this thread replaces the
// file only when it is still the expected version at the moment of the
// rename, and records the version it wrote. So a caller that asked the user
// about one version (a document's save) needs no access to the writer its
// subclass uses.
class LINTRAHOST_EXPORT SaveExpectation
{
public:
    SaveExpectation(const QString &path, const FileStamp &expected);
    ~SaveExpectation();

    // A write found another version on disk and left it alone.
    bool conflicted() const { return m_conflicted; }
    // The version the last successful write left; missing when none.
    FileStamp written() const { return m_written; }

    // The innermost expectation for path (absolute), or null.
    static SaveExpectation *find(const QString &absolutePath);
    const FileStamp &expected() const { return m_expected; }
    void setConflicted() { m_conflicted = true; }
    void setWritten(const FileStamp &stamp) { m_written = stamp; }

private:
    Q_DISABLE_COPY(SaveExpectation)
    QString m_path;
    FileStamp m_expected;
    FileStamp m_written;
    bool m_conflicted = false;
    SaveExpectation *m_outer = nullptr;
};

#endif
