#ifndef SINGLEINSTANCE_H
#define SINGLEINSTANCE_H

#include <QtCore/QObject>
#include <QtCore/QStringList>

class QSocketNotifier;
class ShellWindow;

// One lintra-shell window per user and display: a second start hands its
// documents to the running one over a local socket and ends.
//
// The socket lives in the user's runtime folder (XDG_RUNTIME_DIR, or the
// 0700 folder Qt makes in its place), is named after the display, and is
// open to its owner only; each side checks that the other runs as the
// same user.
class SingleInstance : public QObject
{
    Q_OBJECT

public:
    explicit SingleInstance(QObject *parent = nullptr);
    ~SingleInstance() override;

    // The socket's path for this user and display.
    static QString socketPath();

    // Hands addresses (as given on the command line, relative to folder) to
    // the running window. True when it took them; false when there is none
    // or it did not answer in time.
    static bool handOff(const QStringList &addresses, const QString &folder, int timeoutMs = 5000);

    // Starts taking the documents of later starts; false when the socket
    // could not be made (the shell then runs on its own).
    bool listen();
    bool isListening() const;
    // Listens, and opens what later starts hand over in window, which comes
    // to the front.
    bool serve(ShellWindow *window);

Q_SIGNALS:
    // A later start asked to open addresses, named relative to folder.
    void openRequested(const QStringList &addresses, const QString &folder);

private:
    struct Connection;
    void accept();
    void read(Connection *connection);
    void drop(Connection *connection);

    int m_fd = -1;
    QString m_path;
    QSocketNotifier *m_notifier = nullptr;
    QList<Connection *> m_connections;
};

#endif
