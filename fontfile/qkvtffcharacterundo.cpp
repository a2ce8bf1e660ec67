// Glyph undo records: the outline's undo form and the font's glyph version saved into a clipboard
// of the caller's store, and the newest one brought back, or the glyph reverted in the font.
#include "fontfile/qkvtffcharacter.h"

#include "fontfile/qkvtfffont.h"
#include "fontfile/qkvtffoutline.h"
#include "fontfile/qkvtffundostore.h"

#include <cstdio>
#include <cstring>
#include <limits>

namespace {

const char *const version_item = "version";
// Appends a clipboard item.
constexpr unsigned append_item = static_cast<unsigned>(-1);
// Version of an entry made without a font, or of one that carries no version.
constexpr qint32 no_font_version = 1;

} // namespace

bool QKVTffCharacter::pushUndoState(QKVTffUndoStore &store, const QString &description)
{
    ensureOutline();
    if (state != GlyphShown || outline == nullptr)
        return false;
    const char *kind = QKVTffOutline::kindName(outline->outlineKind());
    quint32 size = 0;
    outline->serialize(nullptr, &size);
    if (kind == nullptr || size == 0 || size > static_cast<quint32>(std::numeric_limits<int>::max()))
        return false;

    const quint32 key = static_cast<quint32>(code);
    std::vector<QKVTClipboard> &list = store.entries[key];
    list.emplace_back();
    QKVTClipboard &entry = list.back();
    // An empty entry left behind would stop every later pop of this glyph.
    const auto discard = [&store, &list, key] {
        list.pop_back();
        if (list.empty())
            store.entries.erase(key);
        return false;
    };
    entry.setObjectName(description);
    entry.setItem(nullptr, static_cast<int>(size), kind, append_item);
    char *data = nullptr;
    int length = 0;
    entry.lastItem(&data, &length);
    if (data == nullptr || length != static_cast<int>(size))
        return discard();
    quint32 written = size;
    outline->serialize(data, &written);
    if (written != size)
        return discard();

    qint32 version = no_font_version;
    if (font != nullptr)
        version = font->glyphVersionCurrent(fontIndex, currentGlyphIndex());
    char bytes[sizeof version];
    std::memcpy(bytes, &version, sizeof version);
    entry.setItem(bytes, sizeof version, version_item, append_item);
    return true;
}

bool QKVTffCharacter::popUndoState(QKVTffUndoStore &store)
{
    ensureOutline();
    if (state != GlyphShown || outline == nullptr || font == nullptr)
        return false;
    QKVTClipboard *entry = nullptr;
    const auto found = store.entries.find(static_cast<quint32>(code));
    if (found == store.entries.end() || found->second.empty()) {
        store.spare.clear();
        entry = &store.spare;
    } else {
        entry = &found->second.back();
    }
    const char *itemKind = entry->itemName(0);
    const char *kind = QKVTffOutline::kindName(outline->outlineKind());
    if (itemKind == nullptr || kind == nullptr || std::strcmp(itemKind, kind) != 0)
        return false;

    qint32 undoVersion = no_font_version;
    char *versionData = nullptr;
    int versionSize = 0;
    entry->item(&versionData, &versionSize, 1);
    if (versionData != nullptr && versionSize == static_cast<int>(sizeof undoVersion))
        std::memcpy(&undoVersion, versionData, sizeof undoVersion);

    char *data = nullptr;
    int size = 0;
    entry->item(&data, &size, 0);
    if (data == nullptr || size <= 0)
        return false;
    const int index = currentGlyphIndex();
    quint32 length = static_cast<quint32>(size);
    outline->deserialize(data, &length);

    std::printf("undo_version = %ld, glyphVersionOriginal() = %ld\n", static_cast<long>(undoVersion),
                static_cast<long>(font->glyphVersionOriginal(fontIndex, index)));
    std::fflush(stdout);
    // A font that keeps no versions answers 0 for every glyph: the entry then proves nothing about the
    // glyph's first form, and reverting would throw the restored points away.
    if (undoVersion != 0 && font->glyphVersionOriginal(fontIndex, index) == undoVersion) {
        const QKVTOutlineSelection kept = outline->selection;
        revertGlyph();
        ensureOutline();
        if (state == GlyphShown && outline != nullptr)
            outline->setSelection(kept);
    } else {
        attachOutline(outline.get());
        storeOutline();
    }
    return true;
}
