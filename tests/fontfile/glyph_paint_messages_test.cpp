// Messages while a glyph paints: under the program's application object they reach only the log
// file and the standard stream during a paint, and every sink again afterwards.
#include "tests/fontfile/glyph_fixture.h"

#include "framework/qkvtapplication.h"
#include "fontfile/qkvtffcharacter.h"
#include "tests/support/qt_test_main.h"

#include <QImage>
#include <QPainter>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

namespace {

// Paints a glyph whose outline holds a point of an unknown type and follows the resulting warning
// to its sinks. The constructor connects a temporary file and a text edit to the application
// object that main() creates. That object outlives each test, so the destructor has to disconnect
// both before the members go, and has to undo hideGuiMessages(). A test paints, reads the stream
// back, then sends a message of its own to find out whether the text edit is being served again.
struct PaintMessages : ::testing::Test {
    PaintMessages()
        : application(static_cast<QKVTApplication *>(QCoreApplication::instance())),
          stream(std::tmpfile(), &std::fclose)
    {
        font.addGlyph(65, "S100,0 A100,500 A400,500 A400,0 A100,0");
        glyph.setFontInfo(&font, 0);
        glyph.setGlyph(65);
        glyph.ensureOutline();
        // A point code the outline layer does not know.
        glyph.attachOutline(bezierOutline("S100,0 ?200,200 A400,0").release());
        glyph.colors.showFlags = QKVTffCharColors::ShowOutline;
        glyph.setPlacement(0.0, 0.0, 100.0, 100.0);
        application->setLogStream(stream.get());
        application->setLogView(&edit);
    }
    ~PaintMessages() override
    {
        application->closeLogView(&edit);
        application->closeLogStream(stream.get());
        QKVTApplication::showGuiMessages();
    }
    std::string streamText() const
    {
        // Reading runs from the beginning up to end of file, which also leaves the stream fit for
        // more writing at its end.
        std::rewind(stream.get());
        std::string text;
        for (int c = std::fgetc(stream.get()); c != EOF; c = std::fgetc(stream.get()))
            text += static_cast<char>(c);
        return text;
    }
    void paint(bool withPainter)
    {
        QImage image(100, 100, QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        glyph.paint(withPainter ? &painter : nullptr, QPalette(), nullptr);
    }
    QKVTApplication *application;
    std::unique_ptr<FILE, int (*)(FILE *)> stream;
    QTextEdit edit;
    StubFont font;
    QKVTffCharacter glyph;
};

const char warning[] = "[WARNING] Invalid point type 99 in glyph 65.";

} // namespace

TEST_F(PaintMessages, WarningsOfAPaintReachOnlyTheStream)
{
    ASSERT_NE(application, nullptr);
    paint(true);
    EXPECT_NE(streamText().find(warning), std::string::npos);
    EXPECT_FALSE(edit.toPlainText().contains(QString::fromLatin1(warning)));
    QKVTApplication::message(QStringLiteral("after the paint"), true);
    // This second message shows that the view is connected, without which its silence during the
    // paint would prove nothing.
    EXPECT_TRUE(edit.toPlainText().contains(QStringLiteral("after the paint")));
}

TEST_F(PaintMessages, APaintRaisesTheLevelWhateverItWas)
{
    QKVTApplication::hideGuiMessages();
    // A paint without a painter does not touch the level, so the messages stay hidden.
    paint(false);
    QKVTApplication::message(QStringLiteral("still hidden"), true);
    EXPECT_FALSE(edit.toPlainText().contains(QStringLiteral("still hidden")));
    paint(true);
    QKVTApplication::message(QStringLiteral("shown again"), true);
    EXPECT_TRUE(edit.toPlainText().contains(QStringLiteral("shown again")));
}

int main(int argc, char **argv)
{
    return run_qt_tests<QKVTApplication>(argc, argv);
}
