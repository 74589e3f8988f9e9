/*
 * Builds the dialogs behind the Help menu and decides which addresses of an application's record
 * may be opened. Addresses pass through addressUrl(), which gives a URL or an empty one; the
 * dialogs and openAddress() both rest on that result, so what is shown as a link and what is
 * opened follow one rule. The dialogs are built completely in their constructors. The language
 * dialog lists the folders that hold a "lintra6" catalog and on OK stores the choice in the
 * "Locale" group of the shared configuration, where HelpMenu::chosenLanguage() reads it; the
 * running program is left as it is.
 */
#include "helpdialogs_p.h"

#include "helpmenu.h"
#include "configgroup.h"
#include "localizedstring.h"
#include "sharedconfig.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QLocale>
#include <QtCore/QStandardPaths>
#include <QtCore/QUrl>
#include <QtGui/QDesktopServices>
#include <QtGui/QFontMetrics>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStyle>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QTextBrowser>
#include <QtWidgets/QVBoxLayout>

namespace HelpDialogs {

// Works in three steps: parse strictly, try the text as a mail address when no scheme was found,
// then filter by scheme and host. Refused text gives an empty URL, so callers test isValid().
QUrl addressUrl(const QString &address, AddressKind kind)
{
    const QString trimmed = address.trimmed();
    if (trimmed.isEmpty())
        return {};
    QUrl url(trimmed, QUrl::StrictMode);
    // Text without a scheme can still parse as a valid relative URL, so validity alone is not
    // enough. With an "@" and no space it becomes a mail address; a bare host name is refused, not
    // completed with http.
    if (!url.isValid() || url.scheme().isEmpty()) {
        // A bare e-mail address.
        if (trimmed.contains(QLatin1Char('@')) && !trimmed.contains(QLatin1Char(' ')))
            url = QUrl(QLatin1String("mailto:") + trimmed, QUrl::StrictMode);
        else
            return {};
    }
    // The filter also covers the mailto scheme added above, so a bare mail address is refused for
    // WebOnly.
    const QString scheme = url.scheme().toLower();
    const bool mail = scheme == QLatin1String("mailto");
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https") && !(mail && kind == WebOrMail))
        return {};
    // A web URL such as "http:/index.html" can be valid without a host but names no server. A
    // mailto URL keeps its address in the path, so it has no host to test.
    if (scheme != QLatin1String("mailto") && url.host().isEmpty())
        return {};
    return url;
}

// Takes the text and not a URL, so a link activated in a label passes the same filter as an
// address from the record. False means refused or not opened by the desktop;
// HelpMenu::appHelpActivated() uses it to go on to its next choice.
bool openAddress(const QString &address, AddressKind kind)
{
    const QUrl url = addressUrl(address, kind);
    return url.isValid() && QDesktopServices::openUrl(url);
}

// The interaction flags let the user select the text and follow links by mouse or keyboard.
// Without them the address in the bug report dialog could not be copied.
static QLabel *wrappedLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextBrowserInteraction);
    return label;
}

// The first tab is always there, while the authors and license tabs appear only when the record
// has content for them. All widgets have a parent, so nothing needs to be deleted here.
AboutDialog::AboutDialog(const AboutData &data, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("aboutDialog"));
    setWindowTitle(LocalizedString("lintra6", "About %1").subs(data.displayName()).toString());

    auto *layout = new QVBoxLayout(this);
    auto *tabs = new QTabWidget(this);
    tabs->setObjectName(QStringLiteral("aboutTabs"));
    layout->addWidget(tabs);

    auto *about = new QWidget(tabs);
    auto *aboutLayout = new QVBoxLayout(about);
    // The markup makes this rich text, so a "<" in a name must be escaped or it would start a tag.
    // Both values go into one arg() call, which replaces the markers in a single pass: a "%2"
    // inside the name stays as it is.
    auto *title = new QLabel(QStringLiteral("<h2>%1 %2</h2>").arg(data.displayName().toHtmlEscaped(),
                                                                  data.version().toHtmlEscaped()),
                             about);
    title->setObjectName(QStringLiteral("titleLabel"));
    aboutLayout->addWidget(title);
    if (!data.shortDescription().isEmpty())
        aboutLayout->addWidget(wrappedLabel(data.shortDescription().toHtmlEscaped(), about));
    if (!data.copyrightStatement().isEmpty())
        aboutLayout->addWidget(wrappedLabel(data.copyrightStatement().toHtmlEscaped(), about));
    // A home page that addressUrl() refuses is left out. Otherwise the link target is the encoded
    // URL, while the visible text stays as the record spells it.
    const QUrl home = addressUrl(data.homepage(), WebOnly);
    if (home.isValid()) {
        auto *link = wrappedLabel(QStringLiteral("<a href=\"%1\">%2</a>")
                                      .arg(home.toString(QUrl::FullyEncoded).toHtmlEscaped(),
                                           data.homepage().toHtmlEscaped()),
                                  about);
        // QLabel emits linkActivated only while it does not open links itself; the signal is what
        // brings the click to openAddress().
        link->setOpenExternalLinks(false);
        connect(link, &QLabel::linkActivated, this, [](const QString &href) { openAddress(href, WebOnly); });
        aboutLayout->addWidget(link);
    }
    if (!data.licenseName().isEmpty())
        aboutLayout->addWidget(
            wrappedLabel(LocalizedString("lintra6", "License: %1").subs(data.licenseName()).toString().toHtmlEscaped(),
                         about));
    // Takes up the spare height, so the labels stay together at the top of the tab.
    aboutLayout->addStretch();
    tabs->addTab(about, LocalizedString::translate("lintra6", "&About"));

    if (!data.authors().isEmpty()) {
        auto *authors = new QTextBrowser(tabs);
        authors->setObjectName(QStringLiteral("authorsView"));
        authors->setOpenLinks(false);
        QString html;
        const QList<AboutPerson> people = data.authors();
        for (const AboutPerson &person : people) {
            // One paragraph for each person, with lines only for the fields that are filled. The
            // fields are escaped because the whole text is parsed as HTML; mail and web addresses
            // appear as text, not as links.
            html += QStringLiteral("<p><b>%1</b>").arg(person.name().toHtmlEscaped());
            if (!person.task().isEmpty())
                html += QStringLiteral("<br/>%1").arg(person.task().toHtmlEscaped());
            if (!person.emailAddress().isEmpty())
                html += QStringLiteral("<br/>%1").arg(person.emailAddress().toHtmlEscaped());
            if (!person.webAddress().isEmpty())
                html += QStringLiteral("<br/>%1").arg(person.webAddress().toHtmlEscaped());
            html += QStringLiteral("</p>");
        }
        authors->setHtml(html);
        tabs->addTab(authors, LocalizedString::translate("lintra6", "A&uthors"));
    }
    if (!data.licenseText().isEmpty()) {
        auto *license = new QTextBrowser(tabs);
        license->setObjectName(QStringLiteral("licenseView"));
        // Set as plain text, so line breaks stay and angle brackets in the license are not read as
        // tags.
        license->setPlainText(data.licenseText());
        tabs->addTab(license, LocalizedString::translate("lintra6", "&License"));
    }

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    // Close has the reject role, so the box answers it with rejected() and not accepted().
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    // Window managers draw the title bold beside the window's buttons and
    // cut off what does not fit in a narrow dialog.
    QFont titleFont = font();
    titleFont.setBold(true);
    // The bold title's width plus room that grows with the title bar: a title of 200 pixels and a
    // bar of 24 give 200 + 96 + 48 = 344. This must follow setWindowTitle(), whose text it
    // measures.
    const int titleWidth = QFontMetrics(titleFont).horizontalAdvance(windowTitle())
        + 4 * style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this) + 48;
    setMinimumWidth(qMax(minimumWidth(), titleWidth));
}

// The address is kept as a member because the Open button uses it after the constructor has
// returned, when the data reference may no longer be valid.
BugReportDialog::BugReportDialog(const AboutData &data, QWidget *parent)
    : QDialog(parent)
    , m_address(data.bugAddress())
{
    setObjectName(QStringLiteral("reportBugDialog"));
    setWindowTitle(LocalizedString::translate("lintra6", "Report a Bug"));
    auto *layout = new QVBoxLayout(this);
    QString version = data.version();
    if (version.isEmpty())
        version = LocalizedString::translate("lintra6", "unknown");
    auto *versionLabel = wrappedLabel(LocalizedString("lintra6", "Application: %1, version %2")
                                          .subs(data.displayName())
                                          .subs(version)
                                          .toString()
                                          .toHtmlEscaped(),
                                      this);
    versionLabel->setObjectName(QStringLiteral("versionLabel"));
    layout->addWidget(versionLabel);

    const QUrl url = addressUrl(m_address);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    QString text;
    if (url.isValid()) {
        // The path of a mailto URL is the bare mail address, without scheme or query. A web
        // address is shown as the record spells it.
        text = url.scheme() == QLatin1String("mailto")
            ? LocalizedString("lintra6", "Please send bug reports by e-mail to %1, with the version above and the steps that lead to the problem.")
                  .subs(url.path())
                  .toString()
            : LocalizedString("lintra6", "Please report bugs at %1, with the version above and the steps that lead to the problem.")
                  .subs(m_address)
                  .toString();
        // A button with the action role triggers neither accepted() nor rejected(), so the dialog
        // stays open with the version still in view.
        QPushButton *open = buttons->addButton(LocalizedString::translate("lintra6", "&Open"), QDialogButtonBox::ActionRole);
        open->setObjectName(QStringLiteral("openButton"));
        connect(open, &QPushButton::clicked, this, [this] { openAddress(m_address); });
    } else {
        text = LocalizedString::translate("lintra6", "This application names no place to report bugs. Please contact its authors.");
    }
    auto *addressLabel = wrappedLabel(text.toHtmlEscaped(), this);
    addressLabel->setObjectName(QStringLiteral("addressLabel"));
    layout->addWidget(addressLabel);
    layout->addWidget(buttons);
}

// Collects the folders to search, the environment variable's first. The order does not affect the
// language list, since availableLanguages() drops duplicates and sorts.
static QStringList localeFolders()
{
    QStringList dirs;
    const QString fromEnv = qEnvironmentVariable("LINTRA_LOCALEDIR");
    if (!fromEnv.isEmpty())
        dirs.append(fromEnv);
    dirs.append(QCoreApplication::applicationDirPath() + QLatin1String("/../share/locale"));
    dirs.append(QStandardPaths::locateAll(QStandardPaths::GenericDataLocation, QStringLiteral("locale"),
                                          QStandardPaths::LocateDirectory));
    return dirs;
}

// The names of the languages with a catalog, for the catalog itself.
[[maybe_unused]] static const char *const languageNames[] = {LINTRA_I18N_NOOP("English"), LINTRA_I18N_NOOP("German")};

QString LanguageDialog::languageLabel(const QString &language)
{
    // The language in the language the dialog is shown in, and in its own
    // where that differs: "German – Deutsch (de)". Qt's own names would
    // be English, or name a country ("American English").
    const QLocale locale(language);
    // QLocale falls back to the C locale for a name it does not know; the folder name is then the
    // only label there is.
    if (locale.language() == QLocale::C)
        return language;
    // The English name serves as the message id, which is why languageNames above marks such names
    // for the catalog.
    const QByteArray english = QLocale::languageToString(locale.language()).toUtf8();
    const QString translated = LocalizedString::translate("lintra6", english.constData());
    QString native = locale.nativeLanguageName();
    if (locale.language() == QLocale::English)
        native = QStringLiteral("English");
    // One name is enough when both agree: with the German catalog in use, "de" gives "Deutsch
    // (de)" and "en" gives "Englisch – English (en)".
    if (native.isEmpty() || native.compare(translated, Qt::CaseInsensitive) == 0)
        return QStringLiteral("%1 (%2)").arg(translated, language);
    return QStringLiteral("%1 – %2 (%3)").arg(translated, native, language);
}

QStringList LanguageDialog::availableLanguages()
{
    QStringList result;
    const QStringList dirs = localeFolders();
    for (const QString &dir : dirs) {
        const QStringList langs = QDir(dir).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        for (const QString &lang : langs) {
            // These folders are shared with other programs, so a language counts only when it has
            // the "lintra6" catalog. The contains() test comes first, so a language found in two
            // folders is listed once.
            if (!result.contains(lang) && QFileInfo::exists(dir + QLatin1Char('/') + lang + QLatin1String("/LC_MESSAGES/lintra6.mo")))
                result.append(lang);
        }
    }
    // English is the language of the messages in the code, so it can be chosen without a catalog.
    if (!result.contains(QLatin1String("en")))
        result.append(QStringLiteral("en"));
    result.sort();
    return result;
}

LanguageDialog::LanguageDialog(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("switchLanguageDialog"));
    setWindowTitle(LocalizedString::translate("lintra6", "Switch Application Language"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(wrappedLabel(LocalizedString::translate("lintra6", "Please choose the language this application should use:"), this));
    m_combo = new QComboBox(this);
    m_combo->setObjectName(QStringLiteral("languageCombo"));
    // Empty data stands for no choice of its own, the same value chosenLanguage() returns when
    // nothing is stored and save() takes as the order to delete the entry.
    m_combo->addItem(LocalizedString::translate("lintra6", "System language"), QString());
    const QStringList langs = availableLanguages();
    for (const QString &lang : langs)
        m_combo->addItem(languageLabel(lang), lang);
    // A stored language that is not in the list gives -1, and the system language is shown
    // instead.
    const int current = m_combo->findData(HelpMenu::chosenLanguage());
    m_combo->setCurrentIndex(current < 0 ? 0 : current);
    layout->addWidget(m_combo);
    layout->addWidget(wrappedLabel(LocalizedString::translate("lintra6", "The language takes effect the next time the application is started."), this));
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        save();
        accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

void LanguageDialog::save()
{
    ConfigGroup group(SharedConfig::openConfig(), QStringLiteral("Locale"));
    const QString language = m_combo->currentData().toString();
    // Deleting the entry lets chosenLanguage() fall back to its empty default, so
    // applyChosenLanguage() leaves the environment alone.
    if (language.isEmpty())
        group.deleteEntry(QStringLiteral("Language"));
    else
        group.writeEntry(QStringLiteral("Language"), language);
    group.sync();
}

} // namespace HelpDialogs

