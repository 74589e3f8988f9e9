#ifndef LINTRAHOST_PLUGINFACTORY_H
#define LINTRAHOST_PLUGINFACTORY_H

#include <LintraHost/lintrahost_export.h>
#include <LintraHost/pluginmetadata.h>

#include <QtCore/QObject>
#include <QtCore/QVariantList>

#include <functional>
#include <memory>
#include <type_traits>

class QWidget;
class PluginFactoryPrivate;

#define LINTRA_PLUGIN_FACTORY_IID "org.lintra.PluginFactory"

// The root object of a part plugin: it creates the plugin's object (a part)
// for a parent widget, a parent object, the plugin's metadata and arguments.
// Part authors declare one with LINTRA_PLUGIN_FACTORY_WITH_JSON.
class LINTRAHOST_EXPORT PluginFactory : public QObject
{
    Q_OBJECT

public:
    // What create() calls to build the object.
    using CreateFunction = std::function<QObject *(QWidget *parentWidget, QObject *parent,
                                                   const PluginMetaData &metaData, const QVariantList &args)>;

    // A factory that creates nothing until a create function is set.
    explicit PluginFactory(QObject *parent = nullptr);
    ~PluginFactory() override;

    // A new object, or null when the factory has nothing to create or the
    // creation failed.
    QObject *create(QWidget *parentWidget, QObject *parent, const PluginMetaData &metaData,
                    const QVariantList &args = {});

    // The same, cast to T; an object of another class is deleted.
    template<typename T>
    T *create(QWidget *parentWidget, QObject *parent, const PluginMetaData &metaData,
              const QVariantList &args = {})
    {
        QObject *object = create(parentWidget, parent, metaData, args);
        T *result = qobject_cast<T *>(object);
        if (object && !result)
            delete object;
        return result;
    }

    // The factory of a loaded plugin, or why it could not be loaded.
    struct LoadResult {
        // The plugin's factory, or null.
        PluginFactory *factory = nullptr;
        // Why the plugin could not be loaded, in the loader's words.
        QString errorString;
    };
    // Loads the plugin that metaData describes and returns its factory. The
    // plugin stays loaded for the rest of the process.
    static LoadResult loadFactory(const PluginMetaData &metaData);

protected:
    // Sets what create() calls.
    void setCreateFunction(CreateFunction function);

    // Makes create() build a T, with the first of these constructors that T
    // has: (QWidget *parentWidget, QObject *parent, const PluginMetaData &,
    // const QVariantList &), (QWidget *, QObject *, const PluginMetaData &),
    // (QObject *parent, const PluginMetaData &, const QVariantList &),
    // (QObject *parent, const PluginMetaData &).
    template<typename T>
    void registerPlugin()
    {
        setCreateFunction([](QWidget *parentWidget, QObject *parent, const PluginMetaData &metaData,
                             const QVariantList &args) -> QObject * {
            if constexpr (std::is_constructible_v<T, QWidget *, QObject *, const PluginMetaData &, const QVariantList &>)
                return new T(parentWidget, parent, metaData, args);
            else if constexpr (std::is_constructible_v<T, QWidget *, QObject *, const PluginMetaData &>)
                return new T(parentWidget, parent, metaData);
            else if constexpr (std::is_constructible_v<T, QObject *, const PluginMetaData &, const QVariantList &>)
                return new T(parent, metaData, args);
            else {
                static_assert(std::is_constructible_v<T, QObject *, const PluginMetaData &>,
                              "the plugin class needs a constructor the factory can call");
                Q_UNUSED(parentWidget)
                Q_UNUSED(args)
                return new T(parent, metaData);
            }
        });
    }

private:
    std::unique_ptr<PluginFactoryPrivate> const d;
    Q_DISABLE_COPY(PluginFactory)
};

// Declares a plugin's factory class that creates a className from the
// metadata in jsonFile. Use it once in a source file of the plugin and
// include that file's .moc; add LINTRA_PLUGIN_FACTORY_WITH_JSON to the
// target's AUTOMOC_MACRO_NAMES (lintra_add_plugin does that in this tree).
//
//     LINTRA_PLUGIN_FACTORY_WITH_JSON(TextPartFactory, "textpart.json", TextPart)
//     #include "textpart.moc"
#define LINTRA_PLUGIN_FACTORY_WITH_JSON(factoryName, jsonFile, className)                                   \
    class factoryName : public PluginFactory                                                                \
    {                                                                                                       \
        Q_OBJECT                                                                                            \
        Q_PLUGIN_METADATA(IID "org.lintra.PluginFactory" FILE jsonFile)                                   \
    public:                                                                                                 \
        explicit factoryName(QObject *parent = nullptr)                                                     \
            : PluginFactory(parent)                                                                         \
        {                                                                                                   \
            registerPlugin<className>();                                                                    \
        }                                                                                                   \
    };

#endif
