#ifndef LINTRAHOST_ABOUTDATA_H
#define LINTRAHOST_ABOUTDATA_H

#include <LintraHost/lintrahost_export.h>

#include <QtCore/QList>
#include <QtCore/QSharedDataPointer>
#include <QtCore/QString>

class AboutDataPrivate;

// One author or contributor of an application.
class LINTRAHOST_EXPORT AboutPerson
{
public:
    AboutPerson() = default;
    // A person with a name, what they did, and where to reach them.
    AboutPerson(const QString &name, const QString &task = {}, const QString &emailAddress = {},
                const QString &webAddress = {});

    // The person's name.
    QString name() const { return m_name; }
    // What the person did, for example "Maintainer".
    QString task() const { return m_task; }
    // The person's e-mail address, or empty.
    QString emailAddress() const { return m_emailAddress; }
    // The person's web page, or empty.
    QString webAddress() const { return m_webAddress; }

private:
    QString m_name;
    QString m_task;
    QString m_emailAddress;
    QString m_webAddress;
};

// The record that describes an application to its users: names, version,
// what it does, its license and authors, and where to go for more. The help
// menu's about and bug-report dialogs show it.
class LINTRAHOST_EXPORT AboutData
{
public:
    // The license the application is under; Custom has a text of its own.
    enum License { Unknown, Custom, GPL_V2, GPL_V3, LGPL_V2_1, LGPL_V3, BSD, MIT };

    AboutData();
    // A record with the component's name, the name shown to users, the version,
    // a one-line description and the license.
    AboutData(const QString &componentName, const QString &displayName, const QString &version,
              const QString &shortDescription = {}, License license = Unknown);
    // A copy of other.
    AboutData(const AboutData &other);
    // Makes this a copy of other.
    AboutData &operator=(const AboutData &other);
    ~AboutData();

    // The component's internal name (settings and data folders use it).
    QString componentName() const;
    // The name shown to users.
    QString displayName() const;
    // The version shown to users.
    QString version() const;
    // What the application does, in one line.
    QString shortDescription() const;
    // The license.
    License license() const;
    // Name of the license ("GPL v3", ...), or the first line of a custom text.
    QString licenseName() const;
    // The license's name or text, for the About dialog.
    QString licenseText() const;
    // The authors, in the order they were added.
    QList<AboutPerson> authors() const;
    // The copyright line, or empty.
    QString copyrightStatement() const;
    // The home page, or empty.
    QString homepage() const;
    // A web address or an e-mail address.
    QString bugAddress() const;

    // Sets the internal name; returns this record.
    AboutData &setComponentName(const QString &componentName);
    // Sets the name shown to users; returns this record.
    AboutData &setDisplayName(const QString &displayName);
    // Sets the version; returns this record.
    AboutData &setVersion(const QString &version);
    // Sets the one-line description; returns this record.
    AboutData &setShortDescription(const QString &shortDescription);
    // Sets the license; returns this record.
    AboutData &setLicense(License license);
    AboutData &setLicenseText(const QString &text); // makes the license Custom
    // Adds an author; returns this record.
    AboutData &addAuthor(const QString &name, const QString &task = {}, const QString &emailAddress = {},
                         const QString &webAddress = {});
    // Sets the copyright line; returns this record.
    AboutData &setCopyrightStatement(const QString &copyright);
    // Sets the home page; returns this record.
    AboutData &setHomepage(const QString &homepage);
    // Sets where bugs are reported (an e-mail address or a web page); returns this record.
    AboutData &setBugAddress(const QString &bugAddress);

    // The application's record: the one set last, or one made from the
    // application's name, display name and version.
    static AboutData applicationData();
    // Also sets the application's name, display name and version.
    static void setApplicationData(const AboutData &data);

private:
    QSharedDataPointer<AboutDataPrivate> d;
};

#endif
