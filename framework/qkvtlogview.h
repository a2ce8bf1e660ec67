// A line viewer on a scroll area: keeps text lines, scrolls by whole lines, searches them with a regular
// expression, shows the match in red and exports the lines as a text file. Attached buttons, a find field
// and a status label are driven by the view but stay their owner's.
#pragma once

#include <QAbstractScrollArea>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QTimer>

class QLabel;
class QLineEdit;
class QMouseEvent;
class QPaintEvent;
class QPushButton;
class QResizeEvent;
class QTextStream;

class QKVTLogView : public QAbstractScrollArea
{
    Q_OBJECT

public:
    // Mode bits of insertText: append instead of replace, open a new line after appending, refresh.
    static constexpr int appendText = 1;
    static constexpr int openNewLine = 2;
    static constexpr int refreshView = 4;

    explicit QKVTLogView(QWidget *parent = nullptr);

    void attachControls(QPushButton *clearButton, QPushButton *saveButton, QPushButton *findButton,
                        QLineEdit *findEdit, QLabel *statusLabel, const QString &saveCaption);
    void detachControls();

    void insertText(const QString &text, int mode);
    void ensureLineVisible(int line);
    void findExpression(const QString &text);
    void writeLines(QTextStream &stream) const;

    // The last entry is the open line, counted like any other.
    const QStringList &lines() const { return lines_; }
    int lineCount() const { return static_cast<int>(lines_.size()); }
    int currentLine() const { return currentLine_; }
    int matchPosition() const { return matchPosition_; }
    int matchLength() const { return matchLength_; }

signals:
    void lineRangeChanged();
    void lineClicked(int line);
    // The found line, or the complement (-start - 1) of the line the search started in when it found nothing.
    void lineFound(int line);

public slots:
    void setText(const QString &text);
    void addLine(const QString &text);
    void addString(const QString &text);
    void clearText();
    void saveText();
    void findExpression();
    void updateFindButton();
    void showLineRange();
    void showLineFound(int line);
    void showLineClicked(int line);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    int lineSpacing() const;
    int visibleLineCount() const;
    int availableWidth() const;
    int firstVisibleLine() const;
    int lastVisibleLine() const;
    void updateScrollRanges();
    void updateHorizontalRange();

    QPushButton *clearButton_ = nullptr;
    QPushButton *saveButton_ = nullptr;
    QPushButton *findButton_ = nullptr;
    QLineEdit *findEdit_ = nullptr;
    QLabel *statusLabel_ = nullptr;
    QString saveCaption_;
    QStringList lines_;
    QRegularExpression expression_;
    QTimer messageTimer_;
    int currentLine_ = 0;
    int matchPosition_ = 0;
    int matchLength_ = 0;
};
