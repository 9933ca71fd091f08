#include "utils/table_file.h"

#include "support/test_zip.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using Table = QList<QStringList>;

void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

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

// A workbook holding one worksheet (and shared strings when given).
QByteArray workbook(const QString& sheetData, const QString& sharedStrings = QString(),
                    const QString& sheetName = QStringLiteral("xl/worksheets/sheet1.xml"))
{
    QList<TestZipEntry> entries;
    entries.append({QStringLiteral("[Content_Types].xml"), "<Types/>"});
    if (!sharedStrings.isNull())
        entries.append({QStringLiteral("xl/sharedStrings.xml"),
                        ("<?xml version=\"1.0\"?><sst>" + sharedStrings + "</sst>").toUtf8()});
    entries.append({sheetName, ("<?xml version=\"1.0\"?><worksheet><sheetData>" + sheetData +
                                "</sheetData></worksheet>")
                                   .toUtf8()});
    return TestZip::build(entries);
}

std::string errorOf(const QByteArray& bytes, const QString& name = QStringLiteral("t.xlsx"))
{
    try {
        TableFile::read(bytes, name);
    } catch (const TableFileException& e) {
        return e.what();
    }
    return "(no error)";
}

const Table kPeopleCsvRows = {
    {"Prénom", "Nom", "Date", "Service", "Montant"},
    {"Zoé", "Lefèvre", "2023-03-15", "Comptabilité", "12,5"},
    {"Gaël", "Le Bihan", "1990-11-07", "Atelier; fabrication", "7"},
    {"René", "Müller", "2119-01-11", "Accueil", "1000"},
};

QDateTime utcMidnight(int y, int m, int d)
{
    return QDateTime(QDate(y, m, d), QTime(0, 0), Qt::UTC);
}

}  // namespace

// ---- Real files made by LibreOffice -------------------------------------------

TEST(TableFileSpreadsheet, ReadsLibreOfficeWorkbookWithDatesAndRichText)
{
    const Table rows = TableFile::read(fixture("people.xlsx"), "people.xlsx");
    const Table expected = {
        {"Prénom", "Nom", "Date", "Service", "Âge"},
        {"Zoé", "Lefèvre", "45000", "Comptabilité & paie", "42"},
        {"Gaël", "O'Brien <ext>", "33184", "Atelier", "3.5"},  // bold run + plain run joined
        {"", "Øyvind", "", "R&D", "84"},                        // blank row 4 leaves no gap
        {"Zoé", "Lefèvre", "80000", "1", "日本語 🎂"},
    };
    EXPECT_EQ(rows, expected);
    // Date cells are serial day numbers.
    EXPECT_EQ(TableFile::excelSerialToDate(rows[1][2]), utcMidnight(2023, 3, 15));
    EXPECT_EQ(TableFile::excelSerialToDate(rows[2][2]), utcMidnight(1990, 11, 7));
    EXPECT_EQ(TableFile::excelSerialToDate(rows[4][2]), utcMidnight(2119, 1, 11));
}

TEST(TableFileSpreadsheet, WorkbookConvertedFromCsvMatchesTheText)
{
    const Table rows = TableFile::read(fixture("people_from_csv.xlsx"), "liste.XLSX");
    ASSERT_EQ(rows.size(), kPeopleCsvRows.size());
    EXPECT_EQ(rows[0], kPeopleCsvRows[0]);
    EXPECT_EQ(rows[2][3], "Atelier; fabrication");
    for (int i = 1; i < rows.size(); ++i) {
        const auto date = TableFile::excelSerialToDate(rows[i][2]);
        ASSERT_TRUE(date.has_value()) << i;
        EXPECT_EQ(date->date().toString(Qt::ISODate), kPeopleCsvRows[i][2]);
        EXPECT_EQ(date->timeSpec(), Qt::UTC);
    }
    EXPECT_EQ(rows[1][4], "12.5");
}

TEST(TableFileText, EveryEncodingReadsTheSameRows)
{
    for (const char* name : {"people.csv", "people_utf8_bom.csv", "people_utf16le.csv",
                             "people_utf16be.csv", "people_latin1.csv"}) {
        EXPECT_EQ(TableFile::read(fixture(name), name), kPeopleCsvRows) << name;
    }
    // The name decides nothing for text: a .txt reads the same.
    EXPECT_EQ(TableFile::read(fixture("people_utf16le.csv"), "x.txt"), kPeopleCsvRows);
}

TEST(TableFileText, ByteLevelDecoding)
{
    struct Case {
        QByteArray bytes;
        Table rows;
    };
    const Case cases[] = {
        // UTF-16 with an odd byte after the mark: the last byte is lost.
        {QByteArray("\xFF\xFE" "a\0;\0b\0c", 9), {{"a", "b"}}},
        {QByteArray("\xFE\xFF\0a\0;\0b", 8), {{"a", "b"}}},
        // Surrogate pair in UTF-16 LE.
        {QByteArray("\xFF\xFE\x3D\xD8\x00\xDE", 6), {{"😀"}}},
        // Not UTF-8: the whole text is Latin-1.
        {QByteArray("caf\xE9;d\xC3\xA9j\xC3\xA0"), {{"café", "dÃ©jÃ"}}  /* C3 A0: "Ã" and a trimmed no-break space */},
        // Mark then Latin-1: the mark is dropped first.
        {QByteArray("\xEF\xBB\xBF\xE9t\xE9"), {{"été"}}},
        // A UTF-8 sequence cut at the end is not UTF-8.
        {QByteArray("ab\xC3"), {{"abÃ"}}},
        // A second mark is a character, then trimmed from the cell.
        {QByteArray("\xEF\xBB\xBF\xEF\xBB\xBFx"), {{"x"}}},
        {QByteArray(), {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TableFile::read(c.bytes, "t.csv"), c.rows) << c.bytes.toHex().constData();
}

// ---- Separated text ------------------------------------------------------------

TEST(TableFileText, SeparatorFromFirstNonBlankLine)
{
    struct Case {
        QString text;
        Table rows;
    };
    const Case cases[] = {
        {"a;b,c;d,e", {{"a", "b,c", "d,e"}}},            // 2 semicolons, 2 commas
        {"a,b\tc", {{"a", "b\tc"}}},                      // 1 comma, 1 tab
        {"a\tb\tc,d", {{"a", "b", "c,d"}}},               // tabs win
        {"Nom;Prénom;\"Ville, pays\";Date\nx;y;z;w",      // three semicolons, one comma
         {{"Nom", "Prénom", "Ville, pays", "Date"}, {"x", "y", "z", "w"}}},
        {"plain text\nnext line", {{"plain text"}, {"next line"}}},
        {"  \r\n\t\r\na,b,c;d\r\ne,f", {{"a", "b", "c;d"}, {"e", "f"}}},  // blank lines skipped for the choice
        // CR alone splits rows, but the choice is made on the whole text.
        {"a;b\rc,d,e", {{"a;b"}, {"c", "d", "e"}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TableFile::readCsv(c.text), c.rows) << c.text.toStdString();
}

TEST(TableFileText, QuotesLineBreaksAndBlankRows)
{
    struct Case {
        QString text;
        Table rows;
    };
    const Case cases[] = {
        {"\"a;b\nc\";d\r\ne", {{"a;b\nc", "d"}, {"e"}}},
        {"\"say \"\"hi\"\"\";x", {{"say \"hi\"", "x"}}},
        {"ab\"c;d\"e;f", {{"abc;de", "f"}}},  // a quote mid-cell opens a quoted part
        {"\"  padded  \" ; x ", {{"padded", "x"}}},
        {"a;b\n\n;;\n  ; \t \n\"\";\"\"\nc\r\n", {{"a", "b"}, {"c"}}},
        {"x\r\r\ny", {{"x"}, {"y"}}},
        {"\"unterminated;\nstill one cell", {{"unterminated;\nstill one cell"}}},
        {"\u00A0\uFEFFnbsp\u2003", {{"nbsp"}}},
        {"a;b;c\n1", {{"a", "b", "c"}, {"1"}}},  // rows may differ in length
    };
    for (const Case& c : cases)
        EXPECT_EQ(TableFile::readCsv(c.text), c.rows) << c.text.toStdString();
}

TEST(TableFileText, WriterOutputIsExact)
{
    EXPECT_EQ(TableFile::writeCsv({}), QByteArray("\xEF\xBB\xBF\r\n"));
    const Table rows = {
        {"Prénom", "Nom", "Date (jour/mois, année facultative)", "Service"},
        {"Zoé", "say \"hi\"", "05/03/1990", "a;b"},
        {"x\ny", "cr\r", "tab\there", ""},
        {},
    };
    const QByteArray expected =
        "\xEF\xBB\xBF"
        "Prénom;Nom;Date (jour/mois, année facultative);Service\r\n"
        "Zoé;\"say \"\"hi\"\"\";05/03/1990;\"a;b\"\r\n"
        "\"x\ny\";\"cr\r\";tab\there;\r\n"
        "\r\n";
    EXPECT_EQ(TableFile::writeCsv(rows), expected);
}

TEST(TableFileText, WrittenFileReadsBackAndReplacesTheOldOne)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("anniversaires.csv");
    TableFile::writeCsvFile(path, {{"old"}});
    TableFile::writeCsvFile(path, kPeopleCsvRows);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_EQ(bytes, TableFile::writeCsv(kPeopleCsvRows));
    EXPECT_EQ(TableFile::read(bytes, "anniversaires.csv"), kPeopleCsvRows);

    // A target that cannot be written fails and leaves nothing behind.
    const QString missing = dir.filePath("no/such/folder/x.csv");
    try {
        TableFile::writeCsvFile(missing, kPeopleCsvRows);
        FAIL() << "no error";
    } catch (const TableFileException& e) {
        EXPECT_STREQ(e.what(), "Écriture du fichier impossible");
    }
    EXPECT_FALSE(QFile::exists(missing));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"anniversaires.csv"});
}

// ---- Dates ------------------------------------------------------------------------

TEST(TableFileDates, SerialNumbers)
{
    struct Case {
        QString text;
        std::optional<QDateTime> date;
    };
    const Case cases[] = {
        {"45000", utcMidnight(2023, 3, 15)},
        {" 45000,75 ", utcMidnight(2023, 3, 15)},
        {"45000.999", utcMidnight(2023, 3, 15)},
        {"1", utcMidnight(1899, 12, 31)},
        {"60", utcMidnight(1900, 2, 28)},
        {"61", utcMidnight(1900, 3, 1)},
        {"80000", utcMidnight(2119, 1, 11)},
        {"80000.5", std::nullopt},
        {"80001", std::nullopt},
        {"0", std::nullopt},
        {"0.99", std::nullopt},
        {"-3", std::nullopt},
        {"", std::nullopt},
        {"12/03", std::nullopt},
        {"abc", std::nullopt},
        {"NaN", std::nullopt},
        {"1,000,5", std::nullopt},
        {"\uFEFF44000\u00A0", utcMidnight(2020, 6, 18)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TableFile::excelSerialToDate(c.text), c.date) << c.text.toStdString();
}

// ---- Spreadsheet structure ------------------------------------------------------------

TEST(TableFileSpreadsheet, CellPlacement)
{
    struct Case {
        const char* what;
        QString sheet;
        Table rows;
    };
    const Case cases[] = {
        {"cells in B and D only",
         R"(<row r="1"><c r="B1" t="inlineStr"><is><t>x</t></is></c><c r="D1"><v>4</v></c></row>)",
         {{"", "x", "", "4"}}},
        {"a repeated reference replaces the cell",
         R"(<row><c r="A1"><v>1</v></c><c r="B1"><v>2</v></c><c r="A1"><v>3</v></c></row>)",
         {{"3", "2"}}},
        {"no reference: next position",
         R"(<row><c s="0"><v>1</v></c><c t="n"><v>2</v></c><c r="D9"><v>4</v></c><c s="1"><v>5</v></c></row>)",
         {{"1", "2", "", "4", "5"}}},
        {"self-closed and valueless cells are empty; empty rows dropped",
         R"(<row r="1"><c r="A1"/><c r="C1" t="n"></c></row><row r="7"><c r="B7" /><c r="C7"><v> 9 </v></c></row>)",
         {{"", "", "9"}}},
        {"reference must be a whole word with letters then digits",
         R"(<row><c xr="Z1" r="a1" rr="C1"><v>1</v></c><c r="AA1"><v>2</v></c></row>)",
         {QStringList{"1"} + QStringList(25, QString()) + QStringList{"2"}}},
        {"two-letter columns",
         R"(<row><c r="AB3"><v>x</v></c></row>)",
         {QStringList(27, QString()) + QStringList{"x"}}},
        {"escapes in values and inline strings",
         R"(<row><c s="0"><v>a &amp;lt; b &#233;&#xE9;&#x1F600;</v></c><c t="inlineStr"><is><r><t xml:space="preserve">&am</t></r><r><t>p;x</t></r></is></c></row>)",
         {{"a &lt; b éé😀", "&x"}}},
        {"booleans, errors and formulas keep their value text",
         R"(<row><c t="b"><v>1</v></c><c t="e"><v>#DIV/0!</v></c><c t="str"><f>A1</f><v>calc</v></c></row>)",
         {{"1", "#DIV/0!", "calc"}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TableFile::read(workbook(c.sheet), "t.xlsx"), c.rows) << c.what;
}

TEST(TableFileSpreadsheet, SharedStrings)
{
    const QString shared =
        "<si><t>Zoé</t></si>"
        "<si><r><rPr><b/></rPr><t xml:space=\"preserve\">Ate</t></r><r><t>lier </t></r></si>"
        "<si><t xml:space=\"preserve\"/><t>après vide</t></si>"
        "<si><t>&lt;b&gt; &quot;q&quot; &apos;s&apos;</t></si>";
    const QString sheet =
        R"(<row><c t="s"><v>0</v></c><c t="s"><v> 1 </v></c><c t="s"><v>3</v></c></row>)"
        R"(<row><c t="s"><v>9</v></c><c t="s"><v>-1</v></c><c t="s"><v>x</v></c><c t="s"/></row>)"
        R"(<row><c t="s"><v>2</v></c></row>)";
    const Table expected = {
        {"Zoé", "Atelier", "<b> \"q\" 's'"},
        // "<t .../>" opens a run that ends at the next "</t>".
        {"<t>après vide"},
    };
    EXPECT_EQ(TableFile::read(workbook(sheet, shared), "t.xlsx"), expected);
}

TEST(TableFileSpreadsheet, LowestWorksheetNumberAndDuplicates)
{
    auto sheet = [](const char* text) {
        return QByteArray("<sheetData><row><c t=\"inlineStr\"><is><t>") + text +
               "</t></is></c></row></sheetData>";
    };
    const QByteArray zip = TestZip::build({
        {"xl/worksheets/sheet10.xml", sheet("ten")},
        {"xl/worksheets/sheet2.xml", sheet("two, first copy")},
        {"xl/worksheets/sheet2.xml.rels", sheet("not a sheet")},
        {"xl/worksheets/sheet1.xml", sheet("stored with bzip2"), 12, sheet("x")},
        {"xl/worksheets/sheet2.xml", sheet("two, stored copy"), 0},
        {"xl/worksheets/sheet2.xml", sheet("skipped: unknown method"), 99},
    });
    EXPECT_EQ(TableFile::read(zip, "t.xlsx"), (Table{{"two, stored copy"}}));
}

TEST(TableFileSpreadsheet, FormatErrors)
{
    const std::string noSheet = "Feuille introuvable dans le fichier Excel";
    const std::string unreadable = "Fichier Excel illisible";
    struct Case {
        const char* what;
        QByteArray bytes;
        QString name;
        std::string error;
    };
    const QByteArray bzipOnly =
        TestZip::build({{"xl/worksheets/sheet1.xml", "<row/>", 12, QByteArray("BZh91AY")}});
    QByteArray lostDirectory = TestZip::build({{"xl/worksheets/sheet1.xml", "<row/>"}});
    lostDirectory[lostDirectory.size() - 3] = '\x7F';  // directory offset far past the end
    const Case cases[] = {
        {"text named .XLSX", "Prénom;Date\nZoé;12/03", "LISTE.XLSX", unreadable},
        {"text starting with PK", "PK is not a zip", "liste.csv", unreadable},
        {"shorter than an end record", "PK\x05\x06", "t.xlsx", unreadable},
        {"no worksheet", TestZip::build({{"xl/workbook.xml", "<workbook/>"}}), "t.xlsx", noSheet},
        {"empty archive", TestZip::build({}), "t.xlsx", noSheet},
        {"worksheet in an unknown method", bzipOnly, "t.xlsx", noSheet},
        {"central directory past the end", lostDirectory, "t.xlsx", noSheet},
        {"letters in a decimal reference", workbook("<row><c s=\"0\"><v>&#12a;</v></c></row>"), "t.xlsx",
         unreadable},
        {"code beyond Unicode", workbook("<row><c s=\"0\"><v>&#x110000;</v></c></row>"), "t.xlsx",
         unreadable},
        {"huge decimal code", workbook("<row><c s=\"0\"><v>&#99999999999999999999;</v></c></row>"), "t.xlsx",
         unreadable},
        {"bad reference in a shared string", workbook("<row/>", "<si><t>&#xZZ;&#1F;</t></si>"),
         "t.xlsx", unreadable},
    };
    for (const Case& c : cases)
        EXPECT_EQ(errorOf(c.bytes, c.name), c.error) << c.what;

    // "PK" needs more than 4 bytes; 4 bytes are text.
    EXPECT_EQ(TableFile::read("PK;x", "t.csv"), (Table{{"PK", "x"}}));
    // Unmatched references stay as they are.
    EXPECT_EQ(TableFile::read(workbook("<row><c s=\"0\"><v>&#; &#X41; &#x41 &bogus;</v></c></row>"), "t.xlsx"),
              (Table{{"&#; &#X41; &#x41 &bogus;"}}));
}

TEST(TableFileSpreadsheet, EndRecordFoundBehindAComment)
{
    const QByteArray sheet = "<row><c t=\"inlineStr\"><is><t>ok</t></is></c></row>";
    const QByteArray zip = TestZip::build({{"xl/worksheets/sheet1.xml", sheet}},
                                          QByteArray(65535, 'c'));
    EXPECT_EQ(TableFile::read(zip, "t.xlsx"), (Table{{"ok"}}));
    // One byte more of trailing data and the record is out of reach.
    EXPECT_EQ(errorOf(zip + "x"), "Fichier Excel illisible");
}
