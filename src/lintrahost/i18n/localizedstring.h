#ifndef LINTRAHOST_LOCALIZEDSTRING_H
#define LINTRAHOST_LOCALIZEDSTRING_H

#include <LintraHost/lintrahost_export.h>

#include <QtCore/QSharedDataPointer>
#include <QtCore/QString>

class LocalizedStringPrivate;

// Marks text for the catalog where it is translated later, elsewhere (a
// table, a plugin's metadata); it stands for the text unchanged.
#define LINTRA_I18N_NOOP(text) text

// An English text that is translated through a gettext catalog when it is
// turned into a string, with %1, %2, ... filled in by subs(). The catalogs of
// this project ("lintra6") are found beside the library, in the build tree as
// well as under the install prefix; LINTRA_LOCALEDIR overrides the folder.
//
// The language follows the process's locale, which QCoreApplication sets
// from the environment: create the application object first. LANGUAGE (for
// example "de") picks the language only when the messages locale is not "C"
// or "POSIX"; under LC_ALL=C set LC_ALL=C.UTF-8 (or a real locale) as well.
//
//     LocalizedString("lintra6", "Save changes to %1?").subs(name).toString()
class LINTRAHOST_EXPORT LocalizedString
{
public:
    LocalizedString();
    // text (UTF-8) to be translated through catalog.
    LocalizedString(const char *catalog, const char *text);
    // A copy of other.
    LocalizedString(const LocalizedString &other);
    // Makes this a copy of other.
    LocalizedString &operator=(const LocalizedString &other);
    ~LocalizedString();

    // Whether there is no text.
    bool isEmpty() const;

    // The next placeholder (%1, then %2, ...) takes this argument.
    LocalizedString subs(const QString &argument) const;
    // A copy with argument in place of the next %n.
    LocalizedString subs(int argument) const;
    // A copy with argument in place of the next %n.
    LocalizedString subs(qlonglong argument) const;

    // The translated text with the arguments in place.
    QString toString() const;
    // The English text with the arguments filled in.
    QString untranslatedText() const;

    // Translation of text in catalog, without arguments.
    static QString translate(const char *catalog, const char *text);

private:
    QSharedDataPointer<LocalizedStringPrivate> d;
};

#endif
