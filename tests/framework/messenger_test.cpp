// Messenger window: its form and title, the controls wired to its log view, and its geometry kept under
// "/display/messenger" across deactivation, new windows and activate().
#include "framework/qkvtmessenger.h"
#include "tests/framework/settings_fixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using Messenger = FreshSettings;

// The fixture removes the settings file first, so the size checked here can only come from the
// form. The messenger is never shown, which is why the last check expects it invisible.
TEST_F(Messenger, FormTextsNamesAndTitle)
{
    QKVTMessenger messenger(nullptr, Qt::Window);
    EXPECT_EQ(messenger.objectName(), QStringLiteral("QKVTMessenger"));
    EXPECT_EQ(messenger.windowTitle(), QStringLiteral("Zendiffo Orvo - Messages"));
    EXPECT_EQ(messenger.size(), QSize(624, 207)) << "no stored geometry: the form's size";
    EXPECT_EQ(messenger.font().family(), QStringLiteral("Sans Serif"));
    EXPECT_EQ(messenger.font().pointSize(), 9);
    EXPECT_EQ(messenger.font().weight(), QFont::Normal);
    EXPECT_EQ(messenger.m_button_clear->text(), QStringLiteral("Clear"));
    EXPECT_EQ(messenger.m_button_save->text(), QStringLiteral("Save As Text File ..."));
    EXPECT_EQ(messenger.m_button_find->text(), QStringLiteral("Find"));
    EXPECT_EQ(messenger.m_label_status->text(), QStringLiteral("line info"));
    EXPECT_TRUE(messenger.m_edit_find->text().isEmpty());
    EXPECT_EQ(messenger.m_logview->objectName(), QStringLiteral("m_logview"));
    EXPECT_EQ(messenger.m_logview->minimumSize(), QSize(100, 32));
    EXPECT_EQ(messenger.m_label_status->alignment(), Qt::AlignRight | Qt::AlignVCenter);
    // inherits() compares class names from the meta-object chain, so these two checks pin the
    // exact strings, namespace included, and not just the C++ base classes.
    EXPECT_TRUE(messenger.inherits("Ui::QKVTMessenger"));
    EXPECT_TRUE(messenger.inherits("QKVTDisplay"));
    EXPECT_FALSE(messenger.isVisible());
}

TEST_F(Messenger, SlotsAndControlsReachTheLogView)
{
    QKVTMessenger messenger(nullptr, Qt::Window);
    messenger.show();
    messenger.addString(QStringLiteral("[NOTE] "));
    messenger.addLine(QStringLiteral("one"));
    messenger.addLine(QStringLiteral("two"));
    // addString leaves its line open, so "one" joins "[NOTE] " on the first line. addLine ends its
    // line, so after "two" an empty third line is waiting, and the status counts it: 1-3 of 3.
    EXPECT_EQ(messenger.m_logview->lines(), QStringList({"[NOTE] one", "two", ""}));
    EXPECT_EQ(messenger.m_label_status->text(), QStringLiteral("line 1-3 of 3"));

    messenger.m_edit_find->setText(QStringLiteral("tw"));
    EXPECT_TRUE(messenger.m_button_find->isEnabled());
    messenger.m_button_find->click();
    EXPECT_EQ(messenger.m_logview->currentLine(), 1);
    EXPECT_EQ(messenger.m_label_status->text(), QStringLiteral("expression found at line 2 of 3"));

    messenger.m_button_clear->click();
    EXPECT_EQ(messenger.m_logview->lineCount(), 0);
    EXPECT_EQ(messenger.m_label_status->text(), QStringLiteral("no lines of nothing"));

    // A line is added first so that clear(), called directly this time and not through the button,
    // has something to remove.
    messenger.addLine(QStringLiteral("again"));
    messenger.clear();
    EXPECT_EQ(messenger.m_logview->lineCount(), 0);
}

TEST_F(Messenger, DeactivationStoresTheGeometryThatTheNextMessengerOpensWith)
{
    {
        QKVTMessenger messenger(nullptr, Qt::Window);
        messenger.setGeometry(60, 70, 500, 300);
        messenger.show();
        messenger.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&messenger));
        // Showing and activating the window must not write the key; this makes the later check
        // prove that losing activation did.
        EXPECT_FALSE(settingsContains(&settingsStore, QStringLiteral("/display/messenger")));

        // A second window takes the activation away, which is the event that makes the messenger
        // store its geometry.
        QWidget other;
        other.show();
        other.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
        EXPECT_TRUE(settingsContains(&settingsStore, QStringLiteral("/display/messenger")));
    }
    // The first messenger is already destroyed by the end of its block. Dropping the settings
    // object as well means the next one can only get 500 x 300 from the file.
    reopen();
    QKVTMessenger later(nullptr, Qt::Window);
    EXPECT_EQ(later.size(), QSize(500, 300));
}

TEST_F(Messenger, ActivateBringsAMinimisedWindowBackWithItsStoredGeometry)
{
    QKVTMessenger messenger(nullptr, Qt::Window);
    messenger.setGeometry(40, 40, 450, 250);
    // Stores 450 x 250. The resize that follows makes the current size differ, so finding 450 x
    // 250 after activate() proves that it was read back and not merely kept.
    messenger.settings(true);
    messenger.resize(300, 150);
    messenger.showMinimized();
    ASSERT_TRUE(messenger.isMinimized());

    messenger.activate();
    EXPECT_TRUE(messenger.isVisible());
    EXPECT_FALSE(messenger.windowState() & Qt::WindowMinimized);
    EXPECT_EQ(messenger.size(), QSize(450, 250));
    EXPECT_TRUE(QTest::qWaitForWindowActive(&messenger));
}

TEST_F(Messenger, AMessengerInsideAnotherWidgetKeepsNoGeometry)
{
    QWidget parent;
    // Without the Qt::Window flag, a widget with a parent is not a window of its own. Neither its
    // construction nor saving and restoring may then even create the settings object.
    QKVTMessenger child(&parent);
    child.settings(true);
    child.settings(false);
    EXPECT_EQ(settingsStore, nullptr);
    EXPECT_FALSE(QFile::exists(settingsFilePath()));
}
