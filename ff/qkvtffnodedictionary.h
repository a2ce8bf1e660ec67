// Node dictionary: turns a node into words for people (a name, a description of its path, an
// information text, a class text). This base gives the plain answers; a dictionary for a particular
// file format overrides them.
#pragma once

#include <QObject>
#include <QString>

#include "ff/qkvtff.h"

class QKVTffNode;

class QKVTffNodeDictionary : public QObject, public QKVTff
{
    Q_OBJECT

public:
    QKVTffNodeDictionary();
    ~QKVTffNodeDictionary() override;

    virtual QString nodeName(const QKVTffNode *node);
    virtual QString pathDescription(const QString &path);
    virtual QString nodeDescription(const QKVTffNode *node);
    virtual QString infoText(const QKVTffNode *node);
    virtual QString className(const QObject *object);
};
