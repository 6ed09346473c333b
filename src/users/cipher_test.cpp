#include "users/cipher.h"

#include <gtest/gtest.h>

#include <random>

namespace vendarim::users {
namespace {

std::string Hex(const std::string& s) {
  static const char* d = "0123456789abcdef";
  std::string out;
  for (unsigned char c : s) {
    out += d[c >> 4];
    out += d[c & 15];
  }
  return out;
}

// Vectors worked through the three steps by hand and by a separate
// rendering of the algorithm. "a" under "K": the permutation of one byte is
// the identity; 0x61 rotated left by 3 within its own block is 0x0B, XOR 'K'
// gives 0x40; a one-byte key gives every seed 1, whose step has a zero low
// byte, so 0x40 is the stored byte.
struct Vector {
  const char* text;
  const char* key;
  const char* hex;
};
const Vector kVectors[] = {
    {"a", "K", "40"},
    {"ab", "KEY", "b30f"},
    {"SENHA     ", "ABCDEFGH", "a3a6bad6e412a295ada3"},
    {"1234567890", "ZQXWVUTS", "ace38a255908b81561b9"},
    {"          ", "ABCDEFGH", "388dc995ec12a296ada3"},
    {"hello world, password!", "BBAQ", "27c78ac2fb413a2a448c76c2c1a4a65139f9dac285c8"},
    {"xxxxxxxxxxxxxxxxxxxxxxxxxxxxxx", "AAAAAAAA",
     "372dcf50c8b90a63372dcf502f57e6eb0aba0a8f2f57e6eb6622f7740a66"},
};

TEST(CipherTest, FixedVectors) {
  for (const Vector& v : kVectors) {
    Result<std::string> enc = Encipher(v.text, v.key);
    ASSERT_TRUE(enc.ok());
    EXPECT_EQ(Hex(*enc), v.hex) << v.text << " / " << v.key;
    EXPECT_EQ(*Decipher(*enc, v.key), v.text);
  }
}

// A 300-byte key (byte i = (7i + 3) mod 256): only its first 256 bytes
// count, and the 30-byte text is a single block of each step.
TEST(CipherTest, FixedVectorOfALongKey) {
  std::string key;
  for (int i = 0; i < 300; ++i) key += static_cast<char>((i * 7 + 3) % 256);
  std::string text = "SENHA12345SENHA12345SENHA12345";
  Result<std::string> enc = Encipher(text, key);
  ASSERT_TRUE(enc.ok());
  EXPECT_EQ(Hex(*enc), "1952cf13328a8ee6bdec825709dc087010f5c88724689e654677a8228eb4");
  EXPECT_EQ(*Decipher(*enc, key), text);
}

TEST(CipherTest, OrderTableIsTheExchangeProcedure) {
  struct Case {
    const char* key;
    std::vector<int> order;
  } cases[] = {
      {"CAB", {1, 2, 0}},
      {"ABCDEFGH", {0, 1, 2, 3, 4, 5, 6, 7}},
      // A smaller byte after two equal ones puts the later equal position first.
      {"BBA", {2, 1, 0}},
      {"BBAB", {2, 1, 0, 3}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(OrderTable(c.key, static_cast<int>(std::string_view(c.key).size())), c.order) << c.key;
  }
}

TEST(CipherTest, StepFunctionAndSeeds) {
  EXPECT_EQ(AdlerFromZero(""), 0u);
  EXPECT_EQ(AdlerFromZero("a"), (97u << 16) | 97u);
  // Low half: high * 65521^2 mod 2^16 = high * 225; high half from the low.
  EXPECT_EQ(StreamStep(0x00010000u) & 0xFFFF, 225u);
  EXPECT_EQ(StreamStep(1u), 0xFFE20000u);
}

// Every text length from 1 to 300 against keys of the lengths where the
// block and seed rules change, and every key length from 1 to 300 against
// texts shorter than, equal to and longer than the key. Keys with repeated
// bytes exercise the order table's exchanges.
TEST(CipherTest, RoundTripsForAllLengthsAndKeys) {
  std::mt19937 rng(7);
  auto random_bytes = [&rng](int n, int alphabet) {
    std::string s(n, '\0');
    for (char& c : s) c = static_cast<char>(rng() % alphabet);
    return s;
  };
  auto check = [&](int n, int l) {
    for (int alphabet : {256, 3}) {
      std::string text = random_bytes(n, 256), key = random_bytes(l, alphabet);
      Result<std::string> enc = Encipher(text, key);
      ASSERT_TRUE(enc.ok());
      ASSERT_EQ(enc->size(), text.size());
      ASSERT_EQ(*Decipher(*enc, key), text) << n << "/" << l << "/" << alphabet;
    }
  };
  for (int n = 1; n <= 300; ++n) {
    for (int l : {1, 2, 3, 4, 5, 8, 11, 12, 13, 257}) check(n, l);
  }
  for (int l = 1; l <= 300; ++l) {
    for (int n : {1, 10, 12, 13, l - 1, l, l + 1, 299, 300}) {
      if (n >= 1) check(n, l);
    }
  }
}

TEST(CipherTest, OnlyTheFirst256KeyBytesCount) {
  std::string key(256, 'K');
  std::string longer = key + "whatever follows";
  EXPECT_EQ(*Encipher("PASSWORD12", key), *Encipher("PASSWORD12", longer));
}

TEST(CipherTest, AnotherKeyGivesOtherBytes) {
  std::string enc = *Encipher("SENHA     ", "ABCDEFGH");
  EXPECT_NE(*Decipher(enc, "ABCDEFGI"), "SENHA     ");
}

TEST(CipherTest, EmptyKeyIsAnError) {
  EXPECT_EQ(Encipher("SENHA", "").status().code(), StatusCode::kInvalidArgument);
  EXPECT_EQ(Decipher("SENHA", "").status().code(), StatusCode::kInvalidArgument);
}

}  // namespace
}  // namespace vendarim::users
