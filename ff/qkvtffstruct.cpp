// Structure node: a named group of child nodes.
#include "ff/qkvtffstruct.h"

QKVTffStruct::QKVTffStruct(QKVTffNode *parent, const char *name, int access)
    : QKVTffNode(parent, name, access)
{
}
