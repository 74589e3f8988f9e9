// A read-only part that shows any file as a hex dump.
#include <Lintra/readonlypart.h>
#include <LintraHost/actioncollection.h>
#include <LintraHost/pluginfactory.h>

#include <QtCore/QFile>
#include <QtGui/QAction>
#include <QtGui/QFontDatabase>
#include <QtWidgets/QPlainTextEdit>

class HexViewerPart : public Lintra::ReadOnlyPart
{
    Q_OBJECT

public:
    HexViewerPart(QWidget *parentWidget, QObject *parent, const PluginMetaData &metaData)
        : Lintra::ReadOnlyPart(parent, metaData)
        , m_view(new QPlainTextEdit(parentWidget))
    {
        m_view->setReadOnly(true);
        m_view->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
        setWidget(m_view);

        // Actions are named in the part's collection and placed by its XML GUI file.
        auto *wide = new QAction(QStringLiteral("&Wide Rows"), this);
        wide->setCheckable(true);
        actionCollection()->addAction(QStringLiteral("view_wide_rows"), wide);
        connect(wide, &QAction::toggled, this, [this](bool on) {
            m_bytesPerRow = on ? 32 : 16;
            showDump();
        });
        setXMLFile(QStringLiteral(":/hexviewer/hexviewerui.rc"));
    }

protected:
    // Called with localFilePath() set: the file itself, or a downloaded copy.
    bool openFile() override
    {
        QFile file(localFilePath());
        if (!file.open(QIODevice::ReadOnly))
            return false; // the part then emits canceled()
        m_data = file.readAll();
        showDump();
        return true;
    }

private:
    void showDump()
    {
        QString text;
        for (qsizetype row = 0; row < m_data.size(); row += m_bytesPerRow) {
            const QByteArray bytes = m_data.mid(row, m_bytesPerRow);
            text +=
                QStringLiteral("%1  %2\n").arg(row, 8, 16, QLatin1Char('0')).arg(QString::fromLatin1(bytes.toHex(' ')));
        }
        m_view->setPlainText(text);
    }

    QPlainTextEdit *m_view;
    QByteArray m_data;
    int m_bytesPerRow = 16;
};

// The plugin's entry point: a factory that creates the part from its metadata.
LINTRA_PLUGIN_FACTORY_WITH_JSON(HexViewerFactory, "hexviewer.json", HexViewerPart)

#include "hexviewerpart.moc"
