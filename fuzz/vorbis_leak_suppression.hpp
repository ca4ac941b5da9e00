// Included by the fuzz targets that decode Ogg Vorbis, and by no other. The
// integer Vorbis decoder library itself loses 4 bytes when it opens some
// damaged chained files (plain calls of the library show it too); the leak
// detector would stop every campaign there. Leaks whose allocation stack runs
// through the library are let pass; leaks in our own code still stop the run.
#pragma once

extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libvorbisidec.so\n";
}
