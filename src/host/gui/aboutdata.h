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
    AboutPerson(const QString &name, const QString &task = {}, const QString &emailAddress = {},
                const QString &webAddress = {});

    QString name() const { return m_name; }
    QString task() const { return m_task; }
    QString emailAddress() const { return m_emailAddress; }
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
    enum License { Unknown, Custom, GPL_V2, GPL_V3, LGPL_V2_1, LGPL_V3, BSD, MIT };

    AboutData();
    AboutData(const QString &componentName, const QString &displayName, const QString &version,
              const QString &shortDescription = {}, License license = Unknown);
    AboutData(const AboutData &other);
    AboutData &operator=(const AboutData &other);
    ~AboutData();

    QString componentName() const;
    QString displayName() const;
    QString version() const;
    QString shortDescription() const;
    License license() const;
    // Name of the license ("GPL v3", ...), or the first line of a custom text.
    QString licenseName() const;
    QString licenseText() const;
    QList<AboutPerson> authors() const;
    QString copyrightStatement() const;
    QString homepage() const;
    // A web address or an e-mail address.
    QString bugAddress() const;

    AboutData &setComponentName(const QString &componentName);
    AboutData &setDisplayName(const QString &displayName);
    AboutData &setVersion(const QString &version);
    AboutData &setShortDescription(const QString &shortDescription);
    AboutData &setLicense(License license);
    AboutData &setLicenseText(const QString &text); // makes the license Custom
    AboutData &addAuthor(const QString &name, const QString &task = {}, const QString &emailAddress = {},
                         const QString &webAddress = {});
    AboutData &setCopyrightStatement(const QString &copyright);
    AboutData &setHomepage(const QString &homepage);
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
