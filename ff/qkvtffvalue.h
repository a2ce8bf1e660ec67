// Value node: a leaf holding one typed value in four forms at once (text, bytes, integer, double),
// with a validator that carries its type, display mode and length.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>

#include "ff/qkvtffnode.h"

class QKVTffValidator;

class QKVTffValue : public QKVTffNode
{
    Q_OBJECT

public:
    QKVTffValue(QKVTffNode *parent, int type, double value, const char *name, int access);
    QKVTffValue(QKVTffNode *parent, int type, int value, bool hex, const char *name, int access);
    QKVTffValue(QKVTffNode *parent, int length, const char *data, const char *name, int access);
    QKVTffValue(QKVTffNode *parent, const QString &text, const char *name, int access);
    ~QKVTffValue() override;

    void dump(QTextStream *stream, unsigned maxItems, const char *attributeName, const char *attributeValue) override;

    virtual const QString &text();
    virtual const char *fixedData();
    virtual int integerValue();
    virtual double floatValue();
    virtual void setText(const QString &text);
    virtual void setInteger(int value);
    virtual void setFloat(double value);
    virtual void assignText(const QString &text);
    virtual void assignFixedString(const char *data, int length);
    virtual void assignInteger(int value);
    virtual void assignFloat(double value);
    virtual QKVTffValidator *setLength(unsigned int length);
    virtual QKVTffValidator *setType(int type);
    virtual int setHexMode(bool hex);

    bool isHexMode() const;
    const QByteArray &fixedBytes() const { return fixed_; }
    QKVTffValidator *validator() const { return validator_.get(); }

    // When set, every read of a text rebuilds it.
    static bool forceTextUpdate;

private:
    void reportError(const QString &text);
    void reportOutOfRange(int value);

    std::unique_ptr<QKVTffValidator> validator_;
    QString text_;
    QByteArray fixed_;
    int32_t integer_ = 0;
    double double_ = 0.0;
};
