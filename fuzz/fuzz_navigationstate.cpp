// The navigation extension's state stream: any bytes restore without harm,
// and a state saved after that restores to the same document and offsets.
#include "fuzzcommon.h"

#include <Lintra/navigationextension.h>
#include <Lintra/openurlarguments.h>
#include <Lintra/readonlypart.h>

#include <QtCore/QBuffer>
#include <QtCore/QDataStream>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>

namespace {

// Opens local files without reading them; remote addresses are not fetched.
class Part : public Lintra::ReadOnlyPart
{
public:
    Part()
    {
        setWidget(new QLabel);
    }
    // Invalid and local addresses take the base class's way. A remote one is only recorded as the
    // current address and reported as opened.
    bool openUrl(const QUrl &url) override
    {
        if (!url.isValid() || url.isLocalFile())
            return Lintra::ReadOnlyPart::openUrl(url);
        closeUrl();
        setUrl(url);
        return true;
    }

protected:
    bool openFile() override { return true; }
};

// Both live through all inputs, so each restore starts from the state the previous one left.
Part *g_part = nullptr;
Lintra::NavigationExtension *g_extension = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    Fuzz::setUp();
    // Has to come before the part, whose constructor creates a widget.
    new QApplication(*argc, *argv);
    g_part = new Part;
    g_extension = new Lintra::NavigationExtension(g_part);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    // The stream version decides how Qt types are encoded, so all three streams of a round must
    // use the same one.
    for (int version : {QDataStream::Qt_6_4, QDataStream::Qt_5_15}) {
        QDataStream in(input);
        in.setVersion(version);
        g_extension->restoreState(in);

        // Whatever the input led to, even if it was cut short, is the state that the save and
        // second restore must reproduce.
        const QUrl url = g_part->url();
        const int x = g_extension->xOffset();
        const int y = g_extension->yOffset();
        QByteArray saved;
        {
            QDataStream out(&saved, QIODevice::WriteOnly);
            out.setVersion(version);
            g_extension->saveState(out);
        }
        QDataStream again(saved);
        again.setVersion(version);
        g_extension->restoreState(again);
        // The restore must use up exactly what the save wrote, neither more nor less.
        Fuzz::check(again.status() == QDataStream::Ok && again.atEnd(), "saved state reads back short");
        // Without a valid address there is no document to compare, so only the offsets count then.
        Fuzz::check(!url.isValid() || g_part->url().toEncoded() == url.toEncoded(),
                    "saved state reopens another document",
                    url.toEncoded() + " / " + g_part->url().toEncoded());
        Fuzz::check(g_part->arguments().xOffset() == x && g_part->arguments().yOffset() == y,
                    "saved state restores other offsets");
    }
    // Handles events queued by the restores, so that they do not collect from input to input.
    QCoreApplication::processEvents();
    return 0;
}
