#ifndef LINTRA_PARTLOADER_H
#define LINTRA_PARTLOADER_H

#include <Lintra/lintra_export.h>
#include <Lintra/part.h>
#include <Lintra/partcapability.h>
#include <LintraHost/pluginmetadata.h>

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QVariantList>

class QWidget;

namespace Lintra {

// Which installed parts can show a MIME type, what a part can do, and the
// texts of the errors that go with finding and creating parts. Everything
// here reads plugin metadata only; no plugin is loaded except by the
// instantiate functions.
namespace PartLoader {

namespace Private {

enum ErrorType {
    PluginNotLoadable = 0,
    NoMatchingPart,
    PartNotCreatable,
};

// Fills both texts with the message of type (translated, and in English),
// argument in place of %1. An unknown type is logged and changes nothing.
LINTRA_EXPORT void getErrorStrings(QString *translatedText, QString *untranslatedText, const QString &argument,
                                   ErrorType type);

// The two ordering keys of a discovered part for a MIME type: how closely
// its declared types fit (0 best, 50 unrelated) and its initial preference.
LINTRA_EXPORT int mimeTypeDistance(const PluginMetaData &metaData, const QString &mimeType);
LINTRA_EXPORT int initialPreference(const PluginMetaData &metaData);

// partsForMimeType() with where the list came from.
struct PartList {
    QList<PluginMetaData> parts;
    // True when the user's associations decided the list.
    bool fromUserAssociations = false;
    // The settings file the associations were read from.
    QString associationsFile;
};
LINTRA_EXPORT PartList findPartsForMimeType(const QString &mimeType);

} // namespace Private

// The capabilities that the part's metadata declares.
LINTRA_EXPORT PartCapabilities partCapabilities(const PluginMetaData &metaData);

// The parts to offer for mimeType, best first: the parts the user associated
// with that type in "lintrarc" when any of them is installed, otherwise the
// installed parts that support it, by fit and then by initial preference.
LINTRA_EXPORT QList<PluginMetaData> partsForMimeType(const QString &mimeType);

// Why instantiatePart() or instantiatePartForMimeType() created no part.
enum class ErrorReason {
    NoError,
    PluginNotLoadable,
    NoMatchingPart,
    PartNotCreatable,
};

// A created part, or why there is none.
template<typename T>
struct PartResult {
    // The created part, or null.
    T *part = nullptr;
    // Why there is no part; NoError when there is one.
    ErrorReason errorReason = ErrorReason::NoError;
    QString errorText;             // translated, for the user
    QString untranslatedErrorText; // English, for logs
    // True when a part was created.
    explicit operator bool() const { return part != nullptr; }
};

namespace Private {
LINTRA_EXPORT PartResult<QObject> createPart(const QMetaObject &wanted, const PluginMetaData &metaData,
                                             QWidget *parentWidget, QObject *parent, const QVariantList &args,
                                             const QString &errorArgument);
}

// Loads the plugin of metaData and creates its part as a T. The part's
// parent is parent; parentWidget is the parent of the part's widget.
template<typename T = Part>
PartResult<T> instantiatePart(const PluginMetaData &metaData, QWidget *parentWidget = nullptr,
                              QObject *parent = nullptr, const QVariantList &args = {})
{
    const PartResult<QObject> created = Private::createPart(T::staticMetaObject, metaData, parentWidget, parent,
                                                            args, metaData.pluginId());
    return {qobject_cast<T *>(created.part), created.errorReason, created.errorText,
            created.untranslatedErrorText};
}

// The first part of partsForMimeType(mimeType) that can be created.
template<typename T = Part>
PartResult<T> instantiatePartForMimeType(const QString &mimeType, QWidget *parentWidget = nullptr,
                                         QObject *parent = nullptr, const QVariantList &args = {})
{
    PartResult<T> result;
    const QList<PluginMetaData> parts = partsForMimeType(mimeType);
    const Private::ErrorType error = parts.isEmpty() ? Private::NoMatchingPart : Private::PartNotCreatable;
    for (const PluginMetaData &metaData : parts) {
        const PartResult<QObject> created =
            Private::createPart(T::staticMetaObject, metaData, parentWidget, parent, args, mimeType);
        if (created.part) {
            result.part = qobject_cast<T *>(created.part);
            return result;
        }
    }
    result.errorReason = parts.isEmpty() ? ErrorReason::NoMatchingPart : ErrorReason::PartNotCreatable;
    Private::getErrorStrings(&result.errorText, &result.untranslatedErrorText, mimeType, error);
    return result;
}

} // namespace PartLoader
} // namespace Lintra

#endif
