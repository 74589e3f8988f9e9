// Qt plugins whose embedded metadata no JSON file could give: the CBOR bytes
// come from RAW_METADATA (see CMakeLists.txt).
#include <QtCore/QObject>
#include <QtCore/QtPlugin>

static constexpr unsigned char rawMetaData[] = {RAW_METADATA};

QT_MOC_EXPORT_PLUGIN_V2(QObject, QObject, rawMetaData)
