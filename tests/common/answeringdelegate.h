#ifndef LINTRA_TESTS_ANSWERINGDELEGATE_H
#define LINTRA_TESTS_ANSWERINGDELEGATE_H

#include <LintraHost/jobuidelegate.h>

#include <QtCore/QStringList>

// The user typing an account into every password question, without a
// dialog: a name offered with the question stays, an empty one gets user.
// Without a user it declines. Counts what it was asked.
class AnsweringDelegate : public Fetch::JobUiDelegate
{
public:
    AnsweringDelegate(const QString &user, const QString &password)
        : m_user(user)
        , m_password(password)
    {
    }

    bool askCredentials(Fetch::Job *, const QUrl &, const QString &realm, const QString &, QString *user,
                        QString *password) override
    {
        offeredUsers.append(*user);
        realms.append(realm);
        if (m_user.isEmpty())
            return false;
        if (user->isEmpty())
            *user = m_user;
        *password = m_password;
        return true;
    }

    int asked() const { return int(realms.size()); }

    // The user name each question came with, and its realm.
    QStringList offeredUsers;
    QStringList realms;

private:
    QString m_user;
    QString m_password;
};

#endif
