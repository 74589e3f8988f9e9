// The plugin metadata cache file: any body behind a valid header (or any
// file at all, when the first byte is odd) loads or is refused; what loads
// decodes, and saving it gives a file that loads to the same entries.
#include "fuzzcommon.h"

#include <QtCore/QByteArray>
#include <QtCore/QCryptographicHash>
#include <QtCore/QDataStream>
#include <QtCore/QHash>
#include <QtCore/QMutex>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <LintraHost/pluginmetadata.h>

#include "pluginmetadatacache_p.h"

#include <QtCore/QCoreApplication>

// Reaches the cache's private loader and decoder (a friend of the cache).
class PluginMetaDataCacheFuzzer
{
public:
    // Tells whether two caches hold the same directories and the same entries in each, down to the
    // encoded bytes.
    static bool sameEntries(const PluginMetaDataCache &a, const PluginMetaDataCache &b);
    static void run(const QByteArray &contents);
};

namespace {

// The result is 8 bytes of text, 4 bytes of number and 32 bytes of SHA-256, so body starts at
// offset 44. The hash is made afresh for each body, so a mutated one still matches its header.
QByteArray withHeader(const QByteArray &body)
{
    QByteArray file("LntrPMC\n", 8);
    // Append starts after the 8 bytes already there; the stream writes the number big-endian, as
    // 00 00 00 01.
    QDataStream(&file, QIODevice::Append) << quint32(1);
    file += QCryptographicHash::hash(body, QCryptographicHash::Sha256);
    return file + body;
}

} // namespace

bool PluginMetaDataCacheFuzzer::sameEntries(const PluginMetaDataCache &a, const PluginMetaDataCache &b)
{
    // Equal sizes plus each key of a found in b make the key sets equal, so no second pass over b
    // is needed.
    if (a.m_directories.size() != b.m_directories.size())
        return false;
    for (auto dir = a.m_directories.cbegin(); dir != a.m_directories.cend(); ++dir) {
        // value() gives an empty container for an unknown key, so a directory without entries
        // would seem to match if this test were left out.
        if (!b.m_directories.contains(dir.key()))
            return false;
        const auto &other = b.m_directories.value(dir.key());
        if (other.size() != dir->size())
            return false;
        for (auto it = dir->cbegin(); it != dir->cend(); ++it) {
            const auto found = other.constFind(it.key());
            if (found == other.cend() || found->stamp != it->stamp || found->status != it->status
                || found->error != it->error || found->encoded != it->encoded)
                return false;
        }
    }
    return true;
}

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    Fuzz::setUp();
    new QCoreApplication(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // There is no first byte to read, and size - 1 would wrap around.
    if (size == 0)
        return 0;
    const QByteArray rest(reinterpret_cast<const char *>(data) + 1, qsizetype(size - 1));
    // Only the lowest bit counts: 0x31 passes rest on as it is, 0x30 puts a matching header before
    // it.
    PluginMetaDataCacheFuzzer::run((data[0] & 1) ? rest : withHeader(rest));
    return 0;
}

void PluginMetaDataCacheFuzzer::run(const QByteArray &contents)
{
    PluginMetaDataCache cache;
    if (!cache.load(contents))
        return;
    for (auto dir = cache.m_directories.begin(); dir != cache.m_directories.end(); ++dir) {
        for (auto it = dir->begin(); it != dir->end(); ++it) {
            const PluginMetaData record = cache.recordFor(dir.key(), it.key(), *it, PluginMetaData::AllowEmptyMetaData);
            if (record.isValid()) {
                record.name();
                record.mimeTypes();
                record.rawData();
            }
        }
    }
    // A second cache, so that entries from the first load cannot hide a loss in serialize().
    PluginMetaDataCache reread;
    Fuzz::check(reread.load(cache.serialize()), "saved cache does not load");
    Fuzz::check(sameEntries(cache, reread), "saved cache loads different entries");
}
