// kyx-render links libarchive's static library, and leaves out its one
// XML-based format, xar (macOS installer packages, never art): that format
// alone brings in libxml2 and ICU, whose loading costs more than drawing
// most art files. Asked for xar, libarchive now just has nothing to offer.
#include <archive.h>

extern "C" int archive_read_support_format_xar(struct archive*) { return ARCHIVE_WARN; }
