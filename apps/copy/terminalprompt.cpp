/*
 * Looks a server up in m_declined first, and only when it is not there opens the terminal to read
 * a user name and then a password. The reads block the calling thread, so its event loop stands
 * still until the user answers. A given answer is not recorded, so a refused password can be asked
 * for again.
 */
#include "terminalprompt.h"

#include <LintraHost/localizedstring.h>

#include <QtCore/QByteArray>

#include <cstdio>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace {

// The terminal, opened for one question and closed after it.
class Terminal
{
public:
    // /dev/tty reaches the user even when standard input and output are redirected.
    Terminal()
        : m_fd(::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC))
    {
    }
    ~Terminal()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    // A second owner of m_fd would close the descriptor twice.
    Terminal(const Terminal &) = delete;
    Terminal &operator=(const Terminal &) = delete;

    bool isOpen() const { return m_fd >= 0; }

    void write(const QString &text)
    {
        const QByteArray bytes = text.toLocal8Bit();
        for (qsizetype done = 0; done < bytes.size();) {
            const ssize_t n = ::write(m_fd, bytes.constData() + done, size_t(bytes.size() - done));
            if (n <= 0)
                return;
            done += n;
        }
    }

    // One line without its end; false at the end of input.
    bool readLine(QString *line, bool echo)
    {
        termios saved{};
        // Echo is changed only if the old settings could be read, as they have to be restored
        // afterwards.
        const bool hide = !echo && ::tcgetattr(m_fd, &saved) == 0;
        if (hide) {
            termios quiet = saved;
            quiet.c_lflag &= ~tcflag_t(ECHO);
            ::tcsetattr(m_fd, TCSAFLUSH, &quiet);
        }
        QByteArray bytes;
        char c = 0;
        bool ended = false;
        for (;;) {
            const ssize_t n = ::read(m_fd, &c, 1);
            if (n <= 0) {
                // Enter alone gives an empty line and true; input that ends after "abc" still
                // gives "abc". Only an end or error before the first character returns false.
                ended = bytes.isEmpty();
                break;
            }
            if (c == '\n')
                break;
            bytes.append(c);
        }
        if (hide) {
            ::tcsetattr(m_fd, TCSAFLUSH, &saved);
            // The user's Enter was not echoed, so the cursor is still on the prompt's line.
            write(QStringLiteral("\n"));
        }
        *line = QString::fromLocal8Bit(bytes);
        bytes.fill('\0');
        return !ended;
    }

private:
    int m_fd;
};

} // namespace

bool TerminalPrompt::askCredentials(Fetch::Job *, const QUrl &url, const QString &realm, const QString &refusal,
                                    QString *user, QString *password)
{
    // Scheme https, host nas, no port and realm Docs give "https nas -1 Docs". The path is left
    // out, so one refusal to answer covers the other files there.
    const QString key = url.scheme() + QLatin1Char(' ') + url.host() + QLatin1Char(' ') + QString::number(url.port())
        + QLatin1Char(' ') + realm;
    if (m_declined.contains(key))
        return false;
    if (ask(url, realm, refusal, user, password))
        return true;
    m_declined.insert(key);
    return false;
}

bool TerminalPrompt::ask(const QUrl &url, const QString &realm, const QString &refusal, QString *user, QString *password)
{
    Terminal terminal;
    if (!terminal.isOpen())
        return false;
    const QString server = url.host() + (url.port() > 0 ? QLatin1Char(':') + QString::number(url.port()) : QString());
    if (!refusal.isEmpty())
        terminal.write(refusal + QLatin1Char('\n'));
    terminal.write(LocalizedString("lintra6", "%1 asks for a password (%2).\n").subs(server).subs(realm).toString());
    QString name;
    terminal.write(user->isEmpty() ? LocalizedString::translate("lintra6", "User name: ")
                                   : LocalizedString("lintra6", "User name [%1]: ").subs(*user).toString());
    if (!terminal.readLine(&name, true))
        return false;
    // Enter alone keeps the name offered in brackets. *user may change even if the password is
    // then declined, so callers should use it only on true.
    if (!name.isEmpty())
        *user = name;
    if (user->isEmpty())
        return false;
    terminal.write(LocalizedString::translate("lintra6", "Password: "));
    return terminal.readLine(password, false);
}
