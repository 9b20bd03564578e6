// Libraries that keep memory for the life of the process and never free it;
// their leaks are not ours. fontconfig keeps a cache; simavr (a test-only
// reference) keeps its IRQ tables. Compiled into every test program once.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n"
           "leak:libsimavr.so\n";
}
