// Reading large table files: a 20,000-row spreadsheet and separated text.
#include "utils/table_file.h"

#include <benchmark/benchmark.h>

#include <zlib.h>

#include <vector>

namespace {

const char* const kFirstNames[] = {"Zoé", "Gaël", "René", "Ninon", "Gildas", "Océane", "Jérôme", "Maëlle"};
const char* const kTeams[] = {"Comptabilité", "Atelier", "Accueil & standard", "R&D", "Logistique"};

QByteArray rawDeflate(const QByteArray& data)
{
    z_stream s{};
    deflateInit2(&s, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    QByteArray out(qsizetype(deflateBound(&s, uLong(data.size()))), Qt::Uninitialized);
    s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    s.avail_in = uInt(data.size());
    s.next_out = reinterpret_cast<Bytef*>(out.data());
    s.avail_out = uInt(out.size());
    deflate(&s, Z_FINISH);
    out.resize(qsizetype(s.total_out));
    deflateEnd(&s);
    return out;
}

void put(QByteArray& out, quint32 v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.append(char((v >> (8 * i)) & 0xFF));
}

// A deflated ZIP archive of the given parts.
QByteArray zipOf(const std::vector<std::pair<QByteArray, QByteArray>>& parts)
{
    QByteArray out;
    QByteArray central;
    for (const auto& [name, data] : parts) {
        const QByteArray packed = rawDeflate(data);
        const quint32 crc = quint32(crc32(0, reinterpret_cast<const Bytef*>(data.constData()), uInt(data.size())));
        const quint32 offset = quint32(out.size());
        put(out, 0x04034B50, 4);
        put(out, 20, 2);
        put(out, 0, 2);
        put(out, 8, 2);
        put(out, 0, 4);
        put(out, crc, 4);
        put(out, quint32(packed.size()), 4);
        put(out, quint32(data.size()), 4);
        put(out, quint32(name.size()), 2);
        put(out, 0, 2);
        out.append(name).append(packed);

        put(central, 0x02014B50, 4);
        put(central, 20, 2);
        put(central, 20, 2);
        put(central, 0, 2);
        put(central, 8, 2);
        put(central, 0, 4);
        put(central, crc, 4);
        put(central, quint32(packed.size()), 4);
        put(central, quint32(data.size()), 4);
        put(central, quint32(name.size()), 2);
        put(central, 0, 2 + 2 + 2 + 2);
        put(central, 0, 4);
        put(central, offset, 4);
        central.append(name);
    }
    const quint32 centralOffset = quint32(out.size());
    out.append(central);
    put(out, 0x06054B50, 4);
    put(out, 0, 4);
    put(out, quint32(parts.size()), 2);
    put(out, quint32(parts.size()), 2);
    put(out, quint32(central.size()), 4);
    put(out, centralOffset, 4);
    put(out, 0, 2);
    return out;
}

QByteArray columnName(int column)
{
    QByteArray name;
    for (++column; column > 0; column = (column - 1) / 26)
        name.prepend(char('A' + (column - 1) % 26));
    return name;
}

// A workbook like the ones exported by spreadsheet programs: shared strings
// for the texts, numbers for dates and amounts.
QByteArray largeWorkbook(int rows)
{
    QByteArray shared = "<?xml version=\"1.0\"?><sst>";
    for (const char* s : kFirstNames)
        shared += QByteArray("<si><t>") + s + "</t></si>";
    for (const char* s : kTeams)
        shared += "<si><t>" + QByteArray(s).replace("&", "&amp;") + "</t></si>";
    shared += "</sst>";

    QByteArray sheet = "<?xml version=\"1.0\"?><worksheet><sheetData>";
    for (int r = 1; r <= rows; ++r) {
        const QByteArray n = QByteArray::number(r);
        sheet += "<row r=\"" + n + "\" spans=\"1:5\">";
        sheet += "<c r=\"A" + n + "\" t=\"s\"><v>" + QByteArray::number(r % 8) + "</v></c>";
        sheet += "<c r=\"B" + n + "\" t=\"inlineStr\"><is><t>Nom " + n + "</t></is></c>";
        sheet += "<c r=\"C" + n + "\" s=\"1\"><v>" + QByteArray::number(30000 + r % 20000) + "</v></c>";
        sheet += "<c r=\"D" + n + "\" t=\"s\"><v>" + QByteArray::number(8 + r % 5) + "</v></c>";
        sheet += "<c r=\"" + columnName(4) + n + "\"><v>" + QByteArray::number(r * 1.25) + "</v></c>";
        sheet += "</row>";
    }
    sheet += "</sheetData></worksheet>";
    return zipOf({{"[Content_Types].xml", "<Types/>"},
                  {"xl/sharedStrings.xml", shared},
                  {"xl/worksheets/sheet1.xml", sheet}});
}

QList<QStringList> largeTable(int rows)
{
    QList<QStringList> table{{"Prénom", "Nom", "Date (jour/mois, année facultative)", "Service"}};
    for (int r = 0; r < rows; ++r) {
        table.append({QString::fromUtf8(kFirstNames[r % 8]), QStringLiteral("Nom \"%1\"").arg(r),
                      QStringLiteral("%1/%2/1990").arg(1 + r % 28, 2, 10, QChar('0')).arg(1 + r % 12, 2, 10, QChar('0')),
                      QString::fromUtf8(kTeams[r % 5]) + (r % 7 == 0 ? "; siège" : "")});
    }
    return table;
}

void BM_TableFileReadXlsx(benchmark::State& state)
{
    const QByteArray bytes = largeWorkbook(int(state.range(0)));
    qsizetype rows = 0;
    for (auto _ : state) {
        const QList<QStringList> table = TableFile::read(bytes, QStringLiteral("liste.xlsx"));
        rows = table.size();
        benchmark::DoNotOptimize(table.constData());
    }
    state.counters["rows"] = double(rows);
    state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(BM_TableFileReadXlsx)->Arg(20000)->Unit(benchmark::kMillisecond);

void BM_TableFileReadCsv(benchmark::State& state)
{
    // Written by our own writer (UTF-8 with its mark, quoted cells), then read back.
    const QByteArray bytes = TableFile::writeCsv(largeTable(int(state.range(0))));
    for (auto _ : state) {
        const QList<QStringList> table = TableFile::read(bytes, QStringLiteral("liste.csv"));
        benchmark::DoNotOptimize(table.constData());
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(BM_TableFileReadCsv)->Arg(20000)->Arg(200000)->Unit(benchmark::kMillisecond);

void BM_TableFileReadLatin1Csv(benchmark::State& state)
{
    // Not UTF-8: decoded twice (the strict attempt fails near the end).
    QByteArray bytes = TableFile::writeCsv(largeTable(int(state.range(0)))).mid(3);
    bytes.append("\xE9\r\n");
    for (auto _ : state) {
        const QList<QStringList> table = TableFile::read(bytes, QStringLiteral("liste.csv"));
        benchmark::DoNotOptimize(table.constData());
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(BM_TableFileReadLatin1Csv)->Arg(20000)->Unit(benchmark::kMillisecond);

void BM_TableFileWriteCsv(benchmark::State& state)
{
    const QList<QStringList> table = largeTable(int(state.range(0)));
    for (auto _ : state) {
        const QByteArray bytes = TableFile::writeCsv(table);
        benchmark::DoNotOptimize(bytes.constData());
    }
}
BENCHMARK(BM_TableFileWriteCsv)->Arg(20000)->Unit(benchmark::kMillisecond);

}  // namespace
