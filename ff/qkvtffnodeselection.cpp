// Node selection: a path with at most one range when it is built.
#include "ff/qkvtffnodeselection.h"

QKVTffNodeSelection::QKVTffNodeSelection(const char *path, quint32 first, quint32 last)
    : nodePath(path != nullptr ? path : "")
{
    if (first != noIndex && last != noIndex)
        ranges.addRange(first, last);
}
