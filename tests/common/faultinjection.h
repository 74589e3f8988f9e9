#ifndef LINTRA_TESTS_FAULTINJECTION_H
#define LINTRA_TESTS_FAULTINJECTION_H

// Arms the fault shim (faultshim.c, loaded with LD_PRELOAD) for as long as
// an InjectedFault lives: one system call fails on paths that contain a
// pattern, after some bytes or calls have passed.

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <cerrno>
#include <dlfcn.h>

class InjectedFault
{
public:
    // call: "read", "write", "fsync", "rename", "open" or "close". after:
    // bytes per descriptor for read and write, matching calls for the others.
    InjectedFault(const char *call, const QString &pathPattern, qint64 after = 0, int errnum = EIO)
    {
        static int generation = 0;
        qputenv("LINTRA_FAULT_GEN", QByteArray::number(++generation));
        qputenv("LINTRA_FAULT_PATH", pathPattern.toLocal8Bit());
        qputenv("LINTRA_FAULT_AFTER", QByteArray::number(after));
        qputenv("LINTRA_FAULT_ERRNO", QByteArray::number(errnum));
        m_hitsBefore = totalHits();
        qputenv("LINTRA_FAULT_CALL", call);
    }
    ~InjectedFault() { qunsetenv("LINTRA_FAULT_CALL"); }
    InjectedFault(const InjectedFault &) = delete;
    InjectedFault &operator=(const InjectedFault &) = delete;

    // Failures injected while this one was armed.
    int hits() const { return totalHits() - m_hitsBefore; }

    static bool shimLoaded() { return ::dlsym(RTLD_DEFAULT, "lintra_fault_shim_loaded") != nullptr; }

private:
    static int totalHits()
    {
        using Hits = int (*)();
        auto fn = reinterpret_cast<Hits>(::dlsym(RTLD_DEFAULT, "lintra_fault_hits"));
        return fn ? fn() : 0;
    }
    int m_hitsBefore = 0;
};

#endif
