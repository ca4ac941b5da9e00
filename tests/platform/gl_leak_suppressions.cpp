// Mesa's OpenGL drivers (used by the OpenGL device cases of the render
// tests) keep allocations to the end of the process; the leak checker is
// told that they are not ours.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libdbus-1.so\n"
           "leak:libGLX_mesa.so\n"
           "leak:libgallium\n"
           "leak:_dri.so\n"
           "leak:libLLVM\n"
           "leak:libEGL_mesa.so\n";
}
