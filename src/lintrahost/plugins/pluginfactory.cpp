/*
 * Loads a plugin through QPluginLoader, takes its root object as the factory, and lets that
 * factory build objects with the function set on it. loadFactory() remembers factories by file
 * name in a table guarded by a mutex, so later requests for the same plugin skip the loader.
 */
#include "pluginfactory.h"
#include "pluginfactory_p.h"

#include "localizedstring.h"

#include <QtCore/QHash>
#include <QtCore/QMutex>
#include <QtCore/QPluginLoader>
#include <QtCore/QPointer>

PluginFactory::PluginFactory(QObject *parent)
    : QObject(parent)
    , d(new PluginFactoryPrivate)
{
}

PluginFactory::~PluginFactory() = default;

QObject *PluginFactory::create(QWidget *parentWidget, QObject *parent, const PluginMetaData &metaData,
                               const QVariantList &args)
{
    // Calling an empty std::function would throw.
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
    // A plugin stays loaded once its factory is made, and every part of a
    // kind asks for it: resolving the file's path each time costs a system
    // call for every folder above it. An unloaded plugin deletes its factory.
    static QMutex loadedLock;
    // The guarded pointer turns null when a factory is deleted, so a stale entry counts as a miss
    // and the plugin is loaded again.
    static QHash<QString, QPointer<QObject>> loaded;
    {
        const QMutexLocker locker(&loadedLock);
        if (QObject *root = loaded.value(metaData.fileName())) {
            result.factory = qobject_cast<PluginFactory *>(root);
            if (result.factory)
                return result;
        }
    }
    // The lock is not held while loading: this runs the plugin's own code, and a nested
    // loadFactory() call would deadlock on the non-recursive mutex. The loader's destructor does
    // not unload the plugin, so the factory outlives this local object.
    QPluginLoader loader(metaData.fileName());
    QObject *root = loader.instance();
    if (!root) {
        result.errorString = loader.errorString();
        return result;
    }
    result.factory = qobject_cast<PluginFactory *>(root);
    // A root object of another class is not remembered, so each request for it ends in the error
    // below.
    if (result.factory) {
        const QMutexLocker locker(&loadedLock);
        loaded.insert(metaData.fileName(), root);
    }
    if (!result.factory) {
        result.errorString = LocalizedString("lintra6", "the plugin %1 does not provide a PluginFactory")
                                 .subs(metaData.fileName())
                                 .toString();
    }
    return result;
}
