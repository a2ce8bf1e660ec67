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
    const QStringList &lines() const { return m_lines; }
    int lineCount() const { return static_cast<int>(m_lines.size()); }
    int currentLine() const { return m_currentLine; }
    int matchPosition() const { return m_matchPosition; }
    int matchLength() const { return m_matchLength; }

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

    QPushButton *m_clearButton = nullptr;
    QPushButton *m_saveButton = nullptr;
    QPushButton *m_findButton = nullptr;
    QLineEdit *m_findEdit = nullptr;
    QLabel *m_statusLabel = nullptr;
    QString m_saveCaption;
    QStringList m_lines;
    QRegularExpression m_expression;
    QTimer m_messageTimer;
    int m_currentLine = 0;
    int m_matchPosition = 0;
    int m_matchLength = 0;
};
