// Damaged and hostile inputs: every one ends with a rows result or a
// TableFileException, quickly and with bounded memory.
#include "utils/table_file.h"

#include "support/test_zip.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <atomic>
#include <random>

#include <time.h>

#if defined(__SANITIZE_ADDRESS__)
// From the AddressSanitizer runtime (GCC ships no header for them).
extern "C" {
size_t __sanitizer_get_current_allocated_bytes();
int __sanitizer_install_malloc_and_free_hooks(void (*mallocHook)(const volatile void*, size_t),
                                              void (*freeHook)(const volatile void*));
}
#define VT_HEAP_WATCH 1
#endif

using Table = QList<QStringList>;

namespace {

// Refusing a hostile file takes far less processor time than this, even
// under the sanitizers; unbounded work on the same files takes far more.
constexpr qint64 kQuickMs = 2500;

// The processor time the calling thread has used, in milliseconds: the work
// done, however loaded the machine is (wall time also counts the time spent
// waiting for a processor).
qint64 threadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

const std::string kUnreadable = "Fichier Excel illisible";
const std::string kNoSheet = "Feuille introuvable dans le fichier Excel";

QByteArray fixture(const QString& name)
{
    QString dir = qEnvironmentVariable("VT_TEST_SOURCE_DIR");
    if (dir.isEmpty())
        dir = QFileInfo(QStringLiteral(__FILE__)).absoluteDir().filePath(QStringLiteral("../.."));
    QFile file(QDir(dir).filePath(QStringLiteral("tests/fixtures/tables/") + name));
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("missing fixture " + name.toStdString());
    return file.readAll();
}

#ifdef VT_HEAP_WATCH
// Peak of the live heap while a read runs (freed memory sits in ASan's
// quarantine, so RSS says nothing useful).
std::atomic<size_t> g_peak{0};
std::atomic<bool> g_watching{false};

void onMalloc(const volatile void*, size_t)
{
    if (!g_watching.load(std::memory_order_relaxed))
        return;
    const size_t now = __sanitizer_get_current_allocated_bytes();
    size_t seen = g_peak.load(std::memory_order_relaxed);
    while (now > seen && !g_peak.compare_exchange_weak(seen, now)) {
    }
}

void onFree(const volatile void*) {}
#endif

struct Outcome {
    std::string error;  // empty when rows came back
    Table rows;
    qint64 ms = 0;          // processor time of the read
    qint64 peakGrowth = 0;  // bytes; 0 when not measured
};

Outcome attempt(const QByteArray& bytes, const QString& name = QStringLiteral("t.xlsx"),
                qint64 cap = TableFile::kMaxUnpackedBytes)
{
    Outcome out;
#ifdef VT_HEAP_WATCH
    static const bool installed = __sanitizer_install_malloc_and_free_hooks(onMalloc, onFree) != 0;
    (void)installed;
    const size_t base = __sanitizer_get_current_allocated_bytes();
    g_peak = base;
    g_watching = true;
#endif
    const qint64 start = threadCpuMs();
    try {
        out.rows = TableFile::read(bytes, name, cap);
    } catch (const TableFileException& e) {
        out.error = e.what();
    }
    out.ms = threadCpuMs() - start;
#ifdef VT_HEAP_WATCH
    g_watching = false;
    out.peakGrowth = qint64(g_peak.load()) - qint64(base);
#endif
    return out;
}

void put32(QByteArray& b, qint64 at, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = char((v >> (8 * i)) & 0xFF);
}

void put16(QByteArray& b, qint64 at, quint16 v)
{
    b[at] = char(v & 0xFF);
    b[at + 1] = char(v >> 8);
}

qint64 centralDirectoryOffset(const QByteArray& zip)
{
    const auto* d = reinterpret_cast<const uchar*>(zip.constData()) + zip.size() - 22 + 16;
    return qint64(d[0]) | (qint64(d[1]) << 8) | (qint64(d[2]) << 16) | (qint64(d[3]) << 24);
}

const QByteArray kSheet =
    "<worksheet><sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>ok</t></is></c></row>"
    "</sheetData></worksheet>";

QByteArray randomBytes(std::mt19937& rng, qsizetype size)
{
    QByteArray b(size, Qt::Uninitialized);
    for (char& c : b)
        c = char(rng() & 0xFF);
    return b;
}

const QByteArray& bomb()
{
    // 65 MiB of zeros in about 64 KiB.
    static const QByteArray packed = TestZip::rawDeflateZeros(TableFile::kMaxUnpackedBytes + 1024 * 1024);
    return packed;
}

}  // namespace

TEST(TableFileHostile, ZipBombStopsAtTheCap)
{
    const QByteArray zip = TestZip::build({{"xl/worksheets/sheet1.xml", {}, 8, bomb()}});
    ASSERT_LT(zip.size(), 200 * 1024);

    const Outcome full = attempt(zip);
    EXPECT_EQ(full.error, kUnreadable);
    EXPECT_LT(full.ms, kQuickMs);
#ifdef VT_HEAP_WATCH
    EXPECT_LT(full.peakGrowth, 2 * TableFile::kMaxUnpackedBytes) << full.peakGrowth;
#endif

    const Outcome lowered = attempt(zip, "t.xlsx", 1024 * 1024);
    EXPECT_EQ(lowered.error, kUnreadable);
    EXPECT_LT(lowered.ms, kQuickMs);
#ifdef VT_HEAP_WATCH
    EXPECT_LT(lowered.peakGrowth, 4 * 1024 * 1024) << lowered.peakGrowth;
#endif
}

TEST(TableFileHostile, CapCountsEveryUnpackedPart)
{
    // One packed megabyte, named by 100 directory entries: 100 MB in all.
    const QByteArray packed = TestZip::rawDeflateZeros(1024 * 1024);
    QList<TestZipEntry> entries;
    entries.append({"xl/worksheets/sheet1.xml", {}, 8, packed});
    for (int i = 2; i <= 100; ++i)
        entries.append({QString("xl/worksheets/sheet%1.xml").arg(i), {}, 8, packed, 0});
    const Outcome o = attempt(TestZip::build(entries));
    EXPECT_EQ(o.error, kUnreadable);
    EXPECT_LT(o.ms, kQuickMs);
#ifdef VT_HEAP_WATCH
    EXPECT_LT(o.peakGrowth, 2 * TableFile::kMaxUnpackedBytes) << o.peakGrowth;
#endif
}

TEST(TableFileHostile, CapBoundaryIsExact)
{
    const QByteArray shared = "<sst><si><t>x</t></si></sst>";
    const QByteArray zip = TestZip::build(
        {{"xl/sharedStrings.xml", shared}, {"xl/worksheets/sheet1.xml", kSheet, 0}});
    const qint64 total = shared.size() + kSheet.size();
    EXPECT_EQ(attempt(zip, "t.xlsx", total).rows, (Table{{"ok"}}));
    EXPECT_EQ(attempt(zip, "t.xlsx", total - 1).error, kUnreadable);
}

TEST(TableFileHostile, OffsetsAndSizesPastTheEnd)
{
    const QByteArray good = TestZip::build({{"xl/worksheets/sheet1.xml", kSheet}});
    ASSERT_EQ(attempt(good).rows, (Table{{"ok"}}));
    const qint64 central = centralDirectoryOffset(good);

    struct Case {
        const char* what;
        std::function<void(QByteArray&)> damage;
        std::string error;
    };
    const Case cases[] = {
        {"local header far past the end", [&](QByteArray& z) { put32(z, central + 42, 0xFFFFFFF0u); },
         kUnreadable},
        {"local header pointing into the end record", [&](QByteArray& z) { put32(z, central + 42, quint32(z.size() - 10)); },
         kNoSheet},
        {"local header cut by the end",
         [&](QByteArray& z) {
             // A comment holding a local signature, and the entry pointing at it.
             put16(z, z.size() - 2, 6);
             z.append("PK\x03\x04" "ab");
             put32(z, central + 42, quint32(z.size() - 6));
         },
         kUnreadable},
        {"compressed size past the end", [&](QByteArray& z) { put32(z, central + 20, 0xFFFFFFFFu); },
         kUnreadable},
        {"name past the end", [&](QByteArray& z) { put16(z, central + 28, 0xFFFF); }, kUnreadable},
        {"local extra field past the end", [&](QByteArray& z) { put16(z, 28, 0xFFFF); }, kUnreadable},
        {"directory offset past the end", [&](QByteArray& z) { put32(z, z.size() - 6, 0xFFFFFFF0u); },
         kNoSheet},
        {"directory header without signature", [&](QByteArray& z) { z[central] = 'X'; }, kNoSheet},
        {"local header without signature", [&](QByteArray& z) { z[0] = 'X'; }, kNoSheet},
        {"entry count larger than the directory",
         [&](QByteArray& z) { put16(z, z.size() - 12, 0xFFFF); }, ""},
        {"deflate data that is not deflate", [&](QByteArray& z) {
             const qint64 data = 30 + 24;  // after the local header and its name
             for (qint64 i = data; i < data + 8; ++i)
                 z[i] = char(0xFF);
         },
         kUnreadable},
    };
    for (const Case& c : cases) {
        QByteArray zip = good;
        c.damage(zip);
        const Outcome o = attempt(zip);
        EXPECT_EQ(o.error, c.error) << c.what;
        EXPECT_LT(o.ms, kQuickMs) << c.what;
    }
}

TEST(TableFileHostile, TruncatedDeflateStream)
{
    const QByteArray packed = TestZip::rawDeflate(kSheet);
    const QByteArray zip =
        TestZip::build({{"xl/worksheets/sheet1.xml", kSheet, 8, packed.left(packed.size() / 2)}});
    EXPECT_EQ(attempt(zip).error, kUnreadable);
}

TEST(TableFileHostile, TruncatedFixtureAlwaysFails)
{
    const QByteArray whole = fixture("people.xlsx");
    const qint64 start = threadCpuMs();
    for (qsizetype length = 0; length < whole.size(); ++length) {
        const Outcome o = attempt(whole.left(length));
        ASSERT_EQ(o.error, kUnreadable) << length;
    }
    EXPECT_LT(threadCpuMs() - start, 5000);
}

TEST(TableFileHostile, MutatedFixturesNeverEscape)
{
    // Rows or a TableFileException, nothing else: a crash, a sanitizer report
    // or another exception fails the test.
    std::mt19937 rng(1234);
    for (const char* name : {"people.xlsx", "people_from_csv.xlsx"}) {
        const QByteArray whole = fixture(name);
        for (int round = 0; round < 1500; ++round) {
            QByteArray bytes = whole;
            const int flips = 1 + int(rng() % 8);
            for (int i = 0; i < flips; ++i)
                bytes[qsizetype(rng() % quint32(bytes.size()))] = char(rng() & 0xFF);
            const Outcome o = attempt(bytes);
            ASSERT_TRUE(o.error.empty() || o.error == kUnreadable || o.error == kNoSheet) << o.error;
            ASSERT_LT(o.ms, 1000);
        }
    }
}

TEST(TableFileHostile, RandomBytes)
{
    std::mt19937 rng(42);
    for (qsizetype size : {0, 1, 21, 22, 100, 4096, 70000, 300000}) {
        const QByteArray bytes = randomBytes(rng, size);
        const Outcome asSheet = attempt(bytes, "random.xlsx");
        EXPECT_EQ(asSheet.error, kUnreadable) << size;
        EXPECT_LT(asSheet.ms, kQuickMs);

        QByteArray text = bytes;
        if (text.startsWith("PK"))
            text[0] = 'p';
        const Outcome asText = attempt(text, "random.csv");
        EXPECT_EQ(asText.error, "") << size;
        EXPECT_LT(asText.ms, kQuickMs);
        for (const QStringList& row : asText.rows) {
            EXPECT_TRUE(std::any_of(row.begin(), row.end(), [](const QString& c) { return !c.isEmpty(); }));
            for (const QString& cell : row)
                EXPECT_EQ(cell, cell.trimmed());
        }
    }
}

TEST(TableFileHostile, ColumnsAndCellsAreBounded)
{
    auto sheet = [](const QByteArray& rows) {
        return TestZip::build({{"xl/worksheets/sheet1.xml", "<sheetData>" + rows + "</sheetData>"}});
    };
    // The last column Excel knows is XFD.
    const Outcome last = attempt(sheet("<row><c r=\"XFD1\"><v>1</v></c></row>"));
    ASSERT_EQ(last.rows.size(), 1);
    EXPECT_EQ(last.rows[0].size(), TableFile::kMaxColumns);
    EXPECT_EQ(attempt(sheet("<row><c r=\"XFE1\"><v>1</v></c></row>")).error, kUnreadable);
    EXPECT_EQ(attempt(sheet("<row><c r=\"ZZZZZZZZZZZZZZZ1\"><v>1</v></c></row>")).error, kUnreadable);

    // A few kilobytes asking for millions of filler cells.
    const QByteArray wide = sheet(QByteArray("<row><c r=\"XFD1\"><v>1</v></c></row>").repeated(300));
    const Outcome o = attempt(wide);
    EXPECT_EQ(o.error, kUnreadable);
    EXPECT_LT(o.ms, kQuickMs);
#ifdef VT_HEAP_WATCH
    EXPECT_LT(o.peakGrowth, 256LL * 1024 * 1024) << o.peakGrowth;
#endif
}

TEST(TableFileHostile, UnclosedTagsStayLinear)
{
    struct Case {
        const char* what;
        QByteArray sheet;
        QByteArray shared;
    };
    const Case cases[] = {
        {"cells never closed", "<row>" + QByteArray("<c a>").repeated(400000) + "</row>", {}},
        {"cell tags never ended", "<row>" + QByteArray("<c a").repeated(400000) + "</row>", {}},
        {"rows never closed", QByteArray("<row><c r=\"A1\"/>").repeated(200000), {}},
        {"text runs never closed", "<row/>", "<si>" + QByteArray("<t a>x").repeated(400000) + "</si>"},
        {"attribute values never closed",
         "<row><c " + QByteArray("r='t=\"").repeated(300000) + "/></row>", {}},
        {"values never closed", "<row>" + QByteArray("<c r=\"A1\"><v>1</c>").repeated(200000) + "</row>",
         {}},
    };
    for (const Case& c : cases) {
        QList<TestZipEntry> entries{{"xl/worksheets/sheet1.xml", c.sheet}};
        if (!c.shared.isEmpty())
            entries.append({"xl/sharedStrings.xml", c.shared});
        const Outcome o = attempt(TestZip::build(entries));
        EXPECT_EQ(o.error, "") << c.what;
        EXPECT_LT(o.ms, kQuickMs) << c.what;
    }
}
