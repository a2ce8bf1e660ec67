// Child lookup by name for the font-file nodes, which find their fixed children this way.
#pragma once

class QKVTffNode;

// The child of that name in the node's record; null when there is none.
QKVTffNode *child_node(QKVTffNode *parent, const char *name);
