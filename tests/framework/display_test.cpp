// Display base, ID combo box and the slider and combo box helpers.
#include "framework/qkvtdisplay.h"
#include "framework/qkvtidcombobox.h"
#include "framework/widgethelpers.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>

#include <gtest/gtest.h>

#include <vector>

namespace {

// A display that records the requests it gets, then hands them on as the base does.
class RecordingDisplay : public QKVTDisplay
{
public:
    using QKVTDisplay::QKVTDisplay;
    void settings(bool write) override
    {
        // Stored before the base passes the request down, so a repeated request shows up as a
        // further entry; false stands for reading and true for writing.
        calls.push_back(write);
        // Without this call the request would stop here and not reach the displays nested inside.
        QKVTDisplay::settings(write);
    }
    std::vector<bool> calls;
};

} // namespace

TEST(SliderItemCount, SetsRangeValueAndEnabledWithoutSignals)
{
    struct Case {
        int count;
        int maximum;
        bool enabled;
    };
    // A count of n gives the range 0 to n - 1, and the slider is enabled from two items on. Zero
    // and negative counts give the range 0 to 0.
    const Case cases[] = {{5, 4, true}, {2, 1, true}, {1, 0, false}, {0, 0, false}, {-3, 0, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.count);
        QSlider slider;
        // Range and value start away from the expected results, so the call has real changes to
        // make that would normally emit both signals.
        slider.setRange(0, 50);
        slider.setValue(7);
        // Starts as the opposite of the expected state, so that leaving it alone fails.
        slider.setEnabled(!c.enabled);
        QSignalSpy valueChanged(&slider, &QAbstractSlider::valueChanged);
        QSignalSpy rangeChanged(&slider, &QAbstractSlider::rangeChanged);
        setSliderItemCount(&slider, c.count);
        EXPECT_EQ(slider.minimum(), 0);
        EXPECT_EQ(slider.maximum(), c.maximum);
        EXPECT_EQ(slider.value(), 0);
        EXPECT_EQ(slider.isEnabled(), c.enabled);
        EXPECT_EQ(valueChanged.count(), 0);
        EXPECT_EQ(rangeChanged.count(), 0);
        // The silence must not outlast the call, or the slider would stay mute for the user.
        EXPECT_FALSE(slider.signalsBlocked());
    }
    setSliderItemCount(nullptr, 3);
}

TEST(SelectComboBoxItem, PicksTheLastMatchOrTheFallback)
{
    struct Case {
        const char *text;
        int fallback;
        bool result;
        int current;
    };
    // The box holds a, b, a, so "a" selects index 2. Without a match the fallback is selected if
    // it is a valid index; -1 and 3 leave index 0 as it was. "A" does not match "a". The result is
    // true for a match alone, not for a fallback.
    const Case cases[] = {
        {"a", 1, true, 2},  {"b", 0, true, 1},   {"x", 1, false, 1}, {"x", -1, false, 0},
        {"x", 3, false, 0}, {"", 1, false, 1},   {"A", 2, false, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        SCOPED_TRACE(c.fallback);
        QComboBox box;
        box.addItems({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("a")});
        box.setCurrentIndex(0);
        EXPECT_EQ(selectComboBoxItem(&box, QString::fromLatin1(c.text), c.fallback), c.result);
        EXPECT_EQ(box.currentIndex(), c.current);
    }
}

TEST(IDComboBox, ReEmitsIndexSignalsWithItsIdentifier)
{
    QKVTIDComboBox box(nullptr, 42);
    box.addItems({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    QSignalSpy activated(&box, qOverload<int, int>(&QKVTIDComboBox::activated));
    QSignalSpy highlighted(&box, qOverload<int, int>(&QKVTIDComboBox::highlighted));

    // Emits the base class signal, as a choice by the user would; the box answers with its own
    // two-argument signal.
    emit box.QComboBox::activated(2);
    emit box.QComboBox::highlighted(1);
    // The identifier is read at the time of each signal, so the next one carries -7 and not 42.
    box.setIdentifier(-7);
    box.emitExtendedActivatedSignal(0);

    ASSERT_EQ(activated.count(), 2);
    EXPECT_EQ(activated.at(0).at(0).toInt(), 42);
    EXPECT_EQ(activated.at(0).at(1).toInt(), 2);
    EXPECT_EQ(activated.at(1).at(0).toInt(), -7);
    EXPECT_EQ(activated.at(1).at(1).toInt(), 0);
    ASSERT_EQ(highlighted.count(), 1);
    EXPECT_EQ(highlighted.at(0).at(0).toInt(), 42);
    EXPECT_EQ(highlighted.at(0).at(1).toInt(), 1);
}

TEST(Display, SettingsRequestsReachNestedDisplaysAtAnyDepth)
{
    RecordingDisplay outer;
    // The tree puts an ordinary widget and a non-recording display between the recorders, so a
    // request has to pass through both to reach the deepest one.
    auto *plain = new QWidget(&outer);
    auto *inner = new RecordingDisplay(plain);
    auto *innermost = new QKVTDisplay(inner);
    auto *deepest = new RecordingDisplay(innermost);

    outer.readSettings();
    EXPECT_EQ(outer.calls, std::vector<bool>{false});
    // A nested display may be asked more than once, so the checks want at least one request and
    // the same direction in each.
    ASSERT_FALSE(inner->calls.empty());
    ASSERT_FALSE(deepest->calls.empty());
    for (bool write : inner->calls)
        EXPECT_FALSE(write);
    for (bool write : deepest->calls)
        EXPECT_FALSE(write);

    inner->calls.clear();
    deepest->calls.clear();
    outer.writeSettings();
    EXPECT_EQ(outer.calls.back(), true);
    ASSERT_FALSE(deepest->calls.empty());
    for (bool write : deepest->calls)
        EXPECT_TRUE(write);
}

TEST(Display, LosingActivationStoresEveryNestedDisplay)
{
    RecordingDisplay top(nullptr, Qt::Window);
    auto *nested = new RecordingDisplay(new QWidget(&top));
    top.resize(200, 100);
    top.show();
    top.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&top));
    // Showing and activating may bring requests of their own; only those caused by the loss of
    // activation should count.
    top.calls.clear();
    nested->calls.clear();

    QWidget other;
    other.resize(100, 100);
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));

    ASSERT_FALSE(top.calls.empty());
    EXPECT_TRUE(top.calls.front());
    ASSERT_FALSE(nested->calls.empty());
    for (bool write : nested->calls)
        EXPECT_TRUE(write);
}

TEST(Display, ActivationChangeWhileActiveStoresNothing)
{
    RecordingDisplay top(nullptr, Qt::Window);
    top.show();
    top.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&top));
    top.calls.clear();
    // The same event type announces both gaining and losing activation, so the display has to look
    // at its state. Here the window is still active, and nothing may be written.
    QEvent change(QEvent::ActivationChange);
    QCoreApplication::sendEvent(&top, &change);
    EXPECT_TRUE(top.calls.empty());
}
