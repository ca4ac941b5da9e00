// The system's D-Bus library, which SDL's X11 video starts, keeps one
// allocation to the end of the process; the leak checker is told that it is
// not ours.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libdbus-1.so\n";
}
