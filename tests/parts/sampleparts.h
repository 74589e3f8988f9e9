#ifndef LINTRA_TESTS_SAMPLEPARTS_H
#define LINTRA_TESTS_SAMPLEPARTS_H

#include <Lintra/mainwindow.h>
#include <Lintra/partloader.h>
#include <Lintra/readonlypart.h>
#include <LintraHost/pluginmetadata.h>

#include <QtCore/QDir>
#include <QtCore/QStandardPaths>
#include <QtTest/QTest>

// The sample parts are loaded as a shell loads them: found among the
// installed plugins of the build tree and created through their factory.
inline PluginMetaData samplePartMetaData(const QString &pluginId)
{
    const QList<PluginMetaData> found = PluginMetaData::findPlugins(
        QStringLiteral(LINTRA_PLUGIN_NAMESPACE), [&](const PluginMetaData &data) { return data.pluginId() == pluginId; });
    return found.isEmpty() ? PluginMetaData() : found.first();
}

template<typename T = Lintra::ReadOnlyPart>
T *createSamplePart(const QString &pluginId, QWidget *parentWidget = nullptr, QObject *parent = nullptr)
{
    const PluginMetaData metaData = samplePartMetaData(pluginId);
    if (!metaData.isValid()) {
        qWarning("no plugin %s", qPrintable(pluginId));
        return nullptr;
    }
    const Lintra::PartLoader::PartResult<T> result =
        Lintra::PartLoader::instantiatePart<T>(metaData, parentWidget, parent);
    if (!result)
        qWarning("%s", qPrintable(result.untranslatedErrorText));
    return result.part;
}

// A window that merges a part's GUI, as a shell does.
class HostWindow : public Lintra::MainWindow
{
public:
    HostWindow()
    {
        setHelpMenuEnabled(false);
        // No shell actions of its own: the standard description alone.
        setXMLFile(GuiClient::standardsXmlFileLocation());
    }
    using Lintra::MainWindow::createGUI;

    void host(Lintra::Part *part)
    {
        setCentralWidget(part->widget());
        createGUI(part);
    }
};

// Settings, caches and plugin metadata of a test stay out of the home folder;
// run-test gives each test binary a HOME of its own, made anew for each run,
// so nothing here deletes a folder that another test may be using.
inline void isolateUserFolders()
{
    QStandardPaths::setTestModeEnabled(true);
}

#endif
