// A Qt plugin that embeds no "MetaData" object and whose root object is no
// PluginFactory.
#include <QtCore/QObject>
#include <QtCore/QtPlugin>

class NoMetaDataPlugin : public QObject
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.lintra.test.NoMetaData")
};

#include "nometaplugin.moc"
