// An ordinary reader, the Perl XBase module (Debian libdbd-xbase-perl),
// lists the tags this library writes in the same order as the library.

#include <unistd.h>

#include <cmath>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dbf/cdx/cdx.h"

namespace vendarim::dbf {
namespace {

namespace fs = std::filesystem;

struct Row {
  std::string nome;  // C 20
  double valor;      // N 12 2
  long day;          // D 8 (Julian day, 0 = empty)
};

// Converts a Julian day number to the YYYYMMDD text of a dBase date field, or eight blanks for 0
// or less (an empty date). For example, 2451545 traces through n 68, i 99, j 11 to y 2000, m 1, d
// 1, giving "20000101".
std::string Dtos(long jd) {
  if (jd <= 0) return "        ";
  // Julian day to the Gregorian calendar (Fliegel and Van Flandern).
  long l = jd + 68569, n = 4 * l / 146097;
  l -= (146097 * n + 3) / 4;
  long i = 4000 * (l + 1) / 1461001;
  l = l - 1461 * i / 4 + 31;
  long j = 80 * l / 2447, d = l - 2447 * j / 80;
  l = j / 11;
  long m = j + 2 - 12 * l, y = 100 * (n - 49) + i + l;
  char b[64];
  std::snprintf(b, sizeof b, "%04ld%02ld%02ld", y, m, d);
  return b;
}

// A minimal dBase III table, enough for the reader to know the field types.
void WriteDbf(const std::string& path, const std::vector<Row>& rows) {
  // One field descriptor of the header: name, dBase type letter, width and decimal places.
  struct F {
    const char* name;
    char type;
    int len, dec;
  } fields[] = {{"NOME", 'C', 20, 0}, {"VALOR", 'N', 12, 2}, {"DATA", 'D', 8, 0}};
  // The record length is 41: one deletion-flag byte plus 20 + 12 + 8. The header length is 129: 32
  // bytes of header, 32 per field, and the terminator byte.
  const int nf = 3, rec_len = 1 + 20 + 12 + 8, hdr_len = 32 + 32 * nf + 1;
  std::string h(32, '\0');
  // Byte 0 is 0x03, a dBase III table without memo. Bytes 1 to 3 hold the last-update year since
  // 1900, month and day.
  h[0] = 0x03;
  h[1] = 126, h[2] = 12, h[3] = 14;
  // The record count is stored as a little-endian 32-bit number at bytes 4 to 7.
  for (int i = 0; i < 4; ++i) h[4 + i] = char(rows.size() >> (8 * i));
  // The header and record lengths are each stored as little-endian 16-bit numbers at bytes 8 and
  // 10.
  h[8] = char(hdr_len & 0xff), h[9] = char(hdr_len >> 8);
  h[10] = char(rec_len & 0xff), h[11] = char(rec_len >> 8);
  for (const F& f : fields) {
    std::string d(32, '\0');
    // The name fills the first bytes of the zero-filled descriptor. The type goes at byte 11, the
    // width at 16 and the decimal places at 17.
    std::memcpy(d.data(), f.name, std::strlen(f.name));
    d[11] = f.type;
    d[16] = char(f.len);
    d[17] = char(f.dec);
    h += d;
  }
  // 0x0D closes the descriptor array. Records start right after it, at hdr_len.
  h += '\x0d';
  for (const Row& r : rows) {
    char num[32];
    std::snprintf(num, sizeof num, "%12.2f", r.valor);
    // Each record opens with a blank (not deleted), then the fields in descriptor order. The value
    // is right-aligned in 12 characters with two decimals.
    h += ' ' + CdxCharacterKey(r.nome, 20) + num + Dtos(r.day);
  }
  // 0x1A marks the end of the data.
  h += '\x1a';
  std::ofstream(path, std::ios::binary) << h;
}

// key TAB recno lines as the Perl module lists them.
std::vector<std::pair<std::string, uint32_t>> PerlList(const std::string& dbf,
                                                        const std::string& cdx,
                                                        const std::string& tag,
                                                        const std::string& type) {
  // The Perl script is written into the same temporary directory as the index, so it is removed
  // with it.
  const std::string script = fs::path(cdx).parent_path() / "list.pl";
  std::ofstream(script) << R"(use strict; use XBase; use XBase::Index;
binmode STDOUT;
my ($dbf, $cdx, $tag, $type) = @ARGV;
my $table = XBase->new($dbf) or die XBase->errstr;
my @opts = (tag => $tag, dbf => $table);
push @opts, (type => $type) if $type ne '';
my $idx = XBase::Index->new($cdx, @opts) or die XBase->errstr;
$idx->prepare_select;
while (my ($key, $recno) = $idx->fetch) { print "$key\t$recno\n"; }
)";
  // The type is quoted so that an empty type still reaches the script as a fourth argument, and
  // the script then skips the type option.
  std::string cmd = "perl " + script + " " + dbf + " " + cdx + " " + tag + " '" +
                    type + "'";
  FILE* p = popen(cmd.c_str(), "r");
  std::vector<std::pair<std::string, uint32_t>> out;
  if (!p) return out;
  std::string all;
  char buf[65536];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) all.append(buf, n);
  // A failing Perl run is recorded, but whatever it printed is still parsed, so the size check
  // below also reports it.
  EXPECT_EQ(pclose(p), 0) << cmd;
  std::istringstream in(all);
  std::string line;
  while (std::getline(in, line)) {
    // The record number follows the last tab, so a tab inside a key cannot split it wrongly.
    size_t tab = line.rfind('\t');
    if (tab == std::string::npos) continue;
    out.emplace_back(line.substr(0, tab), uint32_t(std::stoul(line.substr(tab + 1))));
  }
  return out;
}

TEST(CdxPerl, ReaderListsCharacterNumericAndDateTagsInOurOrder) {
  // The directory is named after the process id, so concurrent runs of the test do not share
  // files.
  const fs::path dir = fs::temp_directory_path() / ("cdx_perl_" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string dbf = (dir / "PESSOAS.DBF").string();
  const std::string cdx = (dir / "PESSOAS.CDX").string();

  // Names with accented capitals and lower case, so that the collation
  // order differs from the byte order; repeated values for duplicates.
  const char* parts[] = {"JO\x80O", "JOAO", "Jo\x84o", "\xb5LVARO", "ALVARO",
                         "alvaro", "\x90RICA", "ERICA", "C\x80SAR", "CESAR", "ZECA", "123"};
  // A fixed seed makes every run build the same rows.
  std::mt19937 rng(2024);
  std::vector<Row> rows;
  for (int i = 0; i < 10000; ++i) {
    Row r;
    r.nome = std::string(parts[rng() % std::size(parts)]) + " " +
             parts[rng() % std::size(parts)];
    // Values run from -10000.00 to 9999.99 in whole cents.
    r.valor = double(int(rng() % 2000000) - 1000000) / 100;
    // About one row in ten gets the empty date.
    r.day = rng() % 10 == 0 ? 0 : 2440000 + long(rng() % 30000);
    rows.push_back(r);
  }
  WriteDbf(dbf, rows);

  auto file = CdxFile::Create(cdx);
  ASSERT_TRUE(file.ok()) << file.status().ToString();
  struct T {
    const char* name;
    char type;
    int len;
    const char* perl_type;
  } tags[] = {{"NOME", 'C', 20, ""}, {"VALOR", 'N', 8, ""}, {"DATA", 'D', 8, "N"}};
  for (const T& t : tags) {
    CdxTagInfo info;
    info.name = t.name;
    info.key_expr = t.name;
    info.key_type = t.type;
    info.key_len = t.len;
    auto tag = (*file)->AddTag(info);
    ASSERT_TRUE(tag.ok());
    // Half built in bulk, half inserted one by one (splits on the way).
    std::vector<CdxEntry> bulk;
    // Even rows go into the bulk build, with record numbers starting at 1 (i + 1).
    for (uint32_t i = 0; i < rows.size(); ++i) {
      const Row& r = rows[i];
      std::string key = t.type == 'C'   ? CdxCharacterKey(r.nome, 20)
                        : t.type == 'N' ? CdxNumericKey(r.valor)
                                        : CdxDateKey(r.day);
      if (i % 2 == 0) {
        bulk.push_back({key, i + 1});
      }
    }
    ASSERT_TRUE((*tag)->Build(bulk).ok());
    // Odd rows are inserted afterwards, so both ways of filling must agree with the reader.
    for (uint32_t i = 1; i < rows.size(); i += 2) {
      const Row& r = rows[i];
      std::string key = t.type == 'C'   ? CdxCharacterKey(r.nome, 20)
                        : t.type == 'N' ? CdxNumericKey(r.valor)
                                        : CdxDateKey(r.day);
      ASSERT_TRUE((*tag)->Insert(key, i + 1).ok());
    }
  }
  // The whole file is checked once all three tags are filled, before any reading.
  ASSERT_TRUE((*file)->Check().ok());

  for (const T& t : tags) {
    CdxTag* tag = (*file)->FindTag(t.name);
    std::vector<CdxEntry> ours;
    auto first = tag->First();
    ASSERT_TRUE(first.ok());
    if (first->has_value()) {
      CdxEntry e = **first;
      do {
        ours.push_back(e);
      } while (tag->Step(e).value_or(false));
    }
    ASSERT_EQ(ours.size(), rows.size());
    auto theirs = PerlList(dbf, cdx, t.name, t.perl_type);
    ASSERT_EQ(theirs.size(), ours.size()) << t.name;
    for (size_t i = 0; i < ours.size(); ++i) {
      // The order is compared by record number, because the key texts may print differently.
      ASSERT_EQ(theirs[i].second, ours[i].recno) << t.name << " at " << i;
      const Row& r = rows[ours[i].recno - 1];
      if (t.type == 'C') {
        std::string k = CdxCharacterKey(r.nome, 20);
        while (!k.empty() && k.back() == ' ') k.pop_back();
        ASSERT_EQ(theirs[i].first, k) << i;
      } else if (t.type == 'N') {
        // Numeric keys come back as decimal text, so they are compared as doubles within a
        // tolerance.
        ASSERT_NEAR(std::stod(theirs[i].first), r.valor, 1e-9) << i;
      } else {
        ASSERT_EQ(std::stol(theirs[i].first), r.day) << i;
      }
    }
  }
  fs::remove_all(dir);
}

}  // namespace
}  // namespace vendarim::dbf
