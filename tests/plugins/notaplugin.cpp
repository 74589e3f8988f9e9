// A shared library that is not a Qt plugin.
extern "C" __attribute__((visibility("default"))) int lintraTestNotAPlugin()
{
    return 42;
}
