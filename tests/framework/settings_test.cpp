// Settings helpers: the store is created lazily under the program's names, values round-trip, and the
// window, geometry, splitter and colour helpers keep exactly their keys.
#include "tests/framework/settings_fixture.h"

#include "framework/qkvtffcharcolors.h"

#include <QLabel>
#include <QMainWindow>
#include <QSplitter>
#include <QToolBar>
#include <QWidget>

#include <memory>

namespace {

// Gives each colour its own value, derived from its index and the seed: index 5 with seed 2
// becomes (52, 250, 2, 200). Two seeds differ in every colour and in the flags, so a colour that
// was skipped or swapped shows up in a comparison. Red is index * 10 + seed and must stay within
// 255, which limits how large a seed may be; the alpha of 200 shows whether transparency survives
// storage.
QKVTffCharColors distinctScheme(int seed)
{
    QKVTffCharColors colors;
    for (std::size_t i = 0; i < QKVTffCharColors::colorCount; ++i)
        colors.color[i] = QColor(static_cast<int>(i) * 10 + seed, 255 - static_cast<int>(i), seed, 200);
    colors.showFlags = 0x20C091 + seed;
    return colors;
}

bool sameScheme(const QKVTffCharColors &a, const QKVTffCharColors &b)
{
    return a.color == b.color && a.showFlags == b.showFlags;
}

} // namespace

using SettingsStore = FreshSettings;

// The helpers take the address of the store pointer, so the first call can create the object and
// leave it there for the later ones. Even a mere presence test does this, as the checks before and
// after it show.
TEST_F(SettingsStore, ValuesRoundTripThroughTheNativeFileUnderTheProgramNames)
{
    EXPECT_EQ(settingsStore, nullptr);
    EXPECT_FALSE(settingsContains(&settingsStore, QStringLiteral("/directory/text")));
    ASSERT_NE(settingsStore, nullptr) << "the first helper creates the store";
    EXPECT_EQ(settingsStore->format(), QSettings::NativeFormat);
    EXPECT_EQ(settingsStore->organizationName(), QStringLiteral("HVN"));
    EXPECT_EQ(settingsStore->applicationName(), QStringLiteral("Zendiffo Orvo"));

    EXPECT_EQ(settingsValue(&settingsStore, QStringLiteral("/directory/text"), QStringLiteral("/tmp/x")).toString(),
              QStringLiteral("/tmp/x"));
    // The fallback given in the previous call is only returned, not stored, so asking again
    // without one yields an invalid value.
    EXPECT_FALSE(settingsValue(&settingsStore, QStringLiteral("/directory/text")).isValid());

    settingsSetValue(&settingsStore, QStringLiteral("/directory/text"), QStringLiteral("/home/user/logs"));
    // Deleting the QSettings object writes its pending values. The checks below therefore read
    // from the file and not from the memory of the object that was set.
    reopen();
    EXPECT_TRUE(QFile::exists(settingsFilePath()));
    EXPECT_TRUE(settingsContains(&settingsStore, QStringLiteral("/directory/text")));
    EXPECT_EQ(settingsValue(&settingsStore, QStringLiteral("/directory/text"), QString()).toString(),
              QStringLiteral("/home/user/logs"));
}

TEST_F(SettingsStore, GeometryOfAChildWidgetIsNeitherStoredNorRestoredNorCreatesTheStore)
{
    // The child has a parent and so is not a window. Both directions are tried, and the store must
    // still be null afterwards, so the helper has to turn such a widget away before it touches the
    // settings.
    QWidget window;
    auto *child = new QWidget(&window);
    child->setGeometry(3, 4, 50, 60);
    settingsWidgetGeometry(&settingsStore, QStringLiteral("/display/child"), child, true);
    settingsWidgetGeometry(&settingsStore, QStringLiteral("/display/child"), child, false);
    EXPECT_EQ(settingsStore, nullptr);
    EXPECT_FALSE(QFile::exists(settingsFilePath()));
    EXPECT_EQ(child->geometry(), QRect(3, 4, 50, 60));
}

TEST_F(SettingsStore, GeometryOfATopLevelWindowIsRestoredOnlyWhenStored)
{
    QWidget window;
    window.setGeometry(40, 50, 320, 210);
    // Never written: the presence test fails first and the window stays as it is.
    settingsWidgetGeometry(&settingsStore, QStringLiteral("/display/test"), &window, false);
    EXPECT_EQ(window.geometry(), QRect(40, 50, 320, 210));
    EXPECT_FALSE(settingsContains(&settingsStore, QStringLiteral("/display/test")));

    settingsWidgetGeometry(&settingsStore, QStringLiteral("/display/test"), &window, true);
    reopen();

    // A second widget with a different size takes the stored geometry, so 320 x 210 cannot be left
    // over from its own setup. Only the size is compared, not the position.
    QWidget later;
    later.setGeometry(0, 0, 100, 100);
    settingsWidgetGeometry(&settingsStore, QStringLiteral("/display/test"), &later, false);
    EXPECT_EQ(later.size(), QSize(320, 210));

    // A block that does not restore leaves the window alone.
    settingsSetValue(&settingsStore, QStringLiteral("/display/broken"), QByteArray("not a geometry"));
    settingsWidgetGeometry(&settingsStore, QStringLiteral("/display/broken"), &later, false);
    EXPECT_EQ(later.size(), QSize(320, 210));
}

TEST_F(SettingsStore, MainWindowStateRoundTripsWithItsKey)
{
    QMainWindow window;
    auto *toolBar = window.addToolBar(QStringLiteral("tools"));
    // QMainWindow identifies tool bars in its saved state by object name, so both windows must
    // give theirs the same name or the hidden state would not be applied.
    toolBar->setObjectName(QStringLiteral("tools"));
    window.setCentralWidget(new QLabel(QStringLiteral("centre")));
    window.show();
    // Hidden after the window is shown, so the saved state differs from that of the second window,
    // whose tool bar is visible. Without that difference the restore would have nothing to prove.
    toolBar->hide();
    settingsMainWindowState(&settingsStore, QStringLiteral("/display/main"), &window, true);
    ASSERT_TRUE(settingsContains(&settingsStore, QStringLiteral("/display/main")));

    QMainWindow later;
    auto *laterBar = later.addToolBar(QStringLiteral("tools"));
    laterBar->setObjectName(QStringLiteral("tools"));
    later.setCentralWidget(new QLabel(QStringLiteral("centre")));
    later.show();
    ASSERT_TRUE(laterBar->isVisible());
    // The unknown key must be tried first: once the real state is restored the bar is hidden, and
    // this check could no longer tell whether anything had changed.
    settingsMainWindowState(&settingsStore, QStringLiteral("/display/other"), &later, false);
    EXPECT_TRUE(laterBar->isVisible()) << "a key never written restores nothing";
    settingsMainWindowState(&settingsStore, QStringLiteral("/display/main"), &later, false);
    EXPECT_FALSE(laterBar->isVisible());
}

TEST_F(SettingsStore, SplitterSizesUseOneIndexedKeyPerPane)
{
    QSplitter splitter;
    for (int i = 0; i < 3; ++i)
        splitter.addWidget(new QLabel(QString::number(i)));
    splitter.resize(600, 100);
    splitter.setSizes({100, 200, 300});
    // The splitter may adjust the requested sizes, for example to make room for its handles, so
    // the stored values are compared with what it reports and not with 100, 200 and 300.
    const QList<int> written = splitter.sizes();
    settingsSplitterSizes(&settingsStore, QStringLiteral("/display/split"), &splitter, true);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(settingsValue(&settingsStore, QStringLiteral("/display/split#%1").arg(i)).toInt(), written.at(i));
    EXPECT_FALSE(settingsContains(&settingsStore, QStringLiteral("/display/split#3")));

    // Only the first two panes stored, plus one beyond the splitter's panes that must be ignored.
    QSplitter later;
    for (int i = 0; i < 3; ++i)
        later.addWidget(new QLabel(QString::number(i)));
    later.resize(600, 100);
    later.setSizes({200, 200, 200});
    // Stored sizes that add up to the current total, so that the splitter takes them as they are.
    const QList<int> current = later.sizes();
    ASSERT_EQ(current.size(), 3);
    // Moves 20 pixels from the first pane to the second, which keeps the total: 200, 200, 200
    // would become 180, 220, 200.
    const int first = current.at(0) - 20;
    const int second = current.at(1) + 20;
    settingsSetValue(&settingsStore, QStringLiteral("/display/part#0"), first);
    settingsSetValue(&settingsStore, QStringLiteral("/display/part#1"), second);
    // Key #2 is left out on purpose, so the third pane must keep its current size. The 999 under
    // #3 must not be taken for it or disturb the total.
    settingsSetValue(&settingsStore, QStringLiteral("/display/part#3"), 999);
    settingsSplitterSizes(&settingsStore, QStringLiteral("/display/part"), &later, false);
    EXPECT_EQ(later.sizes(), QList<int>({first, second, current.at(2)}));
}

TEST_F(SettingsStore, SplitterWithoutPanesWritesAndReadsNothing)
{
    QSplitter splitter;
    settingsSplitterSizes(&settingsStore, QStringLiteral("/display/empty"), &splitter, true);
    settingsSplitterSizes(&settingsStore, QStringLiteral("/display/empty"), &splitter, false);
    EXPECT_TRUE(splitter.sizes().isEmpty());
    // Whether the helper creates the store for an empty splitter is left open; if it does, the
    // store must hold no keys.
    if (settingsStore != nullptr) {
        EXPECT_TRUE(settingsStore->allKeys().isEmpty());
    }
}

TEST_F(SettingsStore, ColourOutsideTheSchemeStoresColourZeroAndRestoresNothing)
{
    QKVTffCharColors colors = distinctScheme(1);
    // The scheme's last index is 20, so 21 lies just beyond it. Writing then falls back to colour
    // 0, here (1, 255, 1, 200), while restoring below must leave the whole scheme alone.
    settingsColor(&settingsStore, QStringLiteral("/c/beyond"), colors, 21, true);
    EXPECT_EQ(settingsValue(&settingsStore, QStringLiteral("/c/beyond")).value<QColor>(), colors.color[0]);

    // An opaque colour that matches none in the scheme, so if it were stored anywhere the
    // comparison would fail.
    settingsSetValue(&settingsStore, QStringLiteral("/c/other"), QColor(1, 2, 3));
    const QKVTffCharColors before = colors;
    settingsColor(&settingsStore, QStringLiteral("/c/other"), colors, 21, false);
    EXPECT_TRUE(sameScheme(colors, before));
}

TEST_F(SettingsStore, RestoringAColourReplacesExactlyThatColour)
{
    QKVTffCharColors colors = distinctScheme(2);
    const QKVTffCharColors before = colors;
    // First restores a value equal to the current one, which must change nothing; then a different
    // one, which may change index 5 and nothing else.
    settingsSetValue(&settingsStore, QStringLiteral("/c/same"), before.color[5]);
    settingsColor(&settingsStore, QStringLiteral("/c/same"), colors, 5, false);
    EXPECT_TRUE(sameScheme(colors, before));

    settingsSetValue(&settingsStore, QStringLiteral("/c/new"), QColor(9, 8, 7));
    settingsColor(&settingsStore, QStringLiteral("/c/new"), colors, 5, false);
    EXPECT_EQ(colors.color[5], QColor(9, 8, 7));
    for (std::size_t i = 0; i < QKVTffCharColors::colorCount; ++i) {
        if (i != 5) {
            EXPECT_EQ(colors.color[i], before.color[i]) << i;
        }
    }
    EXPECT_EQ(colors.showFlags, before.showFlags);
}

TEST_F(SettingsStore, ColourSchemeRoundTripsUnderItsPrefixedKeys)
{
    QKVTffCharColors saved = distinctScheme(3);
    settingsColorScheme(&settingsStore, QStringLiteral("/glyphs"), saved, true);
    reopen();

    const char *const expectedKeys[] = {"/glyphs/char/showflags", "/glyphs/char/col/default",
                                        "/glyphs/char/col/pntsoftanchor", "/glyphs/char/col/errortext"};
    for (const char *key : expectedKeys)
        EXPECT_TRUE(settingsContains(&settingsStore, QLatin1String(key))) << key;
    // One key for the flags and one for each of the 21 colours. The names above are only samples;
    // this total catches missing or extra keys.
    EXPECT_EQ(settingsStore->allKeys().size(), 22);
    EXPECT_EQ(settingsValue(&settingsStore, QStringLiteral("/glyphs/char/showflags")).toInt(), saved.showFlags);

    // Seed 40 differs from seed 3 in every colour and in the flags, so equality after the restore
    // means that each value was really read.
    QKVTffCharColors restored = distinctScheme(40);
    settingsColorScheme(&settingsStore, QStringLiteral("/glyphs"), restored, false);
    EXPECT_TRUE(sameScheme(restored, saved));

    // Another prefix finds an empty store: the record keeps every colour and its flags.
    QKVTffCharColors untouched = distinctScheme(7);
    const QKVTffCharColors before = untouched;
    settingsColorScheme(&settingsStore, QStringLiteral("/elsewhere"), untouched, false);
    EXPECT_TRUE(sameScheme(untouched, before));
}

TEST_F(SettingsStore, ShowFlagsThatDoNotConvertBecomeZero)
{
    QKVTffCharColors colors = distinctScheme(4);
    // The text cannot be converted to a number, so the flags become 0. A missing key behaves
    // differently: the flags the record already holds are then kept, as the test above shows.
    settingsSetValue(&settingsStore, QStringLiteral("/bad/char/showflags"), QStringLiteral("many"));
    settingsColorScheme(&settingsStore, QStringLiteral("/bad"), colors, false);
    EXPECT_EQ(colors.showFlags, 0);
}
