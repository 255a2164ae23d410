// The SQLite archive: its file (write-ahead logging), and every way a file can be unusable.
// What every backend does alike runs on SQLite too, in unit_archive_backends.cpp.
#include "ArchiveTestSupport.h"

#include "ArchiveError.h"
#include "OpenArchive.h"
#include "SqliteArchive.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <atomic>
#include <fstream>
#include <thread>

using namespace Sondrel;
using namespace ArchiveTest;

namespace {

class SqliteArchiveTest : public ::testing::Test {
protected:
    std::unique_ptr<TSqliteArchive> Open(TSqliteArchiveOptions options = {}) {
        return std::make_unique<TSqliteArchive>(Path, Path, options);
    }
    // A download of the instrument to add records under.
    std::int64_t Download(TSqliteArchive& archive, std::int64_t instrument,
                          const std::string& kind = kDownloadRecent) {
        TDownloadRecord d;
        d.InstrumentId = instrument;
        d.Kind = kind;
        d.Request = "test";
        d.StartedAt = "2024-06-01T12:00:00Z";
        return archive.BeginDownload(d);
    }
    // Runs SQL on the file through a connection of the test's own.
    void RawSql(const std::string& sql) {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(Path.c_str(), &db), SQLITE_OK);
        char* error = nullptr;
        EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK)
            << (error ? error : "");
        sqlite3_free(error);
        sqlite3_close(db);
    }
    static TArchiveFault FaultOf(const std::function<void()>& action) {
        try {
            action();
        } catch (const EArchiveError& e) {
            return e.Fault();
        }
        ADD_FAILURE() << "no archive error";
        return afOther;
    }

    ExportTest::TTempFolder Folder;
    std::string Path = Folder.File("archive.sqlite");
};

} // namespace

TEST_F(SqliteArchiveTest, NewFileGetsTheSchemaInWalModeAndKeepsWhatWasStoredWhenReopened) {
    {
        auto archive = Open();
        EXPECT_EQ(archive->SchemaVersion(), kArchiveSchemaVersion);
        const std::int64_t instrument = archive->EnsureInstrument(Instrument());
        EXPECT_EQ(archive->AddRecords(instrument, Download(*archive, instrument), Records(1, 5)),
                  5);
    }
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(Path.c_str(), &db), SQLITE_OK);
    sqlite3_stmt* mode = nullptr;
    sqlite3_prepare_v2(db, "PRAGMA journal_mode", -1, &mode, nullptr);
    ASSERT_EQ(sqlite3_step(mode), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(mode, 0)), "wal");
    sqlite3_finalize(mode);
    sqlite3_close(db);

    auto again = Open();
    const auto instruments = again->Instruments();
    ASSERT_EQ(instruments.size(), 1U);
    EXPECT_EQ(instruments[0].Records, 5);
    EXPECT_EQ(instruments[0].First, DateTimeOfMinute(1));
    EXPECT_EQ(instruments[0].Last, DateTimeOfMinute(5));
    EXPECT_TRUE(again->Check().Sound());
}

TEST_F(SqliteArchiveTest, StoredRecordKeepsItsRegistersFieldsAndChecksum) {
    auto archive = Open();
    const std::int64_t instrument = archive->EnsureInstrument(Instrument());
    const TArchivedRecord record = Record(77, 1234);
    archive->AddRecords(instrument, Download(*archive, instrument), {record});
    const auto read = archive->ReadRecords({}, 0, 10);
    ASSERT_EQ(read.size(), 1U);
    EXPECT_EQ(read[0].Registers, record.Registers);
    EXPECT_EQ(read[0].RecordNumber, 77);
    EXPECT_EQ(read[0].RecordedAt, DateTimeOfMinute(1234));

    // A register changed behind the archive's back, and a field that no longer matches.
    RawSql("UPDATE records SET registers = zeroblob(208)");
    EXPECT_EQ(archive->Check().DamagedRecords, 1);
    RawSql("DELETE FROM records");
    archive->AddRecords(instrument, Download(*archive, instrument), {record});
    RawSql("UPDATE records SET counts_1 = counts_1 + 1");
    const TArchiveCheck check = archive->Check();
    EXPECT_EQ(check.DamagedRecords, 1);
    EXPECT_FALSE(check.Sound());
    EXPECT_EQ(check.IntegrityMessages, std::vector<std::string>{"ok"});
}

// --- files that cannot be used --------------------------------------------------------------

TEST_F(SqliteArchiveTest, FileThatIsNoArchiveIsRefusedAndLeftAsItWas) {
    const std::string text = "Record Index,Date,Time\r\n" + std::string(5000, 'x');
    ExportTest::WriteFile(Path, text);
    try {
        Open();
        FAIL() << "opened";
    } catch (const EArchiveError& e) {
        EXPECT_EQ(e.Fault(), afNotAnArchive);
        EXPECT_NE(std::string(e.what()).find("\"" + Path + "\": it is not an archive"),
                  std::string::npos)
            << e.what();
    }
    EXPECT_EQ(ExportTest::ReadFile(Path), text);
    EXPECT_EQ(Folder.Entries(), std::vector<std::string>{"archive.sqlite"}); // no -wal, -shm

    // A database of another program.
    std::filesystem::remove(Path);
    RawSql("CREATE TABLE customers (name TEXT)");
    EXPECT_EQ(FaultOf([&] { Open(); }), afNotAnArchive);
}

TEST_F(SqliteArchiveTest, NewerSchemaIsRefusedWithoutWritingAndOlderOneNeedsWriting) {
    Open();
    RawSql("UPDATE schema_version SET version = 7");
    try {
        Open();
        FAIL() << "opened";
    } catch (const EArchiveError& e) {
        EXPECT_EQ(e.Fault(), afNewerSchema);
        EXPECT_NE(std::string(e.what()).find("schema version 7; this version knows up to " +
                                             std::to_string(kArchiveSchemaVersion)),
                  std::string::npos)
            << e.what();
    }
    TSqliteArchiveOptions readOnly;
    readOnly.ReadOnly = true;
    EXPECT_EQ(FaultOf([&] { Open(readOnly); }), afNewerSchema);
    EXPECT_EQ(FaultOf([&] { TSqliteArchive("/nonexistent/none.sqlite", "none", readOnly); }),
              afMissing);
}

TEST_F(SqliteArchiveTest, FullDatabaseRefusesTheWholeBatchAndKeepsWhatWasThere) {
    auto archive = Open();
    const std::int64_t instrument = archive->EnsureInstrument(Instrument());
    const std::int64_t download = Download(*archive, instrument);
    archive->AddRecords(instrument, download, Records(0, 10));
    archive.reset();
    TSqliteArchiveOptions limited;
    limited.MaxPageCount = 30; // a few more pages than the archive has now
    auto full = Open(limited);
    try {
        full->AddRecords(instrument, download, Records(100, 2000));
        FAIL() << "did not fill up";
    } catch (const EArchiveError& e) {
        EXPECT_EQ(e.Fault(), afFull);
        EXPECT_NE(std::string(e.what()).find("the disk is full"), std::string::npos) << e.what();
    }
    EXPECT_EQ(full->CountRecords({}), 10);
    // What fits still goes in afterwards.
    EXPECT_EQ(full->AddRecords(instrument, download, Records(100, 2)), 2);
}

TEST_F(SqliteArchiveTest, FullFileSystemIsReportedAsAFullDisk) {
    TScratchMount disk(256 * 1024);
    if (!disk.Mounted()) {
        GTEST_SKIP() << "mounting a tmpfs needs root";
    }
    const std::string path = disk.File("archive.sqlite");
    TSqliteArchive archive(path, path);
    const std::int64_t instrument = archive.EnsureInstrument(Instrument());
    const std::int64_t download = Download(archive, instrument);
    std::int64_t stored = 0;
    try {
        for (std::int32_t batch = 0; batch < 100; ++batch) {
            stored += archive.AddRecords(instrument, download, Records(batch * 100, 100));
        }
        FAIL() << "256 KiB held " << stored << " records";
    } catch (const EArchiveError& e) {
        EXPECT_EQ(e.Fault(), afFull) << e.what();
    }
    EXPECT_EQ(archive.CountRecords({}), stored);
}

TEST_F(SqliteArchiveTest, ReadOnlyFileSystemIsRefusedForWritingButReadsWork) {
    TScratchMount disk(1024 * 1024);
    if (!disk.Mounted()) {
        GTEST_SKIP() << "mounting a tmpfs needs root";
    }
    const std::string path = disk.File("archive.sqlite");
    {
        TSqliteArchive archive(path, path);
        const std::int64_t instrument = archive.EnsureInstrument(Instrument());
        archive.AddRecords(instrument, Download(archive, instrument), Records(1, 4));
    }
    ASSERT_TRUE(disk.MakeReadOnly());
    EXPECT_EQ(FaultOf([&] { TSqliteArchive(path, path); }), afReadOnly);
    TSqliteArchiveOptions readOnly;
    readOnly.ReadOnly = true;
    // Reading a write-ahead-logged file needs its shared-memory file, which a read-only
    // folder cannot get: a clear refusal is what may happen besides a good read.
    try {
        TSqliteArchive reader(path, path, readOnly);
        EXPECT_EQ(reader.CountRecords({}), 4);
    } catch (const EArchiveError& e) {
        EXPECT_NE(e.Fault(), afOther) << e.what();
    }
    // A folder that cannot be made.
    EXPECT_EQ(FaultOf([&] { TSqliteArchive(disk.File("new/archive.sqlite"), "new"); }), afReadOnly);
}

TEST_F(SqliteArchiveTest, ArchiveLockedByAnotherProgramIsRefusedAfterTheBusyTimeout) {
    Open();
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(Path.c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "PRAGMA locking_mode = EXCLUSIVE; BEGIN EXCLUSIVE;", nullptr,
                           nullptr, nullptr),
              SQLITE_OK);
    TSqliteArchiveOptions impatient;
    impatient.BusyTimeoutMs = 200;
    try {
        auto archive = Open(impatient);
        archive->EnsureInstrument(Instrument());
        FAIL() << "wrote under another program's lock";
    } catch (const EArchiveError& e) {
        EXPECT_EQ(e.Fault(), afLocked);
        EXPECT_NE(std::string(e.what()).find("another program holds it locked"), std::string::npos)
            << e.what();
    }
    sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    EXPECT_NO_THROW(Open(impatient)->EnsureInstrument(Instrument()));
}

TEST_F(SqliteArchiveTest, ReaderSeesWholeBatchesWhileAnotherConnectionWrites) {
    Open();
    std::atomic<bool> done{false};
    std::thread writer([&] {
        TSqliteArchive archive(Path, Path);
        const std::int64_t instrument = archive.EnsureInstrument(Instrument());
        const std::int64_t download = Download(archive, instrument);
        for (std::int32_t batch = 0; batch < 60; ++batch) {
            archive.AddRecords(instrument, download, Records(batch * 50, 50));
        }
        done = true;
    });
    TSqliteArchiveOptions readOnly;
    readOnly.ReadOnly = true;
    readOnly.BusyTimeoutMs = 0; // a reader that had to wait would fail here
    TSqliteArchive reader(Path, Path, readOnly);
    std::int64_t last = 0;
    std::int32_t reads = 0;
    while (!done || reads == 0) {
        const std::int64_t count = reader.CountRecords({});
        EXPECT_EQ(count % 50, 0) << "a batch was seen in part";
        EXPECT_GE(count, last);
        last = count;
        // The read may see batches committed after the count, never fewer rows.
        const auto page = reader.ReadRecords({}, std::max<std::int64_t>(0, count - 10), 10);
        EXPECT_GE(page.size(), static_cast<std::size_t>(std::min<std::int64_t>(count, 10)));
        ++reads;
    }
    writer.join();
    EXPECT_EQ(reader.CountRecords({}), 3000);
}

TEST(ArchiveLocation, PathsAndSqlitePrefixNameAFileAndUrlsNameTheirBackend) {
    EXPECT_FALSE(ParseArchiveLocation(""));
    EXPECT_EQ(*ParseArchiveLocation("/data/a.sqlite"),
              (TArchiveLocation{"/data/a.sqlite", "sqlite", "/data/a.sqlite", ""}));
    EXPECT_EQ(ParseArchiveLocation("sqlite:/data/a.sqlite")->Path, "/data/a.sqlite");
    EXPECT_EQ(ParseArchiveLocation("sqlite:///data/a.sqlite")->Path, "/data/a.sqlite");
    EXPECT_EQ(ParseArchiveLocation("relative/a.sqlite")->Path, "relative/a.sqlite");
    EXPECT_EQ(ParseArchiveLocation("C:\\data\\a.sqlite")->Backend, "sqlite");
    EXPECT_EQ(ParseArchiveLocation("postgresql://host/db")->Backend, "postgresql");
    EXPECT_EQ(ParseArchiveLocation("mysql://host/db")->Backend, "mysql");
    EXPECT_EQ(ParseArchiveLocation("./x://y")->Backend, "sqlite");

    EXPECT_EQ(ResolveArchiveLocation("a", "b", "c").Path, "a");
    EXPECT_EQ(ResolveArchiveLocation("", "b", "c").Path, "b");
    EXPECT_EQ(ResolveArchiveLocation("", "", "c").Path, "c");
    setenv("XDG_DATA_HOME", "/srv/data", 1);
    EXPECT_EQ(ResolveArchiveLocation("", "", "").Path, "/srv/data/Sondrel/archive.sqlite");
    setenv("XDG_DATA_HOME", "relative", 1); // not absolute: ignored, as the rule says
    setenv("HOME", "/home/op", 1);
    EXPECT_EQ(DefaultArchivePath(), "/home/op/.local/share/Sondrel/archive.sqlite");
    unsetenv("XDG_DATA_HOME");

    try {
        OpenArchive(*ParseArchiveLocation("mysql://host/db"));
        FAIL() << "opened";
    } catch (const EArchiveError& e) {
        EXPECT_EQ(e.Fault(), afBadLocation);
    }
}

TEST(ArchiveLocation, PostgresqlConnectionStringsAreKeptWholeAndNamedWithTheirPasswordMasked) {
    const auto url = *ParseArchiveLocation("postgresql://site:s3cr:et@db.example/archive?x=1");
    EXPECT_EQ(url.Backend, "postgresql");
    EXPECT_EQ(url.Connection, "postgresql://site:s3cr:et@db.example/archive?x=1");
    EXPECT_EQ(url.Text, "postgresql://site:***@db.example/archive?x=1");
    EXPECT_EQ(MaskConnectionPassword("postgres://site@h/db?password=pw&sslmode=require"),
              "postgres://site@h/db?password=***&sslmode=require");
    EXPECT_EQ(MaskConnectionPassword("postgresql:///db?host=/run/pg"),
              "postgresql:///db?host=/run/pg");
    // A '@' in a path of the query is no user information.
    EXPECT_EQ(MaskConnectionPassword("postgresql://h/db?host=/a@b"), "postgresql://h/db?host=/a@b");

    EXPECT_EQ(MaskConnectionPassword("dbname=site password = hunter2 user=u"),
              "dbname=site password=*** user=u");
    EXPECT_EQ(MaskConnectionPassword("host=h password='a \\' b' user=u"),
              "host=h password=*** user=u");
    EXPECT_EQ(ParseArchiveLocation("  dbname=site")->Backend, "postgresql");
    // Words that are no connection keyword, and paths, stay SQLite files.
    EXPECT_EQ(ParseArchiveLocation("notes=1.sqlite")->Backend, "sqlite");
    EXPECT_EQ(ParseArchiveLocation("/data/host=x.sqlite")->Backend, "sqlite");
    EXPECT_EQ(MaskConnectionPassword("/data/a.sqlite"), "/data/a.sqlite");
}
