// The text editor's file format: any bytes decode; encoding the text again
// in the format found gives back the same bytes, unless the decoder said it
// had to replace some (lossy), and the encoding can always write what it read.
#include "fuzzcommon.h"
#include "textfileformat.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    Fuzz::setUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    TextFileFormat format;
    const QString text = TextFileFormat::decode(input, &format);
    Fuzz::check(format.canEncode(text), "the encoding found cannot write the text it read", input.toHex());
    const QByteArray output = format.encode(text);
    if (!format.lossy)
        Fuzz::check(output == input, "an unchanged text is written as other bytes", input.toHex() + '\n' + output.toHex());
    // What was written reads back as the same text, in the same format.
    TextFileFormat again;
    const QString reread = TextFileFormat::decode(output, &again);
    Fuzz::check(reread == text, "the written text reads back differently", input.toHex());
    Fuzz::check(again.encoding == format.encoding || format.lossy, "the written text reads as another encoding",
                input.toHex());
    return 0;
}
