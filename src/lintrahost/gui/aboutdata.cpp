/*
 * Describes a component through values held in a private object, with setters that return the
 * object so that calls can be chained, and keeps one record for the whole process of the
 * application's own data. setApplicationData() fills that record and then hands the names and
 * version on to Qt. applicationData() returns the record, or an answer built from Qt's values as
 * long as none was set.
 */
#include "aboutdata.h"
#include "aboutdata_p.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QMutex>
#include <QtGui/QGuiApplication>

#include <optional>

namespace {

struct ApplicationRecord {
    // Must be held for every access to data, which is empty until setApplicationData() is first
    // called.
    QMutex mutex;
    std::optional<AboutData> data;
};
Q_GLOBAL_STATIC(ApplicationRecord, s_application)

} // namespace

AboutPerson::AboutPerson(const QString &name, const QString &task, const QString &emailAddress,
                         const QString &webAddress)
    : m_name(name)
    , m_task(task)
    , m_emailAddress(emailAddress)
    , m_webAddress(webAddress)
{
}

AboutData::AboutData()
    : d(new AboutDataPrivate)
{
}

AboutData::AboutData(const QString &componentName, const QString &displayName, const QString &version,
                     const QString &shortDescription, License license)
    : d(new AboutDataPrivate)
{
    d->componentName = componentName;
    d->displayName = displayName;
    d->version = version;
    d->shortDescription = shortDescription;
    d->license = license;
}

AboutData::AboutData(const AboutData &other) = default;
AboutData &AboutData::operator=(const AboutData &other) = default;
AboutData::~AboutData() = default;

QString AboutData::componentName() const { return d->componentName; }
// With the component name "notes" and no display name this gives "notes", which is also what
// setApplicationData() then passes to Qt.
QString AboutData::displayName() const { return d->displayName.isEmpty() ? d->componentName : d->displayName; }
QString AboutData::version() const { return d->version; }
QString AboutData::shortDescription() const { return d->shortDescription; }
AboutData::License AboutData::license() const { return d->license; }
QString AboutData::licenseText() const { return d->licenseText; }
QList<AboutPerson> AboutData::authors() const { return d->authors; }
QString AboutData::copyrightStatement() const { return d->copyrightStatement; }
QString AboutData::homepage() const { return d->homepage; }
QString AboutData::bugAddress() const { return d->bugAddress; }

QString AboutData::licenseName() const
{
    switch (d->license) {
    case GPL_V2:
        return QStringLiteral("GPL v2");
    case GPL_V3:
        return QStringLiteral("GPL v3");
    case LGPL_V2_1:
        return QStringLiteral("LGPL v2.1");
    case LGPL_V3:
        return QStringLiteral("LGPL v3");
    case BSD:
        return QStringLiteral("BSD");
    case MIT:
        return QStringLiteral("MIT");
    case Custom:
        // The first line serves as the name: "My License", a line break and more text give "My
        // License". A text that begins with a line break gives an empty name.
        return d->licenseText.section(QLatin1Char('\n'), 0, 0).trimmed();
    case Unknown:
        break;
    }
    return {};
}

AboutData &AboutData::setComponentName(const QString &componentName)
{
    d->componentName = componentName;
    return *this;
}

AboutData &AboutData::setDisplayName(const QString &displayName)
{
    d->displayName = displayName;
    return *this;
}

AboutData &AboutData::setVersion(const QString &version)
{
    d->version = version;
    return *this;
}

AboutData &AboutData::setShortDescription(const QString &shortDescription)
{
    d->shortDescription = shortDescription;
    return *this;
}

AboutData &AboutData::setLicense(License license)
{
    d->license = license;
    return *this;
}

AboutData &AboutData::setLicenseText(const QString &text)
{
    // Without this licenseName() would not look at the text. A later setLicense() with another
    // value leaves the text stored but no longer takes the name from it.
    d->license = Custom;
    d->licenseText = text;
    return *this;
}

AboutData &AboutData::addAuthor(const QString &name, const QString &task, const QString &emailAddress,
                                const QString &webAddress)
{
    d->authors.append(AboutPerson(name, task, emailAddress, webAddress));
    return *this;
}

AboutData &AboutData::setCopyrightStatement(const QString &copyright)
{
    d->copyrightStatement = copyright;
    return *this;
}

AboutData &AboutData::setHomepage(const QString &homepage)
{
    d->homepage = homepage;
    return *this;
}

AboutData &AboutData::setBugAddress(const QString &bugAddress)
{
    d->bugAddress = bugAddress;
    return *this;
}

AboutData AboutData::applicationData()
{
    ApplicationRecord *record = s_application();
    QMutexLocker locker(&record->mutex);
    // The copy is made while the mutex is still held, so the caller never shares the record
    // itself.
    if (record->data)
        return *record->data;
    return AboutData(QCoreApplication::applicationName(), QGuiApplication::applicationDisplayName(),
                     QCoreApplication::applicationVersion());
}

void AboutData::setApplicationData(const AboutData &data)
{
    {
        // The block ends the lock before Qt's setters run. They can emit change signals, and a
        // slot that called applicationData() in this thread would otherwise wait forever on the
        // mutex, which is not recursive.
        ApplicationRecord *record = s_application();
        QMutexLocker locker(&record->mutex);
        record->data = data;
    }
    // An empty name or version leaves the one Qt already has.
    if (!data.componentName().isEmpty())
        QCoreApplication::setApplicationName(data.componentName());
    if (!data.version().isEmpty())
        QCoreApplication::setApplicationVersion(data.version());
    // Skipped in a program without a GUI application object, and also when this is called before
    // that object is made.
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        QGuiApplication::setApplicationDisplayName(data.displayName());
}
