// The scroll area of the glyph display: creates its glyph display widget, forwards the widget's mouse
// signals, offers the widget's operations and the zoom as slots, and keeps the view centre on resizes.
#pragma once

#include "ff/qkvtff.h"
#include "ff/qkvtfffile.h"

#include <QScrollArea>

class QResizeEvent;
class QKVTffTextWidget;

class QKVTffTextScrollArea : public QScrollArea, public QKVTff
{
    Q_OBJECT

public:
    explicit QKVTffTextScrollArea(QWidget *parent = nullptr);
    ~QKVTffTextScrollArea() override;

    void updateViewCenter();
    void updateScrollBars();
    void scrollToViewCenter();

    // Belongs to the viewport through Qt parentage once set as the scrolled widget.
    QKVTffTextWidget *textWidget = nullptr;

    // The meta-object lists signals, then slots, each in the order declared here.
signals:
    void mousePressed(double x, double y);
    void mouseReleased(double x, double y);
    void mouseDoubleClicked(double x, double y);
    void mouseMoved(double x, double y);

public slots:
    void setFontInfo(QKVTffFile *file, uint index);
    void setFontInfo(QKVTffFile *file);
    void setFontIndex(uint index);
    void setZoomFactor(int percent);
    void selectPointOrMetrics(double x, double y);
    void clearPointAndMetricsSelection();
    void movePointOrMetrics(double x, double y);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    // Sets the line's viewport size from the area's largest viewport.
    void takeViewportSize();
};
