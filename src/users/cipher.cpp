/*
 * Enciphers and deciphers password text with a key, keeping its length. Encipher rejects an empty
 * key, cuts the key to 256 bytes, and copies the text. It then runs a block permutation, a
 * rotate-and-XOR pass and a key-stream XOR on that copy. Decipher runs the inverses of these steps
 * in reverse order; the stream XOR is its own inverse. Every step works in place on one byte
 * string and only reads the key, so both calls must get the same key byte for byte.
 */
#include "users/cipher.h"

#include <algorithm>

namespace vendarim::users {

namespace {

using Bytes = std::string;

std::string_view UsableKey(std::string_view key) {
  return key.substr(0, std::min<size_t>(key.size(), 256));
}

unsigned char At(std::string_view s, size_t i) { return static_cast<unsigned char>(s[i]); }

// Step 1: within each block, byte i goes to position order[i]
// (inverse: byte i takes the byte found at order[i]).
void PermuteBlock(Bytes& text, size_t start, size_t size, std::string_view key, bool inverse) {
  if (size == 0) return;
  // Only the first size key bytes are ranked, whichever block this is; Permute keeps size no
  // larger than the key.
  std::vector<int> order = OrderTable(key, static_cast<int>(size));
  Bytes block = text.substr(start, size);
  for (size_t i = 0; i < size; ++i) {
    if (inverse) {
      text[start + i] = block[order[i]];
    } else {
      text[start + order[i]] = block[i];
    }
  }
}

void Permute(Bytes& text, std::string_view key, bool inverse) {
  const size_t n = text.size();
  const size_t m = std::min(key.size(), n);
  if (m == 0) return;
  // With a 10-byte text and an 8-byte key, m is 8 and full is 8. That gives one block of 8, then a
  // 2-byte tail ranked by the first two key bytes.
  const size_t full = m * (n / m);
  for (size_t start = 0; start < full; start += m) PermuteBlock(text, start, m, key, inverse);
  PermuteBlock(text, full, n - full, key, inverse);
}

// Step 2: rotate each key-sized block left by 3 bits as one bit string,
// then XOR byte j of the block with key byte j.
void RotateXor(Bytes& text, std::string_view key, bool inverse) {
  const size_t size = key.size();
  for (size_t start = 0; start < text.size(); start += size) {
    // A 10-byte text under an 8-byte key gives blocks of 8 and 2; the short block rotates within
    // its own k bytes and meets only the first k key bytes.
    const size_t k = std::min(size, text.size() - start);
    unsigned char* b = reinterpret_cast<unsigned char*>(&text[start]);
    if (!inverse) {
      // The first byte is saved because it is overwritten before the last byte needs its top three
      // bits; every other b[j+1] is still unrotated when read.
      const unsigned char first = b[0];
      for (size_t j = 0; j < k; ++j) {
        const unsigned char next = (j + 1 < k) ? b[j + 1] : first;
        b[j] = static_cast<unsigned char>((b[j] << 3) | (next >> 5));
      }
      for (size_t j = 0; j < k; ++j) b[j] ^= At(key, j);
    } else {
      for (size_t j = 0; j < k; ++j) b[j] ^= At(key, j);
      // Going backwards, each b[j-1] is still rotated when read, and the saved last byte supplies
      // the bits that wrap into the first.
      const unsigned char last = b[k - 1];
      for (size_t j = k; j-- > 0;) {
        const unsigned char prev = (j > 0) ? b[j - 1] : last;
        b[j] = static_cast<unsigned char>((b[j] >> 3) | (prev << 5));
      }
    }
  }
}

// Step 3: XOR with a stream of three 32-bit words, 12 bytes per round.
void StreamXor(Bytes& text, std::string_view key) {
  const size_t len = key.size();
  unsigned w[3] = {
      len >= 2 ? AdlerFromZero(key.substr(0, len - 2)) : 1u,
      len >= 4 ? AdlerFromZero(key.substr(2, len - 4)) : 1u,
      len >= 2 ? AdlerFromZero(key.substr(1, len - 2)) : 1u,
  };
  // Seeds are stepped once before any byte is XORed. A key shorter than 2 bytes gives seed 1 for
  // all three words.
  for (unsigned& word : w) word = StreamStep(word);
  for (size_t start = 0; start < text.size(); start += 12) {
    const size_t k = std::min<size_t>(12, text.size() - start);
    for (size_t j = 0; j < k; ++j) {
      // In each round, bytes 0-3 take w[0] from its low byte up, bytes 4-7 take w[1], and bytes
      // 8-11 take w[2]. The words advance only after a full 12-byte round, which only a final
      // short tail lacks.
      const unsigned word = w[j / 4];
      text[start + j] = static_cast<char>(At(text, start + j) ^ ((word >> (8 * (j % 4))) & 0xFF));
    }
    if (k == 12) {
      for (unsigned& word : w) word = StreamStep(word);
    }
  }
}

Status CheckKey(std::string_view key) {
  if (key.empty()) return InvalidArgument("chave de senhas vazia");
  return Status::Ok();
}

}  // namespace

std::vector<int> OrderTable(std::string_view key, int count) {
  std::vector<int> p(count);
  for (int i = 0; i < count; ++i) p[i] = i;
  for (int i = 0; i < count; ++i) {
    for (int j = i + 1; j < count;) {
      if (At(key, p[j]) < At(key, p[i])) {
        std::swap(p[i], p[j]);
        // Each swap restarts j at i+1. For example, BBA ranks as 2,1,0: the two equal B positions
        // come out in reverse order.
        j = i + 1;
      } else {
        ++j;
      }
    }
  }
  return p;
}

unsigned AdlerFromZero(std::string_view bytes) {
  unsigned s1 = 0, s2 = 0;
  for (char c : bytes) {
    s1 = (s1 + static_cast<unsigned char>(c)) % 65521;
    s2 = (s2 + s1) % 65521;
  }
  // Both sums stay below 65521, so the packed value fits in 32 bits.
  return s2 * 65536u + s1;
}

unsigned StreamStep(unsigned x) {
  constexpr unsigned kQ = 65521u * 65521u;
  const unsigned high = x >> 16;
  const unsigned low = x & 0xFFFF;
  // Products wrap modulo 2^32, and 65521 squared is below 2^32. The new low half comes from the
  // old high half, and the new high half from the old low half.
  const unsigned new_low = (high * kQ) & 0xFFFF;
  const unsigned new_high = ((low * kQ) >> 16) & 0xFFFF;
  return (new_high << 16) | new_low;
}

Result<std::string> Encipher(std::string_view text, std::string_view key) {
  VND_RETURN_IF_ERROR(CheckKey(key));
  key = UsableKey(key);
  Bytes out(text);
  Permute(out, key, false);
  RotateXor(out, key, false);
  StreamXor(out, key);
  return out;
}

Result<std::string> Decipher(std::string_view text, std::string_view key) {
  VND_RETURN_IF_ERROR(CheckKey(key));
  key = UsableKey(key);
  Bytes out(text);
  // The stream XOR undoes itself, so it runs first here, just as it ran last in Encipher.
  StreamXor(out, key);
  RotateXor(out, key, true);
  Permute(out, key, true);
  return out;
}

bool DeciphersIntoField(std::string_view stored, std::string_view key) {
  auto plain = Decipher(stored, key);
  // An empty stored value passes under any non-empty key; an empty key always fails.
  return plain.ok() && std::all_of(plain->begin(), plain->end(), [](char c) {
           return static_cast<unsigned char>(c) >= 32;
         });
}

}  // namespace vendarim::users
