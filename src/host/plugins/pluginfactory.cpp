#include "pluginfactory.h"
#include "pluginfactory_p.h"

#include "localizedstring.h"

#include <QtCore/QPluginLoader>

PluginFactory::PluginFactory(QObject *parent)
    : QObject(parent)
    , d(new PluginFactoryPrivate)
{
}

PluginFactory::~PluginFactory() = default;

QObject *PluginFactory::create(QWidget *parentWidget, QObject *parent, const PluginMetaData &metaData,
                               const QVariantList &args)
{
    // Calling an empty std::function would throw, so an unset one gives null.
    if (!d->createFunction)
        return nullptr;
    return d->createFunction(parentWidget, parent, metaData, args);
}

void PluginFactory::setCreateFunction(CreateFunction function)
{
    d->createFunction = std::move(function);
}

PluginFactory::LoadResult PluginFactory::loadFactory(const PluginMetaData &metaData)
{
    LoadResult result;
    if (metaData.fileName().isEmpty()) {
        result.errorString = LocalizedString("lintra6", "the metadata names no plugin file").toString();
        return result;
    }
    QPluginLoader loader(metaData.fileName());
    QObject *root = loader.instance();
    if (!root) {
        result.errorString = loader.errorString();
        return result;
    }
    result.factory = qobject_cast<PluginFactory *>(root);
    if (!result.factory) {
        result.errorString = LocalizedString("lintra6", "the plugin %1 does not provide a PluginFactory")
                                 .subs(metaData.fileName())
                                 .toString();
    }
    return result;
}
