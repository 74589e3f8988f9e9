#ifndef LINTRAHOST_HELPDIALOGS_P_H
#define LINTRAHOST_HELPDIALOGS_P_H

#include "aboutdata.h"

#include <QtWidgets/QDialog>

class QComboBox;

namespace HelpDialogs {

enum AddressKind { WebOnly, WebOrMail };
// Opens a web (or mail) address in the user's browser or mail program; only
// http and https addresses, and mailto for WebOrMail, are followed.
bool openAddress(const QString &address, AddressKind kind = WebOrMail);
// The address as a URL that openAddress() would follow, or an empty URL.
QUrl addressUrl(const QString &address, AddressKind kind = WebOrMail);

// The About dialog of an application or of the library: names, version,
// description and home page; authors and license on their own tabs.
class AboutDialog : public QDialog
{
    Q_OBJECT
public:
    AboutDialog(const AboutData &data, QWidget *parent);
};

// Tells the user where to report a bug, with the version to quote.
class BugReportDialog : public QDialog
{
    Q_OBJECT
public:
    BugReportDialog(const AboutData &data, QWidget *parent);

private:
    QString m_address;
};

// Chooses the language the application uses from its next start on.
class LanguageDialog : public QDialog
{
    Q_OBJECT
public:
    explicit LanguageDialog(QWidget *parent);

    // Languages with a translation of the "lintra6" catalog, as gettext names.
    static QStringList availableLanguages();
    // How the list names language ("de"): in the shown language and its own.
    static QString languageLabel(const QString &language);

private:
    void save();
    QComboBox *m_combo;
};

} // namespace HelpDialogs

#endif
