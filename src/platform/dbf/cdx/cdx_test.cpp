#include "dbf/cdx/cdx.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iterator>
#include <fstream>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/collation.h"
#include "dbf/cdx/cdx_node.h"
#include "dbf/cdx/cdx_sort.h"
#include "dbf/cdx/write_fault.h"
#include "peers/child.h"

namespace vendarim::dbf {
namespace {

namespace fs = std::filesystem;

class CdxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Parameterised tests are named "Name/0": one folder, not two levels.
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    for (char& c : name) {
      if (c == '/') c = '_';
    }
    dir_ = fs::temp_directory_path() /
           ("cdx_test_" + std::to_string(getpid()) + "_" + name);
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    path_ = (dir_ / "T.CDX").string();
    // Every leaf past the first few is read raw, as in a big file.
    saved_limit_ = cdx_internal::DecodedNodeLimit();
    cdx_internal::DecodedNodeLimit() = 4;
  }
  void TearDown() override {
    cdx_internal::DecodedNodeLimit() = saved_limit_;
    fs::remove_all(dir_);
  }

  std::unique_ptr<CdxFile> CreateFile() {
    auto f = CdxFile::Create(path_);
    EXPECT_TRUE(f.ok()) << f.status().ToString();
    return std::move(f).value();
  }
  std::unique_ptr<CdxFile> Reopen(bool read_only = false) {
    auto f = CdxFile::Open(path_, read_only);
    EXPECT_TRUE(f.ok()) << f.status().ToString();
    return f.ok() ? std::move(f).value() : nullptr;
  }

  fs::path dir_;
  std::string path_;
  size_t saved_limit_ = 0;
};

CdxTagInfo Tag(std::string name, char type, int len, std::string key,
               std::string cond = "") {
  CdxTagInfo t;
  t.name = std::move(name);
  t.key_type = type;
  t.key_len = len;
  t.key_expr = std::move(key);
  t.for_expr = std::move(cond);
  return t;
}

std::vector<CdxEntry> Forward(CdxTag* tag) {
  std::vector<CdxEntry> out;
  auto edge = tag->First();
  EXPECT_TRUE(edge.ok()) << edge.status().ToString();
  if (!edge.ok() || !edge->has_value()) return out;
  CdxEntry e = **edge;
  for (;;) {
    out.push_back(e);
    auto more = tag->Step(e, true);
    EXPECT_TRUE(more.ok()) << more.status().ToString();
    if (!more.ok() || !*more) break;
  }
  return out;
}

// The same walk with Step, in place.
std::vector<CdxEntry> Stepping(CdxTag* tag, bool forward) {
  std::vector<CdxEntry> out;
  auto e = forward ? tag->First() : tag->Last();
  EXPECT_TRUE(e.ok());
  if (!e.ok() || !e->has_value()) return out;
  CdxEntry at = **e;
  for (;;) {
    out.push_back(at);
    auto more = tag->Step(at, forward);
    EXPECT_TRUE(more.ok()) << more.status().ToString();
    if (!more.ok() || !*more) break;
  }
  if (!forward) std::reverse(out.begin(), out.end());
  return out;
}

std::vector<CdxEntry> Backward(CdxTag* tag) {
  std::vector<CdxEntry> out;
  auto edge = tag->Last();
  EXPECT_TRUE(edge.ok()) << edge.status().ToString();
  if (!edge.ok() || !edge->has_value()) return out;
  CdxEntry e = **edge;
  for (;;) {
    out.push_back(e);
    auto more = tag->Step(e, false);
    EXPECT_TRUE(more.ok()) << more.status().ToString();
    if (!more.ok() || !*more) break;
  }
  std::reverse(out.begin(), out.end());
  return out;
}

// The model: entries sorted by the collation (C) or by bytes, then recno.
struct Model {
  char type;
  std::vector<CdxEntry> entries;
  bool Less(const CdxEntry& a, const CdxEntry& b) const {
    int c = type == 'C' ? base::CompareText(a.key, b.key)
                        : std::memcmp(a.key.data(), b.key.data(), a.key.size());
    return c != 0 ? c < 0 : a.recno < b.recno;
  }
  std::vector<CdxEntry> Sorted() const {
    auto v = entries;
    std::sort(v.begin(), v.end(), [&](auto& a, auto& b) { return Less(a, b); });
    return v;
  }
};

// Code page 850 letters that the collation moves away from byte order.
const char kAlphabet[] = "aAbBcC\x87\x80\xa0\xb5" "eE\x82\x90 0123-zZ";

std::string RandomText(std::mt19937& rng, int len) {
  std::uniform_int_distribution<int> n(1, len), c(0, sizeof kAlphabet - 2);
  std::string s;
  int k = n(rng);
  for (int i = 0; i < k; ++i) s += kAlphabet[c(rng)];
  return CdxCharacterKey(s, len);
}

TEST(CdxKeys, NumericAndDateKeysOrderLikeTheirValues) {
  const double values[] = {-1e300, -12345.5, -1, -0.25, 0, 0.25, 1, 2, 12345.5, 1e300};
  for (size_t i = 0; i + 1 < std::size(values); ++i) {
    EXPECT_LT(CdxNumericKey(values[i]), CdxNumericKey(values[i + 1])) << values[i];
    EXPECT_EQ(CdxDecodeNumericKey(CdxNumericKey(values[i])), values[i]);
  }
  EXPECT_EQ(CdxNumericKey(-0.0), CdxNumericKey(0.0));
  EXPECT_EQ(CdxNumericKey(1.0), std::string("\xbf\xf0\0\0\0\0\0\0", 8));
  EXPECT_LT(CdxDateKey(0), CdxDateKey(2451545));  // the empty date first
  EXPECT_EQ(CdxDecodeDateKey(CdxDateKey(2451545)), 2451545);
  EXPECT_EQ(CdxDecodeDateKey(CdxDateKey(0)), 0);
  EXPECT_EQ(CdxCharacterKey("AB", 4), "AB  ");
  EXPECT_EQ(CdxCharacterKey("ABCDEF", 4), "ABCD");
  // Collation, not bytes: "Ç" (0x80) sorts between "C" and "D".
  EXPECT_LT(CdxCompareKeys('C', "C", "\x80"), 0);
  EXPECT_LT(CdxCompareKeys('C', "\x80", "D"), 0);
}

// The word-wise key comparisons against memcmp: every length up to a few
// words, a difference at every position, bytes on both sides of the sign
// bit of a byte and of a word.
TEST(CdxKeys, WordWiseComparisonsAgreeWithMemcmp) {
  std::mt19937 rng(5);
  const std::pair<uint8_t, uint8_t> kPairs[] = {
      {0x00, 0x01}, {0x7F, 0x80}, {0x00, 0xFF}, {0x41, 0x42}, {0xFE, 0xFF}};
  for (int n = 1; n <= 26; ++n) {
    std::vector<uint8_t> a(n), b;
    for (uint8_t& x : a) x = uint8_t(rng());
    EXPECT_EQ(cdx_internal::CompareKeyBytes(a.data(), a.data(), n), 0);
    EXPECT_EQ(cdx_internal::FirstDifference(a.data(), a.data(), n), n);
    for (int pos = 0; pos < n; ++pos) {
      for (auto [lo, hi] : kPairs) {
        a[pos] = lo;
        b = a;
        b[pos] = hi;
        // Bytes after the difference must not decide.
        for (int j = pos + 1; j < n; ++j) b[j] = uint8_t(~a[j]);
        SCOPED_TRACE(testing::Message() << "n " << n << " pos " << pos);
        EXPECT_LT(cdx_internal::CompareKeyBytes(a.data(), b.data(), n), 0);
        EXPECT_GT(cdx_internal::CompareKeyBytes(b.data(), a.data(), n), 0);
        EXPECT_EQ(cdx_internal::FirstDifference(a.data(), b.data(), n), pos);
      }
    }
  }
}

// The build's record sort against std::sort on the same records: long
// shared prefixes, few distinct bytes, ranges already in order or reversed,
// both ways of moving records (widths a multiple of 8 and not).
TEST(CdxSort, RecordsComeOutInByteOrderWithRepeatsDropped) {
  struct Case {
    const char* what;
    size_t width, n, prefix;  // prefix: leading bytes shared by all
    int distinct;             // values each other byte takes
    int order;                // 0 random, 1 ascending, -1 descending
  };
  const Case cases[] = {
      {"empty", 8, 0, 0, 256, 0},
      {"one", 8, 1, 0, 256, 0},
      {"random bytes, words", 24, 5000, 0, 256, 0},
      {"random bytes, odd width", 13, 5000, 0, 256, 0},
      {"long shared prefix", 24, 20000, 17, 10, 0},
      {"everything shared", 16, 3000, 16, 1, 0},
      {"few values, many repeats", 8, 20000, 0, 2, 0},
      {"already in order", 24, 5000, 4, 10, 1},
      {"reversed", 13, 5000, 4, 10, -1},
      {"longest key", 248, 3000, 200, 3, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::mt19937 rng(unsigned(c.n + c.width));
    std::vector<std::string> recs(c.n, std::string(c.width, 'P'));
    for (std::string& r : recs) {
      for (size_t i = c.prefix; i < c.width; ++i) {
        r[i] = char(255 - rng() % c.distinct);
      }
    }
    if (c.order != 0) std::sort(recs.begin(), recs.end());
    if (c.order < 0) std::reverse(recs.begin(), recs.end());
    std::vector<uint8_t> data;
    for (const std::string& r : recs) data.insert(data.end(), r.begin(), r.end());
    cdx_internal::SortRecords(data.data(), c.n, c.width);
    // std::string compares char as unsigned through char_traits.
    std::sort(recs.begin(), recs.end());
    std::string want;
    for (const std::string& r : recs) want += r;
    ASSERT_EQ(std::string(data.begin(), data.end()), want);
    // Repeats of the whole record, then of the first half.
    for (size_t compare : {c.width, c.width / 2}) {
      std::vector<std::string> kept;
      for (const std::string& r : recs) {
        if (kept.empty() || kept.back().compare(0, compare, r, 0, compare) != 0) {
          kept.push_back(r);
        }
      }
      std::vector<uint8_t> d = data;
      size_t n = cdx_internal::DropRepeats(d.data(), c.n, c.width, compare);
      ASSERT_EQ(n, kept.size()) << "compare " << compare;
      std::string got(d.begin(), d.begin() + n * c.width), k;
      for (const std::string& r : kept) k += r;
      EXPECT_EQ(got, k) << "compare " << compare;
    }
  }
}

// The bulk build's leaf packer against EncodeLeaf: the same pages, byte for
// byte, each holding as many entries as LeafBytes lets fit.
TEST(CdxLeafPacker, PagesEqualEncodedLeavesFilledToTheBrim) {
  struct Case {
    const char* what;
    char type;
    int key_len;
    int distinct;   // values each free byte takes
    int shared;     // leading bytes every key shares
    int max_pad;    // most trailing pad bytes of a key
    uint32_t step;  // record numbers grow by up to this
  };
  const Case cases[] = {
      {"short random keys", 'C', 20, 40, 0, 0, 3},
      {"long shared prefix", 'C', 20, 36, 16, 0, 1},
      {"padded text, large record numbers", 'C', 40, 5, 2, 38, 70000},
      {"repeated keys", 'C', 12, 1, 0, 4, 1},
      {"blank keys only", 'C', 9, 1, 0, 9, 2},
      {"one-byte keys", 'L', 1, 2, 0, 0, 1},
      {"numeric keys", 'N', 8, 256, 2, 0, 5},
      {"longest keys", 'C', 240, 3, 100, 120, 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto codec = cdx_internal::KeyCodec::For(c.type, c.key_len, true);
    const size_t kl = size_t(c.key_len);
    std::mt19937 rng(unsigned(kl * 31 + c.distinct));
    std::vector<std::string> keys(3000);
    for (std::string& k : keys) {
      k.assign(kl, char(codec.pad_sort));
      const int pad = c.max_pad > 0 ? int(rng() % (c.max_pad + 1)) : 0;
      for (size_t i = 0; i + pad < kl; ++i) {
        k[i] = i < size_t(c.shared) ? 'Q' : char(200 - rng() % c.distinct);
      }
    }
    std::sort(keys.begin(), keys.end());
    std::vector<uint8_t> sorted;
    std::vector<uint32_t> recnos;
    uint32_t r = 0;
    for (const std::string& k : keys) {
      sorted.insert(sorted.end(), k.begin(), k.end());
      r += 1 + rng() % c.step;
      recnos.push_back(r);
    }
    // Pages the packer fills, every entry offered until one does not fit.
    std::vector<std::vector<uint8_t>> pages;
    std::vector<std::pair<int, int>> spans;  // entries [from, to) of a page
    cdx_internal::LeafPacker packer(codec);
    std::vector<uint8_t> page(cdx_internal::kPageSize, 0xEE);
    auto finish = [&](int to, bool last) {
      const uint32_t at = uint32_t(pages.size() + 2) * cdx_internal::kPageSize;
      packer.Finish(pages.empty() ? cdx_internal::kNoPage : at - cdx_internal::kPageSize,
                    last ? cdx_internal::kNoPage : at + cdx_internal::kPageSize,
                    last && pages.empty());
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(packer.last_key()), kl),
                keys[to - 1]);
      EXPECT_EQ(packer.last_recno(), recnos[to - 1]);
      spans.push_back({spans.empty() ? 0 : spans.back().second, to});
      pages.push_back(page);
      page.assign(cdx_internal::kPageSize, 0xEE);
    };
    packer.Start(page.data());
    for (int i = 0; i < int(keys.size()); ++i) {
      if (packer.Add(sorted.data() + i * kl, recnos[i])) continue;
      finish(i, false);
      packer.Start(page.data());
      ASSERT_TRUE(packer.Add(sorted.data() + i * kl, recnos[i]));
    }
    finish(int(keys.size()), true);
    ASSERT_GT(pages.size(), 1u);
    for (size_t p = 0; p < pages.size(); ++p) {
      SCOPED_TRACE("page " + std::to_string(p));
      const auto [from, to] = spans[p];
      EXPECT_LE(cdx_internal::LeafBytes(codec, sorted.data(), recnos.data(), from, to),
                cdx_internal::kPageSize);
      if (p + 1 < pages.size()) {
        EXPECT_GT(cdx_internal::LeafBytes(codec, sorted.data(), recnos.data(), from,
                                          to + 1),
                  cdx_internal::kPageSize);
      }
      std::vector<uint8_t> want(cdx_internal::kPageSize);
      const uint32_t at = uint32_t(p + 2) * cdx_internal::kPageSize;
      ASSERT_TRUE(cdx_internal::EncodeLeaf(
          codec, sorted.data() + from * kl, recnos.data() + from, to - from,
          p == 0 ? cdx_internal::kNoPage : at - cdx_internal::kPageSize,
          p + 1 == pages.size() ? cdx_internal::kNoPage : at + cdx_internal::kPageSize,
          pages.size() == 1, want.data()));
      ASSERT_EQ(pages[p], want);
    }
  }
}

TEST_F(CdxTest, TagsKeepTheirDefinitionsAndCreationOrder) {
  auto f = CreateFile();
  CdxTagInfo u = Tag("zeta", 'C', 12, "UPPER(NOME)", "!EMPTY(PRAZO) .AND. PRAZO>=DATE()");
  u.unique = true;
  u.descending = true;
  ASSERT_TRUE(f->AddTag(u).ok());
  ASSERT_TRUE(f->AddTag(Tag("ALPHA", 'N', 8, "VALOR")).ok());
  ASSERT_TRUE(f->AddTag(Tag("MID_1", 'D', 8, "INICIO")).ok());
  ASSERT_TRUE(f->AddTag(Tag("FLAG", 'L', 1, "ATIVO")).ok());
  f.reset();
  f = Reopen();
  std::vector<std::string> names;
  for (CdxTag* t : f->tags()) names.push_back(t->info().name);
  EXPECT_EQ(names, (std::vector<std::string>{"ZETA", "ALPHA", "MID_1", "FLAG"}));
  const CdxTagInfo& z = f->FindTag("Zeta")->info();
  EXPECT_EQ(z.key_expr, "UPPER(NOME)");
  EXPECT_EQ(z.for_expr, "!EMPTY(PRAZO) .AND. PRAZO>=DATE()");
  EXPECT_TRUE(z.unique);
  EXPECT_TRUE(z.descending);
  EXPECT_EQ(z.key_type, 'C');
  EXPECT_EQ(z.key_len, 12);
  EXPECT_EQ(f->FindTag("MID_1")->info().key_type, 'D');
  EXPECT_EQ(f->FindTag("ALPHA")->info().for_expr, "");
  EXPECT_TRUE(f->Check().ok());

  // Replacing a tag of the same name keeps one tag of that name, last.
  ASSERT_TRUE(f->AddTag(Tag("ALPHA", 'C', 5, "CODIGO")).ok());
  names.clear();
  for (CdxTag* t : f->tags()) names.push_back(t->info().name);
  EXPECT_EQ(names, (std::vector<std::string>{"ZETA", "MID_1", "FLAG", "ALPHA"}));
  EXPECT_EQ(f->DropTag("nope").code(), StatusCode::kNotFound);
  EXPECT_TRUE(f->DropTag("zeta").ok());
  EXPECT_EQ(f->FindTag("ZETA"), nullptr);
  EXPECT_TRUE(f->Check().ok()) << f->Check().ToString();
}

// A file rebuilt beside an index file: filled under its temporary name,
// which the clean-up of dead temporaries leaves alone while its writer
// lives; placed, it replaces the old file; given up, it is gone. Only the
// old file or the new one ever carries the index file's name.
TEST_F(CdxTest, APendingFileIsItsWritersUntilItTakesItsName) {
  auto old = CreateFile();
  ASSERT_TRUE(old->AddTag(Tag("OLD", 'C', 4, "CODIGO")).ok());
  old.reset();
  auto names = [&] {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir_)) out.push_back(e.path().filename());
    std::sort(out.begin(), out.end());
    return out;
  };
  {
    auto pending = CdxPendingFile::Begin(path_);
    ASSERT_TRUE(pending.ok()) << pending.status().ToString();
    const std::string temp = fs::path(pending->path()).filename();
    EXPECT_TRUE(temp.starts_with("T.CDX.tmp")) << temp;
    auto f = CdxFile::Open(pending->path(), false);
    ASSERT_TRUE(f.ok()) << f.status().ToString();
    ASSERT_TRUE((*f)->AddTag(Tag("NEW", 'C', 4, "CODIGO")).ok());
    f->reset();
    // Another process's clean-up runs meanwhile.
    auto removed = CdxFile::RemoveDeadTemporaries(dir_.string());
    ASSERT_TRUE(removed.ok());
    EXPECT_EQ(*removed, 0);
    EXPECT_EQ(names(), (std::vector<std::string>{"T.CDX", temp}));
    EXPECT_NE(Reopen()->FindTag("OLD"), nullptr);
    ASSERT_TRUE(pending->Place().ok());
  }
  EXPECT_EQ(names(), (std::vector<std::string>{"T.CDX"}));
  auto placed = Reopen();
  EXPECT_EQ(placed->FindTag("OLD"), nullptr);
  EXPECT_NE(placed->FindTag("NEW"), nullptr);
  placed.reset();
  {
    auto given_up = CdxPendingFile::Begin(path_);
    ASSERT_TRUE(given_up.ok());
    EXPECT_EQ(names().size(), 2u);
  }
  EXPECT_EQ(names(), (std::vector<std::string>{"T.CDX"}));
  // A writer killed before the rename leaves its file to the clean-up.
  testpeers::Child child;
  const pid_t pid = child.Fork();
  if (pid == 0) {
    auto p = CdxPendingFile::Begin(path_);
    raise(SIGKILL);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_EQ(names().size(), 2u);
  auto removed = CdxFile::RemoveDeadTemporaries(dir_.string());
  ASSERT_TRUE(removed.ok());
  EXPECT_EQ(*removed, 1);
  EXPECT_EQ(names(), (std::vector<std::string>{"T.CDX"}));
  EXPECT_NE(Reopen()->FindTag("NEW"), nullptr);
}

TEST_F(CdxTest, RefusesBadDefinitionsAndKeys) {
  auto f = CreateFile();
  const CdxTagInfo bad[] = {
      Tag("", 'C', 5, "X"),          Tag("ELEVENCHARS", 'C', 5, "X"),
      Tag("1ST", 'C', 5, "X"),       Tag("A B", 'C', 5, "X"),
      Tag("A", 'C', 241, "X"),       Tag("A", 'N', 4, "X"),
      Tag("A", 'X', 4, "X"),         Tag("A", 'C', 5, ""),
      Tag("A", 'C', 5, std::string(300, 'K'), std::string(300, 'F')),
  };
  for (const auto& t : bad) {
    EXPECT_EQ(f->AddTag(t).status().code(), StatusCode::kInvalidArgument) << t.name;
  }
  auto tag = f->AddTag(Tag("A", 'C', 5, "X"));
  ASSERT_TRUE(tag.ok());
  EXPECT_EQ((*tag)->Insert("ABC", 1).code(), StatusCode::kInvalidArgument);
  EXPECT_EQ((*tag)->Insert("ABCDE", 0).code(), StatusCode::kInvalidArgument);
  EXPECT_EQ((*tag)->Remove("ABCDE", 1).code(), StatusCode::kNotFound);
  EXPECT_TRUE(f->Check().ok());
}

// Mixed inserts and removals on tags of every key type: every tag walks
// (both ways) exactly like the sorted model of its live entries, after each
// checked step and again after the file is reopened.
struct RandomCase {
  int steps;
  int check_every;   // walk every tag after this many steps
  int reopen_every;  // close and reopen the file after this many steps
};

class CdxRandomTest : public CdxTest,
                      public ::testing::WithParamInterface<RandomCase> {};

TEST_P(CdxRandomTest, ChangesKeepEveryTagInOrder) {
  const RandomCase rc = GetParam();
  std::mt19937 rng(12345 + rc.steps);
  auto f = CreateFile();
  struct T {
    std::string name;
    Model model;
  };
  std::vector<T> tags = {{"TEXT", {'C', {}}}, {"SHORT", {'C', {}}},
                         {"NUM", {'N', {}}}, {"DAY", {'D', {}}}};
  ASSERT_TRUE(f->AddTag(Tag("TEXT", 'C', 30, "NOME")).ok());
  ASSERT_TRUE(f->AddTag(Tag("SHORT", 'C', 3, "SIGLA")).ok());
  ASSERT_TRUE(f->AddTag(Tag("NUM", 'N', 8, "VALOR")).ok());
  ASSERT_TRUE(f->AddTag(Tag("DAY", 'D', 8, "DATA")).ok());
  auto make_key = [&](char type, int len) {
    switch (type) {
      case 'N': return CdxNumericKey(double(int(rng() % 2000) - 1000) / 4);
      case 'D': return CdxDateKey(rng() % 5 == 0 ? 0 : 2451545 + long(rng() % 400));
      default: return RandomText(rng, len);
    }
  };
  auto check_all = [&](const char* when, int step) {
    for (T& t : tags) {
      CdxTag* tag = f->FindTag(t.name);
      auto want = t.model.Sorted();
      ASSERT_EQ(Forward(tag), want) << t.name << " " << when << " step " << step;
      ASSERT_EQ(Backward(tag), want) << t.name << " " << when << " step " << step;
      ASSERT_EQ(Stepping(tag, step % 2 == 0), want) << t.name << " " << when;
      ASSERT_EQ(*tag->KeyCount(), want.size());
    }
  };
  uint32_t next_recno = 1;
  for (int step = 1; step <= rc.steps; ++step) {
    // The first half grows the tags, the second half mostly shrinks them so
    // that nodes empty out and trees lose levels.
    const unsigned remove_pct = step <= rc.steps / 2 ? 35 : 70;
    for (T& t : tags) {
      CdxTag* tag = f->FindTag(t.name);
      ASSERT_NE(tag, nullptr);
      if (!t.model.entries.empty() && rng() % 100 < remove_pct) {
        size_t i = rng() % t.model.entries.size();
        CdxEntry e = t.model.entries[i];
        ASSERT_TRUE(tag->Remove(e.key, e.recno).ok()) << step;
        t.model.entries.erase(t.model.entries.begin() + i);
      } else {
        CdxEntry e{make_key(t.model.type, tag->info().key_len), next_recno++};
        ASSERT_TRUE(tag->Insert(e.key, e.recno).ok()) << step;
        t.model.entries.push_back(e);
      }
    }
    if (step % rc.check_every == 0) check_all("", step);
    if (step % rc.reopen_every == 0 || step == rc.steps) {
      ASSERT_TRUE(f->Check().ok()) << f->Check().ToString();
      f.reset();
      f = Reopen();
      ASSERT_NE(f, nullptr);
      check_all("reopened", step);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, CdxRandomTest,
                         ::testing::Values(RandomCase{600, 1, 150},
                                           RandomCase{4000, 97, 1000}));

// Extreme shapes: one-byte keys, 240-byte keys (one or two entries per
// node, trees many levels deep), record numbers up to 2^32 - 1.
struct ShapeCase {
  int key_len;
  uint32_t max_recno;
};

class CdxShapeTest : public CdxTest, public ::testing::WithParamInterface<ShapeCase> {};

TEST_P(CdxShapeTest, InsertsAndRemovesStayInOrder) {
  const ShapeCase sc = GetParam();
  std::mt19937 rng(sc.key_len);
  auto f = CreateFile();
  CdxTag* tag = *f->AddTag(Tag("K", 'C', sc.key_len, "K"));
  Model m{'C', {}};
  std::set<uint32_t> used;
  for (int step = 0; step < 400; ++step) {
    if (!m.entries.empty() && rng() % 100 < 30) {
      size_t i = rng() % m.entries.size();
      ASSERT_TRUE(tag->Remove(m.entries[i].key, m.entries[i].recno).ok());
      m.entries.erase(m.entries.begin() + i);
    } else {
      uint32_t r;
      do {
        r = sc.max_recno - uint32_t(rng() % 100000);
      } while (!used.insert(r).second);
      // Few distinct texts: long runs of equal keys ordered by recno.
      std::string text(1, kAlphabet[rng() % 6]);
      if (sc.key_len > 1) text += std::to_string(rng() % 7);
      CdxEntry e{CdxCharacterKey(text, sc.key_len), r};
      if (sc.key_len > 100) e.key[rng() % sc.key_len] = char('a' + rng() % 3);
      ASSERT_TRUE(tag->Insert(e.key, e.recno).ok());
      m.entries.push_back(e);
    }
    if (step % 10 == 0) {
      ASSERT_EQ(Forward(tag), m.Sorted()) << step;
      ASSERT_TRUE(f->Check().ok()) << f->Check().ToString();
    }
  }
  f.reset();
  f = Reopen();
  EXPECT_EQ(Forward(f->FindTag("K")), m.Sorted());
  EXPECT_EQ(Backward(f->FindTag("K")), m.Sorted());
  EXPECT_TRUE(f->Check().ok());
}

INSTANTIATE_TEST_SUITE_P(Shapes, CdxShapeTest,
                         ::testing::Values(ShapeCase{1, 200000}, ShapeCase{240, 200000},
                                           ShapeCase{240, 0xFFFFFFFFu},
                                           ShapeCase{12, 0xFFFFFFFFu}));

TEST_F(CdxTest, SeeksPositionsAndCounts) {
  auto f = CreateFile();
  CdxTag* tag = *f->AddTag(Tag("NOME", 'C', 8, "NOME"));
  Model m{'C', {}};
  std::mt19937 rng(7);
  std::vector<CdxEntry> input;
  for (uint32_t r = 1; r <= 5000; ++r) input.push_back({RandomText(rng, 8), r});
  m.entries = input;
  ASSERT_TRUE(tag->Build(input).ok());
  auto want = m.Sorted();
  ASSERT_EQ(Forward(tag), want);
  ASSERT_TRUE(f->Check().ok()) << f->Check().ToString();
  ASSERT_EQ(*tag->KeyCount(), want.size());

  for (int i = 0; i < 300; ++i) {
    std::string probe = RandomText(rng, 8).substr(0, 1 + rng() % 8);
    // SeekGE: first entry whose key (padded low) is >= probe.
    auto lower = std::find_if(want.begin(), want.end(), [&](const CdxEntry& e) {
      return base::CompareText(e.key.substr(0, probe.size()), probe) >= 0;
    });
    auto got = tag->SeekGE(probe);
    ASSERT_TRUE(got.ok());
    if (lower == want.end()) {
      EXPECT_FALSE(got->has_value());
    } else {
      EXPECT_EQ(**got, *lower) << probe;
      EXPECT_EQ(*tag->Position(**got), uint32_t(lower - want.begin()));
    }
    // SeekLE: last entry whose key begins with probe or sorts before it.
    auto upper = std::find_if(want.begin(), want.end(), [&](const CdxEntry& e) {
      return base::CompareText(e.key.substr(0, probe.size()), probe) > 0;
    });
    auto le = tag->SeekLE(probe);
    ASSERT_TRUE(le.ok());
    if (upper == want.begin()) {
      EXPECT_FALSE(le->has_value());
    } else {
      EXPECT_EQ(**le, *(upper - 1)) << probe;
    }
  }
  for (uint32_t n : {0u, 1u, 77u, 4999u}) {
    auto e = tag->AtPosition(n);
    ASSERT_TRUE(e.ok() && e->has_value());
    EXPECT_EQ(**e, want[n]);
    EXPECT_EQ(*tag->Position(**e), n);
  }
  EXPECT_FALSE(tag->AtPosition(5000)->has_value());
  // Neighbours of an entry that is gone come from where it was.
  CdxEntry gone = want[100];
  ASSERT_TRUE(tag->Remove(gone.key, gone.recno).ok());
  CdxEntry moving = gone;
  ASSERT_TRUE(*tag->Step(moving, true));
  EXPECT_EQ(moving, want[101]);
  moving = gone;
  ASSERT_TRUE(*tag->Step(moving, false));
  EXPECT_EQ(moving, want[99]);
  moving = want.back();
  EXPECT_FALSE(*tag->Step(moving, true));
  EXPECT_EQ(moving, want.back());
  // Build over a filled tag replaces its contents; sorted input too.
  std::vector<CdxEntry> few = {want[0], want[1], want[2]};
  ASSERT_TRUE(tag->Build(few).ok());
  EXPECT_EQ(Forward(tag), few);
  ASSERT_TRUE(tag->Clear().ok());
  EXPECT_FALSE(tag->First()->has_value());
  EXPECT_EQ(*tag->KeyCount(), 0u);
  EXPECT_TRUE(f->Check().ok()) << f->Check().ToString();
}

// The estimates against the exact figures: 0 for an empty tag, exact on a
// tag of one leaf, the first and last entries and past the end exact on any
// tag, and in between close on a tag just built and still near after
// inserts and removals.
TEST_F(CdxTest, EstimatesKeepTheirEndsAndStayNearTheCounts) {
  auto f = CreateFile();
  CdxTag* tag = *f->AddTag(Tag("NOME", 'C', 8, "NOME"));
  const CdxEntry past{std::string(8, '\xff'), UINT32_MAX};
  std::mt19937 rng(11);
  Model m{'C', {}};
  // Every figure within `spread` of the count (0: exact), the ends exact.
  auto check = [&](double spread, const char* what) {
    SCOPED_TRACE(what);
    const std::vector<CdxEntry> want = m.Sorted();
    const auto n = uint32_t(want.size());
    auto count = tag->EstimatedKeyCount();
    ASSERT_TRUE(count.ok()) << count.status().ToString();
    EXPECT_NEAR(*count, n, n * spread);
    EXPECT_EQ(*tag->EstimatedPosition(past), *count);
    if (n == 0) return;
    EXPECT_EQ(*tag->EstimatedPosition(want.front()), 0u);
    EXPECT_EQ(*tag->EstimatedPosition(want.back()), *count - 1);
    for (uint32_t i = 0; i < n; i += 1 + n / 50) {
      auto at = tag->EstimatedPosition(want[i]);
      ASSERT_TRUE(at.ok());
      EXPECT_LE(*at, *count);
      EXPECT_NEAR(*at, i, n * spread) << i;
    }
  };
  check(0, "empty");
  for (uint32_t r = 1; r <= 20; ++r) m.entries.push_back({RandomText(rng, 8), r});
  ASSERT_TRUE(tag->Build(m.entries).ok());
  check(0, "one leaf");
  for (uint32_t r = 21; r <= 20000; ++r) m.entries.push_back({RandomText(rng, 8), r});
  ASSERT_TRUE(tag->Build(m.entries).ok());
  check(0.03, "built");
  for (int step = 0; step < 4000; ++step) {
    if (step % 3 == 0) {
      size_t i = rng() % m.entries.size();
      ASSERT_TRUE(tag->Remove(m.entries[i].key, m.entries[i].recno).ok());
      m.entries.erase(m.entries.begin() + long(i));
    } else {
      CdxEntry e{RandomText(rng, 8), uint32_t(20001 + step)};
      ASSERT_TRUE(tag->Insert(e.key, e.recno).ok());
      m.entries.push_back(e);
    }
  }
  check(0.15, "changed");
  // The exact count, from the leaves' headers, after the changes.
  EXPECT_EQ(*tag->KeyCount(), m.entries.size());
  // Another handle reads the same shape from the file.
  f.reset();
  f = Reopen();
  tag = f->FindTag("NOME");
  check(0.15, "reopened");
  EXPECT_EQ(*tag->KeyCount(), m.entries.size());
}

TEST_F(CdxTest, UniqueTagKeepsTheFirstEntryOfAKey) {
  auto f = CreateFile();
  CdxTagInfo info = Tag("U", 'C', 4, "CODIGO");
  info.unique = true;
  CdxTag* tag = *f->AddTag(info);
  ASSERT_TRUE(tag->Insert("AAAA", 5).ok());
  ASSERT_TRUE(tag->Insert("AAAA", 2).ok());
  ASSERT_TRUE(tag->Insert("AAAA", 9).ok());
  ASSERT_TRUE(tag->Insert("BBBB", 1).ok());
  EXPECT_EQ(Forward(tag), (std::vector<CdxEntry>{{"AAAA", 5}, {"BBBB", 1}}));
  ASSERT_TRUE(tag->Build({{"CCCC", 3}, {"CCCC", 1}, {"DDDD", 2}}).ok());
  EXPECT_EQ(Forward(tag), (std::vector<CdxEntry>{{"CCCC", 1}, {"DDDD", 2}}));
}

// A build from a source larger than one sorted run (long keys make the
// runs short) goes through the scratch file and the merge: it must give
// the tree a build from a vector gives, repeated entries dropped, and on a
// unique tag the lowest record of each key kept across runs.
TEST_F(CdxTest, BuildFromASourceMergesSortedRunsLikeABuildFromAVector) {
  auto f = CreateFile();
  struct Case {
    bool unique;
    int key_len;
    int count;
  };
  for (const Case& c : {Case{false, 240, 300000}, Case{true, 240, 300000},
                        Case{false, 12, 3000}, Case{true, 12, 0}}) {
    SCOPED_TRACE("unique " + std::to_string(c.unique) + ", " +
                 std::to_string(c.count) + " entries");
    CdxTagInfo a_info = Tag("A", 'C', c.key_len, "K");
    CdxTagInfo b_info = Tag("B", 'C', c.key_len, "K");
    a_info.unique = b_info.unique = c.unique;
    CdxTag* a = *f->AddTag(a_info);
    CdxTag* b = *f->AddTag(b_info);
    std::mt19937 rng(c.count + c.unique);
    std::vector<CdxEntry> entries;
    for (int i = 0; i < c.count; ++i) {
      // Few distinct keys, so that equal keys land in different runs.
      std::string key = "K" + std::to_string(rng() % 5000);
      key.resize(c.key_len, ' ');
      entries.push_back({key, uint32_t(rng() % 100000 + 1)});
      if (i % 7 == 0) entries.push_back(entries.back());  // repeated entry
    }
    ASSERT_TRUE(a->Build(entries).ok());
    size_t at = 0;
    Status s = b->BuildStream([&](CdxEntry& e) -> Result<bool> {
      if (at == entries.size()) return false;
      e = entries[at++];
      return true;
    });
    ASSERT_TRUE(s.ok()) << s.ToString();
    std::vector<CdxEntry> want = Forward(a);
    EXPECT_EQ(Forward(b), want);
    EXPECT_EQ(*b->KeyCount(), want.size());
    ASSERT_TRUE(f->Check().ok());
    ASSERT_TRUE(f->DropTag("A").ok());
    ASSERT_TRUE(f->DropTag("B").ok());
  }
}

// A build started while another one is running (here from inside its
// source, on another file) sorts its own entries, and a build after others
// reads nothing they left behind.
TEST_F(CdxTest, BuildsOneInsideAnotherEachSortTheirOwnEntries) {
  auto f = CreateFile();
  auto g = CdxFile::Create((dir_ / "G.CDX").string());
  ASSERT_TRUE(g.ok());
  // A build before the others, so that memory is kept when they start.
  CdxTag* first = *(*g)->AddTag(Tag("FIRST", 'C', 20, "K"));
  CdxTag* outer = *f->AddTag(Tag("OUTER", 'C', 20, "K"));
  CdxTag* inner = *(*g)->AddTag(Tag("INNER", 'C', 20, "K"));
  auto key = [](const char* what, uint32_t n) {
    char b[32];
    std::snprintf(b, sizeof b, "%s%015u", what, n * 7919u % 100003u);
    std::string k = b;
    k.resize(20, ' ');
    return k;
  };
  auto build = [&](CdxTag* tag, const char* what, uint32_t n,
                   const std::function<void(uint32_t)>& midway) {
    uint32_t at = 0;
    return tag->BuildStream([&](CdxEntry& e) -> Result<bool> {
      if (at == n) return false;
      ++at;
      if (midway) midway(at);
      e = {key(what, at), at};
      return true;
    });
  };
  auto want = [&](const char* what, uint32_t n) {
    std::vector<CdxEntry> v;
    for (uint32_t r = 1; r <= n; ++r) v.push_back({key(what, r), r});
    std::sort(v.begin(), v.end(), [](const CdxEntry& a, const CdxEntry& b) {
      return a.key < b.key;
    });
    return v;
  };
  ASSERT_TRUE(build(first, "F", 30000, nullptr).ok());
  Status inner_status;
  ASSERT_TRUE(build(outer, "OUT", 20000, [&](uint32_t at) {
                if (at == 5000) inner_status = build(inner, "IN", 30000, nullptr);
              }).ok());
  ASSERT_TRUE(inner_status.ok()) << inner_status.ToString();
  EXPECT_EQ(Forward(first), want("F", 30000));
  EXPECT_EQ(Forward(outer), want("OUT", 20000));
  EXPECT_EQ(Forward(inner), want("IN", 30000));
  // After all of them, a small build.
  ASSERT_TRUE(build(first, "S", 3, nullptr).ok());
  EXPECT_EQ(Forward(first), want("S", 3));
}

// A source that fails leaves the tag as it was.
TEST_F(CdxTest, BuildFromAFailingSourceChangesNothing) {
  auto f = CreateFile();
  CdxTag* tag = *f->AddTag(Tag("A", 'C', 240, "K"));
  ASSERT_TRUE(tag->Insert(std::string(240, 'Z'), 7).ok());
  for (int fail_at : {10, 60000}) {
    int at = 0;
    Status s = tag->BuildStream([&](CdxEntry& e) -> Result<bool> {
      if (at == fail_at) return RuntimeError("key expression failed");
      e = {std::string(240, char('A' + at % 20)), uint32_t(++at)};
      return true;
    });
    EXPECT_EQ(s.code(), StatusCode::kRuntime);
    EXPECT_EQ(Forward(tag), (std::vector<CdxEntry>{{std::string(240, 'Z'), 7}}));
  }
}

// Writes an arbitrary page of the file.
void Scribble(const std::string& path, off_t at, const std::string& bytes) {
  int fd = open(path.c_str(), O_WRONLY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(pwrite(fd, bytes.data(), bytes.size(), at), ssize_t(bytes.size()));
  close(fd);
}

TEST_F(CdxTest, DamagedOrForeignFilesAreCorrupt) {
  {
    auto f = CreateFile();
    CdxTag* tag = *f->AddTag(Tag("K", 'C', 6, "K"));
    std::vector<CdxEntry> v;
    for (uint32_t r = 1; r <= 2000; ++r) {
      char b[8];
      std::snprintf(b, sizeof b, "%06u", r);
      v.push_back({b, r});
    }
    ASSERT_TRUE(tag->Build(v).ok());
  }
  const std::string good = path_ + ".good";
  fs::copy_file(path_, good);
  auto restore = [&] { fs::copy_file(good, path_, fs::copy_options::overwrite_existing); };
  struct Case {
    const char* what;
    off_t at;
    std::string bytes;
    bool at_open;  // found by Open rather than by walking
  };
  const Case cases[] = {
      {"foreign marker", 16, "FOXPRO!", true},
      {"other collation", 24, std::string("\1\2\3\4", 4), true},
      {"directory key length", 12, std::string("\x20\0", 2), true},
      {"tag root out of file", 1536, std::string("\0\0\0\x7f", 4), true},
      // The first leaf is at 3072 (2560 went to the free list).
      {"leaf type", 3072, std::string("\x09\0", 2), false},
      {"leaf key count", 3074, std::string("\xff\x0f", 2), false},
      {"leaf entries", 3072 + 24, std::string(12, '\xff'), false},
      {"sibling link", 3080, std::string("\0\x10\0\0", 4), false},
  };
  for (const Case& c : cases) {
    restore();
    Scribble(path_, c.at, c.bytes);
    auto f = CdxFile::Open(path_, true);
    if (c.at_open) {
      EXPECT_EQ(f.status().code(), StatusCode::kCorrupt) << c.what;
      continue;
    }
    ASSERT_TRUE(f.ok()) << c.what;
    EXPECT_EQ((*f)->Check().code(), StatusCode::kCorrupt) << c.what;
    // A walk either fails with Corrupt or returns what is in order.
    CdxTag* tag = (*f)->FindTag("K");
    auto first = tag->First();
    Result<bool> more = first.ok() ? Result<bool>(first->has_value())
                                   : Result<bool>(first.status());
    CdxEntry e = first.ok() ? first->value_or(CdxEntry{}) : CdxEntry{};
    std::string last;
    while (more.ok() && *more) {
      EXPECT_GT(e.key, last) << c.what;
      last = e.key;
      more = tag->Step(e);
    }
    EXPECT_EQ(more.status().code(), StatusCode::kCorrupt) << c.what;
  }
  // A separator made smaller than its child's last key sends a seek to the
  // wrong leaf: that is noticed, not answered.
  restore();
  {
    std::ifstream in(path_, std::ios::binary);
    in.seekg(1536);  // the tag header: its first 4 bytes are the root
    uint8_t b[4];
    in.read(reinterpret_cast<char*>(b), 4);
    const off_t root = b[0] | (b[1] << 8) | (b[2] << 16) | (off_t(b[3]) << 24);
    Scribble(path_, root + 12, "000000");
  }
  {
    auto f = CdxFile::Open(path_, true);
    ASSERT_TRUE(f.ok());
    CdxTag* tag = (*f)->FindTag("K");
    EXPECT_EQ(tag->SeekGE("000005").status().code(), StatusCode::kCorrupt);
    EXPECT_EQ((*tag->SeekGE("001999"))->recno, 1999u);
    EXPECT_EQ((*f)->Check().code(), StatusCode::kCorrupt);
  }
  restore();
  fs::resize_file(path_, 1000);
  EXPECT_EQ(CdxFile::Open(path_, true).status().code(), StatusCode::kCorrupt);
  EXPECT_EQ(CdxFile::Open(path_ + ".none", true).status().code(), StatusCode::kNotFound);
}

// Another process changes the file: a reader sees every change, and never a
// half-written one.
TEST_F(CdxTest, ReadersFollowChangesOfAnotherProcess) {
  auto f = CreateFile();
  CdxTag* tag = *f->AddTag(Tag("K", 'C', 6, "K"));
  ASSERT_TRUE(tag->Insert("000000", 1).ok());
  ASSERT_EQ(Forward(tag).size(), 1u);  // fills the reader's cache

  testpeers::Child child_guard;
  pid_t child = child_guard.Fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    auto w = CdxFile::Open(path_, false);
    if (!w.ok()) _exit(2);
    CdxTag* t = (*w)->FindTag("K");
    std::mt19937 rng(99);
    for (uint32_t r = 2; r <= 3000; ++r) {
      char b[8];
      std::snprintf(b, sizeof b, "%06u", unsigned(rng() % 1000000));
      if (!t->Insert(b, r).ok()) _exit(3);
    }
    if (!(*w)->AddTag(Tag("LATER", 'N', 8, "N")).ok()) _exit(4);
    _exit(0);
  }
  // Walk while the child writes: every walk is in order.
  int status = 0;
  size_t walks = 0;
  while (waitpid(child, &status, WNOHANG) == 0) {
    auto first = tag->First();
    Result<bool> more = first.ok() ? Result<bool>(first->has_value())
                                   : Result<bool>(first.status());
    CdxEntry e = first.ok() ? first->value_or(CdxEntry{}) : CdxEntry{};
    std::string last;
    while (more.ok() && *more) {
      ASSERT_GE(e.key, last);
      last = e.key;
      more = tag->Step(e);
    }
    ASSERT_TRUE(more.ok() || more.status().code() == StatusCode::kBusy)
        << more.status().ToString();
    ++walks;
  }
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_GT(walks, 0u);
  EXPECT_EQ(*tag->KeyCount(), 3000u);
  EXPECT_EQ(Forward(tag).size(), 3000u);
  ASSERT_TRUE(f->Refresh().ok());
  EXPECT_NE(f->FindTag("LATER"), nullptr);
  EXPECT_TRUE(f->Check().ok());
}

// Two processes write the same tags strictly in turn (a token passed
// through pipes, as the table engine's index lock serialises them): every
// change starts from pages the other process wrote since this one last
// looked, so a writer that kept pages cached from before loses entries.
TEST_F(CdxTest, WritersTakingTurnsSeeEachOthersChanges) {
  {
    auto f = CreateFile();
    ASSERT_TRUE(f->AddTag(Tag("K", 'C', 8, "K")).ok());
    ASSERT_TRUE(f->AddTag(Tag("N", 'N', 8, "N")).ok());
  }
  int to_second[2], to_first[2];
  ASSERT_EQ(pipe(to_second), 0);
  ASSERT_EQ(pipe(to_first), 0);
  auto writer = [&](uint32_t first) -> int {
    const bool starts = first == 1;
    int in = starts ? to_first[0] : to_second[0];
    int out = starts ? to_second[1] : to_first[1];
    auto f = CdxFile::Open(path_, false);
    if (!f.ok()) return 2;
    std::mt19937 rng(first);
    char token = 't';
    for (uint32_t r = first; r < first + 2000; r += 2) {
      if ((!starts || r != first) && read(in, &token, 1) != 1) return 3;
      char b[16];
      std::snprintf(b, sizeof b, "%08u", unsigned(rng() % 100000000));
      if (!(*f)->BeginUpdate().ok()) return 4;
      Status a = (*f)->FindTag("K")->Insert(b, r);
      Status c = (*f)->FindTag("N")->Insert(CdxNumericKey(double(rng() % 1000)), r);
      if (!(*f)->EndUpdate().ok() || !a.ok() || !c.ok()) return 5;
      if (write(out, &token, 1) != 1) return 6;
    }
    return 0;
  };
  testpeers::Child child_guard;
  pid_t child = child_guard.Fork();
  ASSERT_GE(child, 0);
  if (child == 0) _exit(writer(2));
  EXPECT_EQ(writer(1), 0);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  auto f = Reopen(true);
  for (const char* name : {"K", "N"}) {
    auto all = Forward(f->FindTag(name));
    EXPECT_EQ(all.size(), 2000u) << name;
    std::set<uint32_t> recnos;
    for (const CdxEntry& e : all) recnos.insert(e.recno);
    EXPECT_EQ(recnos.size(), 2000u) << name;
  }
  EXPECT_TRUE(f->Check().ok()) << f->Check().ToString();
  for (int fd : {to_second[0], to_second[1], to_first[0], to_first[1]}) close(fd);
}

TEST_F(CdxTest, ChangeLeftHalfWayIsCorruptForTheNextWriter) {
  auto f = CreateFile();
  CdxTag* tag = *f->AddTag(Tag("K", 'C', 6, "K"));
  ASSERT_TRUE(tag->Insert("AAAAAA", 1).ok());
  // A writer that died between its first and last write leaves the
  // counter odd.
  Scribble(path_, 8, std::string("\0\0\0\x07", 4));
  // Readers wait for the writer a moment, then give up.
  EXPECT_EQ(CdxFile::Open(path_, false).status().code(), StatusCode::kBusy);
  EXPECT_EQ(tag->Insert("BBBBBB", 2).code(), StatusCode::kCorrupt);
}

TEST_F(CdxTest, UpdatesGroupedInOnePairAreWrittenAtTheEnd) {
  auto f = CreateFile();
  CdxTag* a = *f->AddTag(Tag("A", 'C', 4, "A"));
  CdxTag* b = *f->AddTag(Tag("B", 'N', 8, "B"));
  ASSERT_TRUE(f->BeginUpdate().ok());
  for (uint32_t r = 1; r <= 500; ++r) {
    ASSERT_TRUE(a->Insert(CdxCharacterKey(std::to_string(r % 37), 4), r).ok());
    ASSERT_TRUE(b->Insert(CdxNumericKey(r * 1.5), r).ok());
  }
  EXPECT_EQ(*a->KeyCount(), 500u);  // the writer sees its own changes
  ASSERT_TRUE(f->EndUpdate().ok());
  auto g = Reopen(true);
  EXPECT_EQ(*g->FindTag("A")->KeyCount(), 500u);
  EXPECT_EQ(*g->FindTag("B")->KeyCount(), 500u);
  EXPECT_EQ(g->FindTag("A")->Insert("1   ", 9).code(), StatusCode::kPermissionDenied);
  EXPECT_TRUE(g->Check().ok());
}


std::string FileBytes(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}
void PutFileBytes(const std::string& path, const std::string& bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f << bytes;
}
uint32_t CounterOf(const std::string& path) {
  std::string b = FileBytes(path).substr(8, 4);
  return (uint32_t(uint8_t(b[0])) << 24) | (uint32_t(uint8_t(b[1])) << 16) |
         (uint32_t(uint8_t(b[2])) << 8) | uint8_t(b[3]);
}

// Runs fn in a child that KillAtWrite(k) ends; true when the kill came.
bool KilledAt(long k, const std::function<void()>& fn) {
  testpeers::Child child;
  pid_t pid = child.Fork();
  if (pid == 0) {
    KillAtWrite(k);
    fn();
    _exit(0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

std::vector<CdxEntry> Keys(int n, int salt) {
  std::vector<CdxEntry> v;
  for (int i = 1; i <= n; ++i) {
    char b[16];
    std::snprintf(b, sizeof b, "%08d", (i * 7919 + salt * 104729) % 100000000);
    v.push_back({b, uint32_t(i)});
  }
  return v;
}

std::vector<CdxEntry> Sorted(std::vector<CdxEntry> v) {
  std::sort(v.begin(), v.end(), [](const CdxEntry& a, const CdxEntry& b) {
    return a.key != b.key ? a.key < b.key : a.recno < b.recno;
  });
  return v;
}

// A writer killed before any write of a grouped change (a fault seam kills
// it at the k-th write, for every k) leaves either the old file untouched
// (k = 1: nothing written yet) or the counter odd: the counter becomes even
// only after the last page, so no kill leaves an even counter over a tree
// that is half old and half new.
TEST_F(CdxTest, AWriterKilledAtAnyWriteLeavesTheOldFileOrTheMark) {
  {
    auto f = CreateFile();
    CdxTag* k = *f->AddTag(Tag("K", 'C', 8, "K"));
    ASSERT_TRUE(k->Build(Keys(3000, 1)).ok());
    ASSERT_TRUE(f->AddTag(Tag("N", 'N', 8, "N")).ok());
  }
  const std::string before = FileBytes(path_);
  const std::vector<CdxEntry> old_k = Sorted(Keys(3000, 1));
  auto change = [&] {
    auto f = CdxFile::Open(path_, false);
    if (!f.ok()) return;
    CdxTag* k = (*f)->FindTag("K");
    CdxTag* n = (*f)->FindTag("N");
    if (!(*f)->BeginUpdate().ok()) return;
    for (const CdxEntry& e : Keys(400, 2)) {
      (void)k->Insert(e.key, e.recno + 5000);
      (void)n->Insert(CdxNumericKey(e.recno), e.recno);
    }
    for (int i = 0; i < 300; ++i) (void)k->Remove(old_k[i * 10].key, old_k[i * 10].recno);
    (void)(*f)->EndUpdate();
  };
  long start = WritesSeen();
  change();
  const long writes = WritesSeen() - start;
  ASSERT_GT(writes, 20);
  const std::string after = FileBytes(path_);
  for (long k = 1; k <= writes; ++k) {
    SCOPED_TRACE("killed before write " + std::to_string(k) + " of " + std::to_string(writes));
    PutFileBytes(path_, before);
    ASSERT_TRUE(KilledAt(k, change));
    auto g = CdxFile::Open(path_, false, true);
    ASSERT_TRUE(g.ok()) << g.status().ToString();
    if (k == 1) {
      EXPECT_FALSE((*g)->HalfChanged());
      EXPECT_EQ(FileBytes(path_), before);
    } else {
      ASSERT_TRUE((*g)->HalfChanged()) << "counter " << CounterOf(path_);
    }
  }
  PutFileBytes(path_, after);
}

// A file a dead writer left half-changed is rebuilt in place: the tags keep
// their definitions and the handles another user of the file holds; a
// repair killed at any of its own writes leaves the mark and readable
// definitions, so the next repair succeeds.
TEST_F(CdxTest, HalfChangedFileIsRebuiltInPlaceEvenWhenTheRepairIsKilled) {
  auto f = CreateFile();
  CdxTag* a = *f->AddTag(Tag("A", 'C', 8, "UPPER(NOME)", "!DELETED()"));
  CdxTag* b = *f->AddTag(Tag("B", 'N', 8, "VALOR"));
  ASSERT_TRUE(a->Build(Keys(2000, 3)).ok());
  // A writer dies half-way through a change.
  ASSERT_TRUE(KilledAt(1 << 30, [&] {
    auto w = CdxFile::Open(path_, false);
    if (!w.ok() || !(*w)->BeginUpdate().ok()) return;
    for (const CdxEntry& e : Keys(300, 4)) (void)(*w)->FindTag("A")->Insert(e.key, e.recno);
    (void)(*w)->FindTag("B")->Insert(CdxNumericKey(1), 1);
    raise(SIGKILL);
  }));
  ASSERT_EQ(CounterOf(path_) % 2, 1u);
  EXPECT_EQ(CdxFile::Open(path_, false).status().code(), StatusCode::kBusy);
  const std::string damaged = FileBytes(path_);
  std::vector<CdxEntry> numbers;
  for (uint32_t r = 1; r <= 700; ++r) numbers.push_back({CdxNumericKey(r % 50), r});
  auto repair = [&](CdxFile& g) -> Status {
    VND_RETURN_IF_ERROR(g.BeginRepair());
    VND_RETURN_IF_ERROR(g.FindTag("A")->Build(Keys(1500, 5)));
    VND_RETURN_IF_ERROR(g.FindTag("B")->Build(numbers));
    return g.EndUpdate();
  };
  long start = WritesSeen();
  {
    auto g = CdxFile::Open(path_, false, true);
    ASSERT_TRUE(g.ok()) << g.status().ToString();
    ASSERT_TRUE(repair(**g).ok());
  }
  const long writes = WritesSeen() - start;
  ASSERT_GT(writes, 10);
  for (long k = 1; k <= writes; ++k) {
    SCOPED_TRACE("repair killed before write " + std::to_string(k) + " of " +
                 std::to_string(writes));
    PutFileBytes(path_, damaged);
    ASSERT_TRUE(KilledAt(k, [&] {
      auto g = CdxFile::Open(path_, false, true);
      if (g.ok()) (void)repair(**g);
    }));
    auto g = CdxFile::Open(path_, false, true);
    ASSERT_TRUE(g.ok()) << g.status().ToString();
    ASSERT_TRUE((*g)->HalfChanged());
    ASSERT_EQ((*g)->tags().size(), 2u);
    EXPECT_EQ((*g)->tags()[0]->info().key_expr, "UPPER(NOME)");
    EXPECT_EQ((*g)->tags()[0]->info().for_expr, "!DELETED()");
    EXPECT_EQ((*g)->tags()[1]->info().key_type, 'N');
    ASSERT_TRUE(repair(**g).ok());
    EXPECT_FALSE((*g)->HalfChanged());
    EXPECT_TRUE((*g)->Check().ok()) << (*g)->Check().ToString();
  }
  // The first user's handles follow the rebuilt file.
  EXPECT_EQ(f->FindTag("A"), a);
  EXPECT_EQ(Forward(a), Sorted(Keys(1500, 5)));
  EXPECT_EQ(*b->KeyCount(), 700u);
  EXPECT_TRUE(f->Check().ok());
}

// A reload that fails half-way (a tag header another process is writing,
// here one that is damaged) keeps every tag handle where it was: the
// handles stay valid and work again once the file reads well.
TEST_F(CdxTest, TagHandlesSurviveAReloadThatFails) {
  auto f = CreateFile();
  CdxTag* k = *f->AddTag(Tag("K", 'C', 6, "K"));
  ASSERT_TRUE(f->AddTag(Tag("L", 'C', 6, "L")).ok());
  ASSERT_TRUE(k->Insert("000001", 1).ok());
  std::string bytes = FileBytes(path_);
  size_t second = bytes.find("VNDTAG1", bytes.find("VNDTAG1") + 1);
  ASSERT_NE(second, std::string::npos);
  auto bump = [&] {
    uint32_t c = CounterOf(path_) + 2;
    std::string b = {char(c >> 24), char(c >> 16), char(c >> 8), char(c)};
    Scribble(path_, 8, b);
  };
  Scribble(path_, off_t(second), "XXXXXXX");
  bump();
  EXPECT_EQ(k->First().status().code(), StatusCode::kCorrupt);
  EXPECT_EQ(f->FindTag("K"), k);
  EXPECT_EQ(f->tags().size(), 2u);
  Scribble(path_, off_t(second), "VNDTAG1");
  bump();
  auto e = k->First();
  ASSERT_TRUE(e.ok()) << e.status().ToString();
  ASSERT_TRUE(e->has_value());
  EXPECT_EQ((*e)->recno, 1u);
  EXPECT_EQ(f->FindTag("K"), k);
}

std::string NumberedKey(uint32_t v) {
  char b[32];
  std::snprintf(b, sizeof b, "K%019u", v);
  return b;
}

// Counting a tag's keys (done when a table opens, to find entries past its
// end) reads every leaf, but keeps none of them: a big index would
// otherwise stay in memory, page by page, for as long as the table is
// open. Seeks keep what they read, as before.
TEST_F(CdxTest, CountingKeysKeepsNoLeafInMemory) {
  constexpr uint32_t kN = 4000;  // about a hundred leaves
  auto f = CreateFile();
  CdxTag* tag = *f->AddTag(Tag("K", 'C', 20, "K"));
  ASSERT_TRUE(f->BeginUpdate().ok());
  for (uint32_t i = 0; i < kN; ++i)
    ASSERT_TRUE(tag->Insert(NumberedKey(i), i + 1).ok());
  ASSERT_TRUE(f->EndUpdate().ok());
  f = Reopen();
  tag = f->FindTag("K");
  const size_t opened = f->KeptPages();
  auto count = tag->KeyCount();
  ASSERT_TRUE(count.ok());
  EXPECT_EQ(*count, kN);
  const size_t leaves = fs::file_size(path_) / 512;
  EXPECT_LE(f->KeptPages(), opened + 8) << "of " << leaves << " pages";
  CdxEntry e;
  for (uint32_t i = 0; i < kN; i += 40)
    ASSERT_TRUE(*tag->SeekGEInto(NumberedKey(i), 0, e));
  EXPECT_GE(f->KeptPages(), opened + 50);
}

// The page caches and the decoded nodes of all open index files draw on
// one limit each: two big files read through keep no more than one would.
TEST_F(CdxTest, OpenFilesShareOneCacheLimit) {
  const uint32_t saved_pages = cdx_internal::PageCacheLimit();
  cdx_internal::PageCacheLimit() = 64;
  cdx_internal::DecodedNodeLimit() = 20;
  constexpr uint32_t kN = 4000;  // about a hundred leaves
  std::vector<std::unique_ptr<CdxFile>> files;
  for (const char* name : {"A.CDX", "B.CDX"}) {
    auto f = CdxFile::Create((dir_ / name).string());
    ASSERT_TRUE(f.ok());
    CdxTag* tag = *(*f)->AddTag(Tag("K", 'C', 20, "K"));
    ASSERT_TRUE((*f)->BeginUpdate().ok());
    for (uint32_t i = 0; i < kN; ++i)
      ASSERT_TRUE(tag->Insert(NumberedKey(i), i + 1).ok());
    ASSERT_TRUE((*f)->EndUpdate().ok());
    auto reopened = CdxFile::Open((dir_ / name).string(), false);
    ASSERT_TRUE(reopened.ok());
    files.push_back(std::move(*reopened));
  }
  for (auto& f : files) {
    CdxTag* tag = f->FindTag("K");
    CdxEntry e;
    for (uint32_t i = 0; i < kN; i += 10) {
      auto found = tag->SeekGEInto(NumberedKey(i), 0, e);
      ASSERT_TRUE(found.ok() && *found);
      ASSERT_EQ(e.recno, i + 1);
    }
  }
  // Interior nodes and tag headers are always kept decoded: a few a file.
  EXPECT_LE(files[0]->KeptPages() + files[1]->KeptPages(), 64u + 20u + 12u);
  EXPECT_GE(files[0]->KeptPages() + files[1]->KeptPages(), 64u);
  files.clear();
  cdx_internal::PageCacheLimit() = saved_pages;
}

// A reader keeps the pages it read (raw and decoded) while the change
// counter stays where it was. Another handle of the file (the same as
// another process) rewrites every key in place, so the pages keep their
// offsets and the file its size: a reader that kept any page from before
// the change answers with an old key.
TEST_F(CdxTest, ReadersServeNoPageCachedBeforeAnotherHandlesChange) {
  // Leaves read raw (past the limit of decoded nodes), and kept decoded.
  for (size_t limit : {size_t(4), saved_limit_}) {
    SCOPED_TRACE(limit);
    cdx_internal::DecodedNodeLimit() = limit;
    constexpr uint32_t kN = 4000;  // about a hundred leaves
    auto f = CreateFile();
    CdxTag* tag = *f->AddTag(Tag("K", 'C', 20, "K"));
    // Inserted one by one, so the leaves are split half full and the change
    // below fits in every page where it stands.
    ASSERT_TRUE(f->BeginUpdate().ok());
    for (uint32_t i = 0; i < kN; ++i) {
      ASSERT_TRUE(tag->Insert(NumberedKey(2 * i), i + 1).ok());
    }
    ASSERT_TRUE(f->EndUpdate().ok());
    f = Reopen();  // nothing decoded yet
    tag = f->FindTag("K");

    std::vector<uint32_t> order(kN);
    for (uint32_t i = 0; i < kN; ++i) order[i] = i;
    std::shuffle(order.begin(), order.end(), std::mt19937(7));
    auto seek_all = [&](uint32_t add) {
      CdxEntry e;
      for (uint32_t i : order) {
        auto found = tag->SeekGEInto(NumberedKey(2 * i), 0, e);
        ASSERT_TRUE(found.ok()) << found.status().ToString();
        ASSERT_TRUE(*found);
        ASSERT_EQ(e.key, NumberedKey(2 * i + add)) << "seek " << i;
        ASSERT_EQ(e.recno, i + 1);
      }
    };
    seek_all(0);  // every page read once, the last leaves decoded
    ASSERT_EQ(Stepping(tag, true).size(), kN);

    const auto size = fs::file_size(path_);
    auto other = Reopen();
    ASSERT_NE(other, nullptr);
    CdxTag* w = other->FindTag("K");
    ASSERT_TRUE(other->BeginUpdate().ok());
    for (uint32_t i = 0; i < kN; ++i) {
      ASSERT_TRUE(w->Remove(NumberedKey(2 * i), i + 1).ok());
      ASSERT_TRUE(w->Insert(NumberedKey(2 * i + 1), i + 1).ok());
    }
    ASSERT_TRUE(other->EndUpdate().ok());
    ASSERT_EQ(fs::file_size(path_), size)
        << "pages moved: the test proves nothing";

    seek_all(1);
    auto walked = Stepping(tag, true);
    ASSERT_EQ(walked.size(), kN);
    for (uint32_t i = 0; i < kN; ++i) {
      EXPECT_EQ(walked[i].key, NumberedKey(2 * i + 1));
    }
  }
}

// A step inside the leaf of the entry handed out last reads no page: it
// trusts the decoded leaf while the counter and the handle's generation of
// decoded nodes stay put. Between two such steps another handle (as another
// process would) or the reader's own handle removes the entry before the
// current one and the entry the next step would give: the next step skips
// both. A reader that kept its leaf across another handle's change answers
// with the removed entry; one that kept its position across its own change
// (the leaf shrinks in place) skips one entry too many.
TEST_F(CdxTest, StepsInsideALeafSeeChangesMadeBetweenThem) {
  struct Case {
    size_t limit;  // 0: the leaf decoded into the ring, else kept decoded
    bool own;
    bool forward;
  };
  for (const Case& c : {Case{0, false, true}, Case{0, true, true},
                        Case{0, false, false}, Case{0, true, false},
                        Case{4096, false, true}, Case{4096, true, false}}) {
    SCOPED_TRACE(testing::Message() << "limit " << c.limit << " own " << c.own
                                    << " forward " << c.forward);
    cdx_internal::DecodedNodeLimit() = c.limit;
    constexpr uint32_t kN = 10;  // one leaf
    {
      auto f = CreateFile();
      CdxTag* t = *f->AddTag(Tag("K", 'C', 20, "K"));
      for (uint32_t i = 0; i < kN; ++i) {
        ASSERT_TRUE(t->Insert(NumberedKey(i), i + 1).ok());
      }
    }
    auto f = Reopen();
    CdxTag* tag = f->FindTag("K");
    auto start = c.forward ? tag->First() : tag->Last();
    ASSERT_TRUE(start.ok() && start->has_value());
    CdxEntry at = **start;
    // Two steps: the second starts from a decoded leaf.
    const int dir = c.forward ? 1 : -1;
    uint32_t i = c.forward ? 0 : kN - 1;
    for (int s = 0; s < 2; ++s) {
      auto more = tag->Step(at, c.forward);
      ASSERT_TRUE(more.ok() && *more);
      i += dir;
      ASSERT_EQ(at.key, NumberedKey(i));
      ASSERT_EQ(at.recno, i + 1);
    }
    std::unique_ptr<CdxFile> other = c.own ? nullptr : Reopen();
    CdxTag* w = c.own ? tag : other->FindTag("K");
    for (uint32_t gone : {i - dir, i + dir}) {
      ASSERT_TRUE(w->Remove(NumberedKey(gone), gone + 1).ok());
    }
    auto more = tag->Step(at, c.forward);
    ASSERT_TRUE(more.ok()) << more.status().ToString();
    ASSERT_TRUE(*more);
    i += 2 * dir;
    EXPECT_EQ(at.key, NumberedKey(i));
    EXPECT_EQ(at.recno, i + 1);
    more = tag->Step(at, c.forward);
    ASSERT_TRUE(more.ok() && *more);
    i += dir;
    EXPECT_EQ(at.key, NumberedKey(i));
    EXPECT_EQ(at.recno, i + 1);
  }
}

// The handle's own changes: after more changed nodes than the decoded
// cache holds, that cache is dropped while the raw pages stay, so every
// page the handle wrote must have left the raw cache with its write.
TEST_F(CdxTest, OwnChangesReplaceTheRawPagesOfTheirLeaves) {
  constexpr uint32_t kN = 20000;  // long keys: a few entries per leaf
  auto f = CreateFile();
  CdxTag* tag = *f->AddTag(Tag("K", 'C', 200, "K"));
  std::vector<CdxEntry> entries;
  std::mt19937 rng(11);
  for (uint32_t i = 0; i < kN; ++i) {
    std::string k = NumberedKey(i);
    while (k.size() < 200) k += char('A' + rng() % 26);
    entries.push_back({k, i + 1});
  }
  ASSERT_TRUE(tag->Build(entries).ok());
  CdxEntry e;
  for (const CdxEntry& x : entries) {
    auto found = tag->SeekGEInto(x.key, 0, e);
    ASSERT_TRUE(found.ok() && *found);
    ASSERT_EQ(e, x);
  }
  for (uint32_t i = 0; i < kN; i += 2) {
    ASSERT_TRUE(tag->Remove(entries[i].key, entries[i].recno).ok());
  }
  for (uint32_t i = 0; i < kN; ++i) {
    auto found = tag->SeekGEInto(entries[i].key, 0, e);
    ASSERT_TRUE(found.ok()) << found.status().ToString();
    ASSERT_TRUE(*found);
    ASSERT_EQ(e, entries[i % 2 ? i : i + 1]) << "seek " << i;
  }
  EXPECT_TRUE(f->Check().ok());
}


// Long keys that share long prefixes, as the objects of processes do: an
// interior node holds only two entries, and one at a time inserts must
// still give a tree of logarithmic depth.
enum class InsertOrder { kAscending, kDescending, kRandom };

class CdxLongKeyTest : public CdxTest,
                       public ::testing::WithParamInterface<InsertOrder> {};

// Levels of the tree of the only tag of the file at `path`, and its leaves.
struct TreeShape {
  int depth = 0;
  int leaves = 0;
};

TreeShape ShapeOfOnlyTag(const std::string& path, int key_len) {
  using namespace cdx_internal;
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                             std::istreambuf_iterator<char>());
  const auto file_end = uint32_t(bytes.size());
  auto node_at = [&](uint32_t off, const KeyCodec& codec) {
    Node n;
    EXPECT_LE(off + kPageSize, file_end);
    if (off + kPageSize > file_end) return n;
    Status s = DecodeNode(bytes.data() + off, off, codec, file_end, n);
    EXPECT_TRUE(s.ok()) << s.ToString();
    return n;
  };
  const KeyCodec names = KeyCodec::For('C', kCdxMaxTagName, false);
  Node directory = node_at(Le32(bytes.data()), names);
  EXPECT_EQ(directory.n(), 1);
  if (directory.n() != 1) return {};
  const uint32_t header = directory.recnos[0];
  const KeyCodec codec = KeyCodec::For('C', key_len, true);
  TreeShape shape;
  Node node = node_at(Le32(bytes.data() + header), codec);
  for (shape.depth = 1; !node.leaf && shape.depth < 1000; ++shape.depth) {
    node = node_at(node.children.at(0), codec);
  }
  for (shape.leaves = 1; node.right != kNoPage; ++shape.leaves) {
    node = node_at(node.right, codec);
  }
  return shape;
}

TEST_P(CdxLongKeyTest, OneByOneInsertsOfLongSimilarKeysKeepTheTreeShallow) {
  constexpr int kKeyLen = 200;
  constexpr int kCount = 3000;
  const char* const kOffices[] = {"ADMINISTRACAO", "EDUCACAO", "SAUDE",
                                  "OBRAS E SERVICOS URBANOS"};
  std::vector<CdxEntry> entries;
  for (int i = 0; i < kCount; ++i) {
    std::string text =
        std::string("AQUISICAO DE MATERIAL DE EXPEDIENTE PARA A SECRETARIA "
                    "MUNICIPAL DE ") +
        kOffices[i % 4] +
        " DESTINADO AO ATENDIMENTO DAS NECESSIDADES DOS SETORES "
        "ADMINISTRATIVOS DURANTE O EXERCICIO CORRENTE ";
    char number[16];
    std::snprintf(number, sizeof number, "%06d", (i * 7919) % 1000000);
    text += number;
    entries.push_back({CdxCharacterKey(text, kKeyLen), uint32_t(i + 1)});
  }
  const Model m{'C', entries};
  std::vector<CdxEntry> order = m.Sorted();
  if (GetParam() == InsertOrder::kDescending) {
    std::reverse(order.begin(), order.end());
  } else if (GetParam() == InsertOrder::kRandom) {
    std::mt19937 rng(7);
    std::shuffle(order.begin(), order.end(), rng);
  }

  auto f = CreateFile();
  CdxTag* tag = *f->AddTag(Tag("OBJETO", 'C', kKeyLen, "LEFT(OBJETO,200)"));
  for (const CdxEntry& e : order) {
    Status s = tag->Insert(e.key, e.recno);
    ASSERT_TRUE(s.ok()) << s.ToString();
  }
  ASSERT_TRUE(f->Check(kCount).ok()) << f->Check(kCount).ToString();
  for (const CdxEntry& e : entries) {
    auto found = tag->SeekGE(e.key, e.recno);
    ASSERT_TRUE(found.ok()) << found.status().ToString();
    ASSERT_TRUE(found->has_value());
    ASSERT_EQ(**found, e);
  }
  EXPECT_EQ(Forward(tag), m.Sorted());
  f.reset();

  // Interior nodes hold two entries; a tree filled to half of them on
  // average or better has at most log1.5(leaves) interior levels.
  const TreeShape shape = ShapeOfOnlyTag(path_, kKeyLen);
  RecordProperty("depth", shape.depth);
  RecordProperty("leaves", shape.leaves);
  ASSERT_GT(shape.leaves, 1);
  const int bound = 1 + int(std::ceil(std::log(shape.leaves) / std::log(1.5)));
  EXPECT_LE(shape.depth, bound) << shape.leaves << " leaves";
}

INSTANTIATE_TEST_SUITE_P(Orders, CdxLongKeyTest,
                         ::testing::Values(InsertOrder::kAscending,
                                           InsertOrder::kDescending,
                                           InsertOrder::kRandom),
                         [](const auto& info) -> std::string {
                           switch (info.param) {
                             case InsertOrder::kAscending: return "Ascending";
                             case InsertOrder::kDescending: return "Descending";
                             case InsertOrder::kRandom: return "Random";
                           }
                           return "";
                         });

}  // namespace
}  // namespace vendarim::dbf
