// File nodes and file checks: format codes from the file-system state and suffix, access tests and
// their messages, the file node's access, changed flag, closing and moving to another path.
#include "ff/qkvtff.h"
#include "ff/qkvtfffile.h"
#include "ff/qkvtfffileformat.h"

#include "tests/ff/capture.h"
#include "tests/ff/test_tree.h"
#include "tests/support/unprivileged.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>

namespace {

// WriteOnly truncates, so calling this again with the same name resets the contents;
// ChangeFilePath depends on that to start each case from the same two files. The local QFile is
// closed on return, which means the bytes are on disk before the caller uses the path.
QString make_file(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes = "x")
{
    const QString path = dir.filePath(name);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
    return path;
}

// A file that cannot be opened gives the marker "<missing>" instead of an empty array, so a
// removed file and an emptied one compare differently.
QByteArray read_file(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

} // namespace

TEST(FileChecks, DetectFileFormat)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The odd names probe how the suffix is found: X.BE and a.TTF test case, nodot has no suffix,
    // and in a.tv.bak only the last part counts, so it is an unknown format (3) and not 5.
    for (const char *name : {"X.BE", "a.TTF", "a.otf", "a.ttc", "a.tv", "a.sc", "a.ib", "a.ii", "nodot", "a.tv.bak",
                             "target.ib"})
        make_file(dir, QString::fromLatin1(name));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder.be")));
    // Neither link has a suffix of its own. The first must therefore take code 7 from target.ib,
    // and the dangling one must report 1 like any missing file.
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("target.ib")), dir.filePath(QStringLiteral("link"))));
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("missing.be")), dir.filePath(QStringLiteral("dangling"))));

    struct Case {
        const char *name;
        int code;
    };
    // The file-system state wins over the suffix: missing.be gives 1 and the directory folder.be
    // gives 2, although a regular file with that suffix gives 4.
    const Case cases[] = {
        {"missing.be", 1}, {"folder.be", 2}, {"X.BE", 4},  {"a.tv", 5},     {"a.sc", 6},     {"a.ib", 7},
        {"a.ii", 8},       {"a.TTF", 9},     {"a.otf", 9}, {"a.ttc", 10},   {"nodot", 3},    {"a.tv.bak", 3},
        {"link", 7},       {"dangling", 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QString::fromLatin1(c.name));
        EXPECT_EQ(QKVTff::detectFileFormat(path), c.code);
        EXPECT_TRUE(QKVTff::isFileFormat(path, c.code));
    }
    // A null path has its own code, 0, distinct from the 1 of a path that names nothing.
    EXPECT_EQ(QKVTff::detectFileFormat(QString()), 0);
}

// The format table is read by the file checks and by the font file; a file named with each suffix
// of a row, in either case, must come back as the row's code, which is a glyph font and a storage
// font exactly when the glyph data library reads it.
TEST(FileChecks, EverySuffixOfTheTableLeadsToItsCode)
{
    using namespace QKVTffFileFormat;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const Format &format : formats) {
        EXPECT_TRUE(isGlyphFont(format.code)) << format.suffix;
        // Comparing the two booleans tests both directions at once: a row read by the library must
        // be a storage font, and a row with another reader must not be one.
        EXPECT_EQ(format.reader == Reader::GlyphDataLibrary, isStorageFont(format.code)) << format.suffix;
        for (const char *suffix : {format.suffix, format.otherSuffix}) {
            // A row may have a single suffix, in which case the other pointer is null and must not
            // reach fromLatin1.
            if (suffix == nullptr)
                continue;
            SCOPED_TRACE(suffix);
            // The two spellings get different stems, a and b, so they stay separate files even
            // where the file system ignores case.
            const QString lower = make_file(dir, QStringLiteral("a.") + QString::fromLatin1(suffix));
            const QString upper = make_file(dir, QStringLiteral("b.") + QString::fromLatin1(suffix).toUpper());
            EXPECT_EQ(QKVTff::detectFileFormat(lower), format.code);
            EXPECT_EQ(QKVTff::detectFileFormat(upper), format.code);
        }
    }
    // Every font code has a suffix, and the first one leads back to it.
    for (int code = BlockBezier; code <= FontCollection; ++code) {
        SCOPED_TRACE(code);
        // This has to be fatal, because the next statement builds a file name from the suffix.
        ASSERT_NE(suffixOf(code), nullptr);
        EXPECT_EQ(QKVTff::detectFileFormat(make_file(dir, QStringLiteral("c.") + QString::fromLatin1(suffixOf(code)))),
                  code);
    }
    // Codes 0 to 3 are the answers for no path, a missing file, a directory and an unknown suffix;
    // 11 is a value no detection test expects. None of them may count as a font.
    for (int code : {0, 1, 2, 3, 11}) {
        EXPECT_EQ(suffixOf(code), nullptr) << code;
        EXPECT_FALSE(isGlyphFont(code)) << code;
        EXPECT_FALSE(isStorageFont(code)) << code;
    }
    EXPECT_FALSE(isStorageFont(OpenType));
    EXPECT_FALSE(isStorageFont(FontCollection));
}

TEST(FileChecks, CheckFileAccess)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString existing = make_file(dir, QStringLiteral("a.be"));
    const QString missing = dir.filePath(QStringLiteral("new.be"));
    for (int mode : {0, 1, 2, 3})
        EXPECT_FALSE(QKVTff::checkFileAccess(QString(), mode)) << mode;
    EXPECT_TRUE(QKVTff::checkFileAccess(existing, 0));
    EXPECT_TRUE(QKVTff::checkFileAccess(existing, 3));
    // Write access to a file that does not exist yet is granted when it could be created, while
    // read access needs the file itself. With the directory missing too, as in the last check,
    // writing is refused as well.
    EXPECT_TRUE(QKVTff::checkFileAccess(missing, 2));
    EXPECT_FALSE(QKVTff::checkFileAccess(missing, 1));
    EXPECT_FALSE(QKVTff::checkFileAccess(QStringLiteral("/nonexistent-dir/x.be"), 2));
    // Permission bits do not bind the superuser, so the read-only cases run as another user.
    zen_test::run_unprivileged({dir.path().toStdString()}, [&] {
        ASSERT_TRUE(QFile::setPermissions(existing, QFileDevice::ReadOwner));
        // Mode 3 asks for reading and writing together, so it fails here although mode 1 still
        // passes.
        EXPECT_FALSE(QKVTff::checkFileAccess(existing, 3));
        EXPECT_TRUE(QKVTff::checkFileAccess(existing, 1));
    });
}

TEST(FileChecks, CheckFileReportsWhatItFinds)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString font = make_file(dir, QStringLiteral("a.be"));
    const QString other = make_file(dir, QStringLiteral("a.otf"));
    const QString missing = dir.filePath(QStringLiteral("missing.be"));
    struct Case {
        QString path;
        int code;
        bool result;
        std::string message;
    };
    // The last two rows differ only in the wanted code. A null path is detected as 0, so asking
    // for 0 matches the format and the refusal is reported as denied access, not as an unspecified
    // file.
    const Case cases[] = {
        {font, 4, true, ""},
        {missing, 4, false, "[ERROR] File \"" + missing.toStdString() + "\" does not exist.\n"},
        {other, 4, false, "[ERROR] Format of file \"" + other.toStdString() + "\" not supported.\n"},
        {dir.path(), 4, false, "[ERROR] File \"" + dir.path().toStdString() + "\" is not a regular file.\n"},
        {QString(), 4, false, "[ERROR] File not specified.\n"},
        {QString(), 0, false, "[ERROR] File \"\" access denied.\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        // Starting from the opposite of the expected value makes the case fail if the call never
        // assigns a result.
        bool result = !c.result;
        const Captured captured = capture_output([&] { result = QKVTff::checkFile(c.path, c.code, 1); });
        EXPECT_EQ(result, c.result);
        // The whole output is compared, so success must print nothing and a failure exactly one
        // line.
        EXPECT_EQ(captured.out, c.message);
    }
}

TEST(FileNode, AccessFallsBackToTheFilePermissions)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = make_file(dir, QStringLiteral("a.be"));
    TestData data = make_test_data(1);
    // A given access of 0 leaves the answer to the file: 2 when it can be written, 1 when it can
    // only be read, 0 when neither holds. A non-zero value, as in the next two checks, is returned
    // as given.
    EXPECT_EQ(TestFile(data, 0, path).access(), 2);
    EXPECT_EQ(TestFile(data, 1, path).access(), 1);
    EXPECT_EQ(TestFile(data, 3, path).access(), 3);
    EXPECT_EQ(TestFile(data, 0, dir.filePath(QStringLiteral("missing/a.be"))).access(), 0);
    TestFile file(data, 0, path);
    EXPECT_EQ(file.fileNode(), &file);
    EXPECT_EQ(file.absolutePath(), QFileInfo(path).absoluteFilePath());
    EXPECT_EQ(file.encodedPath(), QFile::encodeName(QFileInfo(path).absoluteFilePath()));
    EXPECT_TRUE(QKVTff::isFileNode(&file));
    EXPECT_EQ(QKVTff::nodePath(&file), QByteArray("/"));
    zen_test::run_unprivileged({dir.path().toStdString()}, [&] {
        ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::ReadOwner));
        // The node was built while the file was still writable, so an answer of 1 shows that the
        // permissions are not fixed at construction.
        EXPECT_EQ(file.access(), 1);
    });
}

TEST(FileNode, ChangedFlagSignalsOnlyWhenItFlips)
{
    TestData data = make_test_data(1);
    TestFile file(data);
    QSignalSpy flag(&file, &QKVTffFile::changedFlagChanged);
    // Clearing a new node sends no signal, which shows that the flag starts out clear.
    file.clearChangedFlag();
    EXPECT_EQ(flag.count(), 0);
    file.setChangedFlag();
    file.setChangedFlag();
    EXPECT_EQ(flag.count(), 1);
    EXPECT_TRUE(file.changedFlag());
    file.clearChangedFlag();
    file.clearChangedFlag();
    // The count is cumulative: one signal from the first set and one from the first clear.
    EXPECT_EQ(flag.count(), 2);
    EXPECT_FALSE(file.changedFlag());
}

TEST(FileNode, CloseUnloadsTheTree)
{
    TestData data = make_test_data(2);
    TestFile file(data);
    ASSERT_NE(file.resolveNodePath("Items#1/Label", 3), nullptr);
    // The change is announced before closing so that the test can see the flag survive: close
    // unloads the nodes but leaves the node marked as changed.
    capture_output([&] { file.notifyChange("/Items#1/Label"); });
    EXPECT_EQ(file.close(), 1);
    EXPECT_TRUE(file.childNodes(4).isEmpty());
    EXPECT_FALSE(file.isLoaded());
    EXPECT_TRUE(file.changedFlag());
    EXPECT_EQ(file.statusValue(), 1);
}

TEST(FileNode, ChangeFilePath)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString own = make_file(dir, QStringLiteral("own.be"), "own");
    const QString other = make_file(dir, QStringLiteral("other.be"), "other");

    // The flags state what must be seen after the move: whether the target file is gone, and
    // whether the store came first in the log. The test node's store only writes to the log, so a
    // removed target stays missing.
    struct Case {
        const char *what;
        QString target;
        bool loaded;
        bool targetRemoved;
        bool stored;
    };
    const Case cases[] = {
        {"another file, loaded tree", other, true, true, true},
        {"another file, nothing loaded to write", other, false, false, false},
        {"the same file", own, true, false, true},
        {"the same file spelt another way", dir.path() + QStringLiteral("/./own.be"), true, false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        make_file(dir, QStringLiteral("own.be"), "own");
        make_file(dir, QStringLiteral("other.be"), "other");
        TestData data = make_test_data(1);
        TestFile file(data, 3, own);
        if (c.loaded)
            file.load();
        // Loading writes log entries too; without this the first entry would not come from the
        // move.
        data.log.clear();
        QSignalSpy moved(&file, &QKVTffFile::filePathChanged);
        EXPECT_EQ(file.changeFilePath(c.target), 1);
        EXPECT_EQ(moved.count(), 1);
        EXPECT_EQ(file.absolutePath(), QFileInfo(c.target).absoluteFilePath());
        EXPECT_EQ(read_file(c.target) == QByteArray("<missing>"), c.targetRemoved);
        EXPECT_EQ(read_file(own), QByteArray("own"));
        EXPECT_EQ(!data.log.empty() && data.log.front() == "store File", c.stored);
    }
}

TEST(FileNode, ChangeFilePathRefusesAPathItCannotWrite)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString own = make_file(dir, QStringLiteral("own.be"));
    TestData data = make_test_data(1);
    TestFile file(data, 3, own);
    QSignalSpy moved(&file, &QKVTffFile::filePathChanged);
    // The %1 is part of the name and must appear unchanged in the message, which would not happen
    // if the path were used as a format and filled in again.
    const QString target = QStringLiteral("/nonexistent-dir/%1.be");
    int status = 0;
    const Captured captured = capture_output([&] { status = file.changeFilePath(target); });
    EXPECT_EQ(status, 2);
    EXPECT_EQ(captured.out, "[ERROR] File \"/nonexistent-dir/%1.be\" access denied.\n");
    // A refused move leaves the node as it was: both forms of the path are the old ones and no
    // signal is sent.
    EXPECT_EQ(file.absolutePath(), QFileInfo(own).absoluteFilePath());
    EXPECT_EQ(file.encodedPath(), QFile::encodeName(QFileInfo(own).absoluteFilePath()));
    EXPECT_EQ(moved.count(), 0);
}
