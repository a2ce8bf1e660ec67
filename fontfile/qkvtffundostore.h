// Undo store of glyph edits, owned by the caller: per glyph code the saved outline states, oldest
// first, each one clipboard holding the serialised outline and the font's glyph version.
#pragma once

#include "framework/qkvtclipboard.h"

#include <QtGlobal>

#include <map>
#include <vector>

struct QKVTffUndoStore {
    std::map<quint32, std::vector<QKVTClipboard>> entries;
    // Stands in for the entry of a code that has none.
    QKVTClipboard spare;
};
