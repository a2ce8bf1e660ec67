// The glyph display widget: a glyph line on screen that repaints through Qt, takes the size of the
// line's content, reports mouse activity in widget pixels and lets go of a font file that is destroyed.
#pragma once

#include "ff/qkvtfffile.h"
#include "fontfile/qkvtfftext.h"

#include <QWidget>

class QEvent;
class QMouseEvent;
class QPaintEvent;

class QKVTffTextWidget : public QWidget, public QKVTffText
{
    Q_OBJECT

public:
    QKVTffTextWidget();
    ~QKVTffTextWidget() override;

    void setBackgroundColor(const QColor &color) override;

    // The meta-object lists signals, then slots, each in the order declared here.
signals:
    void mousePressed(double x, double y);
    void mouseReleased(double x, double y);
    void mouseDoubleClicked(double x, double y);
    void mouseMoved(double x, double y);

public slots:
    void setFontInfo(QKVTffFile *file, uint index) override;
    virtual void setFontInfo(QKVTffFile *file);
    virtual void forgetFileNode();
    virtual void setFontIndex(uint index);
    void clearPointAndMetricsSelection() override;
    void selectPointOrMetrics(double x, double y) override;
    void movePointOrMetrics(double x, double y) override;

public:
    void updateSize() override;
    void updateView() override;
    QSize sizeHint() const override;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    // Drops the kept picture on every change of what a paint reads from outside the line: fonts,
    // palettes, style, theme, locale, layout direction and screen.
    bool event(QEvent *event) override;
    // The rectangle painted when a paint event brings none.
    QRectF fallbackPaintRect() const;
};
