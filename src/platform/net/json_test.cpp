/*
 * Checks DecodeJson on a reply shaped like a company-register record, on scalars with escapes and
 * decimal counts, on a base64 PDF carried in a string, and on malformed or overly deep text. Text
 * values are compared against _cp literals, so they are checked after conversion to code page 850.
 */
#include "net/json.h"

#include <gtest/gtest.h>

#include "base/cp850.h"
#include "net/base64.h"

namespace vendarim::net {
namespace {

using namespace vendarim::literals;

TEST(JsonTest, CompanyRecordBecomesNestedMaps) {
  // The shape of a company-register reply, UTF-8 as the service sends it.
  const char* text = R"({
    "taxId": "12345678000199",
    "company": {"name": "CONSTRUÇÕES ÁGUA LTDA", "equity": 150000.50},
    "alias": null,
    "address": {"street": "Rua São João", "number": "12", "zip": "69900000"},
    "phones": [{"area": "68", "number": "32231234"}, {"area": "68", "number": "999998888"}],
    "emails": [],
    "simples": {"optant": true},
    "founded": 1998
  })";
  auto v = DecodeJson(text);
  ASSERT_TRUE(v.ok()) << v.status().ToString();
  ASSERT_TRUE(v->is_map());
  const expr::Map& m = v->map();
  // Keys keep the order they were sent in, so the first entry is the text's first key.
  EXPECT_EQ(m.entries().front().first, "taxId");  // order as sent
  EXPECT_EQ(m.Get("company").map().Get("name").text(),
            "CONSTRUÇÕES ÁGUA LTDA"_cp);
  expr::Value equity = m.Get("company").map().Get("equity");
  EXPECT_DOUBLE_EQ(equity.number(), 150000.5);
  // "150000.50" keeps 2 decimals even though its value is 150000.5.
  EXPECT_EQ(equity.decimals(), 2);
  EXPECT_TRUE(m.Get("alias").is_nil());
  // Find tells a present null apart from an absent key, which Get cannot, since it returns nil for
  // both.
  EXPECT_TRUE(m.Find("alias") != nullptr);
  EXPECT_EQ(m.Get("address").map().Get("street").text(), "Rua São João"_cp);
  ASSERT_TRUE(m.Get("phones").is_array());
  ASSERT_EQ(m.Get("phones").array().size(), 2u);
  EXPECT_EQ(m.Get("phones").array()[1].map().Get("number").text(), "999998888");
  EXPECT_TRUE(m.Get("emails").is_array());
  EXPECT_EQ(m.Get("emails").array().size(), 0u);
  EXPECT_TRUE(m.Get("simples").map().Get("optant").logical());
  EXPECT_EQ(m.Get("founded").number(), 1998);
  EXPECT_EQ(m.Get("founded").decimals(), 0);
  EXPECT_TRUE(m.Get("missing").is_nil());
}

TEST(JsonTest, ScalarsEscapesAndNumbers) {
  struct Case {
    const char* json;
    expr::Value want;
  } cases[] = {
      {R"("a\"b\\c\u00e7\n")", expr::Value::Text("a\"b\\c\x87\n")},
      {"-12", expr::Value::Number(-12, 0)},
      {"0.125", expr::Value::Number(0.125, 3)},
      {"1.5e-3", expr::Value::Number(0.0015, 4)},
      {"true", expr::Value::Logical(true)},
      {"null", expr::Value()},
  };
  for (const auto& c : cases) {
    auto v = DecodeJson(c.json);
    ASSERT_TRUE(v.ok()) << c.json << " " << v.status().ToString();
    EXPECT_EQ(v->type(), c.want.type()) << c.json;
    if (c.want.is_text()) {
      EXPECT_EQ(v->text(), c.want.text());
    }
    if (c.want.is_number()) {
      EXPECT_DOUBLE_EQ(v->number(), c.want.number()) << c.json;
      EXPECT_EQ(v->decimals(), c.want.decimals()) << c.json;
    }
  }
}

TEST(JsonTest, CertificateWithBase64Pdf) {
  // NUL and high bytes cannot travel raw in JSON text, so the PDF goes base64 encoded and must
  // decode back byte for byte.
  std::string pdf = std::string("%PDF-1.4\n\x00\xff\xfe", 12);
  std::string text = "{\"certidao\": \"" + Base64Encode(pdf) + "\"}";
  auto v = DecodeJson(text);
  ASSERT_TRUE(v.ok());
  auto bytes = Base64Decode(v->map().Get("certidao").text());
  ASSERT_TRUE(bytes.ok());
  EXPECT_EQ(*bytes, pdf);
}

TEST(JsonTest, RejectsBadText) {
  // Each case must fail with InvalidArgument naming JSON: empty text, an unclosed object, a
  // trailing comma, a missing comma, trailing garbage, a cut-off literal, a raw control byte and
  // single quotes.
  for (const char* bad : {"", "{", "{\"a\":1,}", "[1 2]", "{} x", "tru",
                          "{\"a\":\"\x01\"}", "'single'"}) {
    auto v = DecodeJson(bad);
    ASSERT_FALSE(v.ok()) << bad;
    EXPECT_EQ(v.status().code(), StatusCode::kInvalidArgument);
    EXPECT_NE(v.status().message().find("JSON"), std::string::npos);
  }
  // 600 nested arrays exceed the 512-level limit.
  std::string deep(600, '[');
  deep += std::string(600, ']');
  auto v = DecodeJson(deep);
  ASSERT_FALSE(v.ok());
  EXPECT_NE(v.status().message().find("deeper"), std::string::npos);
}

}  // namespace
}  // namespace vendarim::net
