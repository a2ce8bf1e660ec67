// The rules of the node model's value types: range checks, reading typed text into integers, doubles,
// tags and strings, writing values in decimal, hexadecimal, tag, fixed-point, date and string form,
// and the line-edit validation built on them.
#pragma once

#include <QByteArray>
#include <QString>
#include <QValidator>

#include "ff/qkvtff.h"

class QKVTffValidator : public QValidator, public QKVTff
{
    Q_OBJECT

public:
    // mode: 1 decimal, 2 hexadecimal (the bit of value 2); length: of a fixed-length string.
    QKVTffValidator(QObject *parent, int type, int mode, unsigned int length);
    ~QKVTffValidator() override;

    State validate(QString &text, int &position) const override;
    void fixup(QString &text) const override;

    int type() const { return type_; }
    int mode() const { return mode_; }
    unsigned int length() const { return length_; }
    bool changed() const { return changed_; }

    bool isFloatType() const;
    bool isFixedStringType() const;
    bool isTagType() const;
    bool isDateTimeType() const;
    bool isSignedType() const;
    unsigned int maxLength() const;
    bool isHexMode() const;
    void range(int &min, int &max) const;
    bool inRange(int value) const;
    bool fitsLength(const char *text) const;

    bool isIntegerText(const QString &text) const;
    int toInteger(const QString &text, bool *ok = nullptr) const;
    double toDouble(const QString &text, bool *ok = nullptr) const;
    int tagValue(const char *bytes) const;
    static QByteArray unquotedBytes(const QString &text, bool *ok = nullptr);

    QString integerText(int value) const;
    void hexText(int value, QString &out) const;
    void decimalText(int value, QString &out) const;
    QString floatText(double value) const;
    void floatText(double value, QString &out) const;
    void tagText(const char *bytes, QString &out) const;
    QString fixedDataText(const char *bytes) const;
    void quotedFixedText(const char *bytes, QString &out) const;

    static void addQuotes(QString &text);
    static void removeQuotes(QString &text);
    static void cleanFloatText(QString &text);
    void fixupIntegerText(QString &text) const;
    void fixupOtherText(QString &text) const;
    static QString stripHexPrefix(const QString &text);
    static QString restoreHexPrefix(const QString &text);
    static bool isFloatInput(const QString &text);
    bool isIntegerInput(const QString &text) const;
    bool isPrintableTag(int value) const;

    // The prefix of every hexadecimal text.
    static const QString hexPrefix;
    // When not 0, its bit of value 2 decides hexadecimal display for every validator.
    static int globalMode;

public slots:
    void setType(int type);
    void setMode(int mode);
    void setLength(uint length);
    void setChanged(bool changed);
    void setChanged();

private:
    int type_;
    int mode_;
    unsigned int length_;
    bool changed_ = false;
};
