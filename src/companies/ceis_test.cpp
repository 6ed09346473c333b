// CEIS against a replies server on 127.0.0.1: F6 from inside a form, the
// exact request, the certificate file replaced only by a real PDF, the
// launcher run with the file name.

#include "companies/ceis.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <cstdio>
#include <unistd.h>

#include "base/cp850.h"
#include "companies/web_test_util.h"
#include "expr/interpreter.h"
#include "net/base64.h"
#include "os/files.h"
#include "peers/child.h"
#include "term/key_script_check.h"
#include "term/keys.h"
#include "tui/read.h"
#include "ui/window_kit.h"

namespace vendarim::companies {
namespace {

using namespace vendarim::literals;
using expr::Value;

constexpr char kCnpj[] = "11222333000181";
constexpr char kTarget[] =
    "/api/rest/publico/certidoes/11222333000181?seEmitirPDF=true";
constexpr char kFile[] = "CEIS11222333000181.PDF";

class CeisTest : public testing::WebFixture {
 protected:
  void SetUp() override {
    WebFixture::SetUp();
    ASSERT_EQ(getcwd(cwd_, sizeof cwd_), cwd_);
    ASSERT_EQ(chdir(temp_.path().c_str()), 0);
    // The launcher of the test writes down what it was asked to open.
    testpeers::WriteFileBytes(
        temp_ / "launcher.sh",
        "#!/bin/sh\necho \"$@\" >> '" + temp_ / "launched.txt" + "'\n");
    chmod((temp_ / "launcher.sh").c_str(), 0755);
    SetCertificateLauncher(temp_ / "launcher.sh");
    RegisterCeis(expr::Interpreter::Get().registry());
    term::TheKeyboard().SetKey(term::kKeyF6, [](int) {
      (void)expr::Interpreter::Get().registry().Call("CEIS", {});
    });
  }
  void TearDown() override {
    term::TheKeyboard().SetKey(term::kKeyF6, nullptr);
    SetCertificateLauncher("");
    ASSERT_EQ(chdir(cwd_), 0);
    WebFixture::TearDown();
  }
  // Runs CEIS straight away with the keys.
  void Run(std::string_view typed, std::vector<int> after = {term::kKeyEnter}) {
    Keys(typed);
    Keys(after);
    Ceis();
    term::testing::ExpectEveryKeyRead();
  }
  std::string Certificate() const {
    return testpeers::ReadFileBytes(temp_ / kFile);
  }
  std::string Launched() const {
    return testpeers::ReadFileBytes(temp_ / "launched.txt");
  }
  std::vector<std::string> Files() const {
    std::vector<std::string> out;
    std::string listing;
    testpeers::RunProgram({"ls", "-A", temp_.path()}, &listing);
    size_t b = 0;
    for (size_t e; (e = listing.find('\n', b)) != std::string::npos; b = e + 1)
      out.push_back(listing.substr(b, e - b));
    return out;
  }
  static std::string Pdf(const std::string &tag) {
    return "%PDF-1.4\n% certidao " + tag + "\n%%EOF\n";
  }
  static std::string PdfReply(const std::string &pdf) {
    return R"({"status": 200, "body": "{\"seCertidaoValida\": true, \"certidaoPDF\": \")" +
           net::Base64Encode(pdf) + R"(\", \"codigoControle\": \"ABC\"}"})";
  }

  char cwd_[4096];
};

TEST_F(CeisTest, F6InsideAFormFetchesTheCertificateAndTheFormComesBack) {
  Replies({{kTarget, PdfReply(Pdf("nova"))}});
  Value a = Value::Text("ABC       ");
  Value b = Value::Text("DEF       ");
  term::TheScreen().SetColor("W/B,N/W");
  term::TheScreen().Say(5, 1, "PRIMEIRO:");
  tui::AddGet(tui::Get(5, 11, tui::BindValue(&a), "A"));
  tui::AddGet(tui::Get(6, 11, tui::BindValue(&b), "B"));
  Keys("X");
  Keys({term::kKeyF12, term::kKeyF6});
  // Inside CEIS F6 is a plain key: it neither re-enters nor disturbs.
  Keys("1122");
  Keys({term::kKeyF6});
  Keys("2333000181");
  Keys({term::kKeyEnter, term::kKeyF12, term::kKeyEnter, term::kKeyEnter});
  tui::Read();

  EXPECT_EQ(a.text(), "XBC       ");
  EXPECT_EQ(b.text(), "DEF       ");
  ASSERT_EQ(snapshots_.size(), 2u);
  // Every row but the message bar as it was, colours included.
  for (int r = 0; r < snapshots_[0].screen_rows - 1; ++r) {
    EXPECT_EQ(snapshots_[1].rows[r], snapshots_[0].rows[r]) << "row " << r;
    for (int c = 0; c < snapshots_[0].screen_cols; ++c)
      ASSERT_EQ(snapshots_[1].Colour(r, c), snapshots_[0].Colour(r, c))
          << r << "," << c;
  }
  EXPECT_EQ(Certificate(), Pdf("nova"));
  EXPECT_EQ(Launched(), std::string(kFile) + "\n");
  auto requests = Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].line, std::string("GET ") + kTarget + " HTTP/1.1");
  EXPECT_EQ(requests[0].Header("Content-Type"),
            "application/json; charset=utf-8");
  EXPECT_EQ(MessageBar(), "Pesquisando o CNPJ 11.222.333/0001-81... Aguarde!");
}

// Without a launcher chosen by the caller the certificate goes to the
// program "vendarim" beside the running one; the colour and the cursor
// of the interrupted screen are as they were before F6.
TEST_F(CeisTest, TheLauncherBesideTheProgramOpensTheCertificate) {
  char self[4096];
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  ASSERT_GT(n, 0);
  std::string program(self, static_cast<size_t>(n));
  const std::string beside = program.substr(0, program.rfind('/') + 1) + "vendarim";
  ASSERT_NE(access(beside.c_str(), F_OK), 0) << beside << " already exists";
  testpeers::WriteFileBytes(
      beside, "#!/bin/sh\necho \"$@\" >> '" + temp_ / "launched.txt" + "'\n");
  chmod(beside.c_str(), 0755);
  struct Remove {
    std::string path;
    ~Remove() { std::remove(path.c_str()); }
  } remove_beside{beside};
  SetCertificateLauncher("");
  Replies({{kTarget, PdfReply(Pdf("nova"))}});
  term::TheScreen().SetColor("GR+/B,W/R");
  term::TheScreen().SetPos(7, 9);
  const std::string colour = term::TheScreen().GetColor();
  Run(kCnpj);
  EXPECT_EQ(Certificate(), Pdf("nova"));
  EXPECT_EQ(Launched(), std::string(kFile) + "\n");
  // The interrupted screen's colour and cursor as they were.
  EXPECT_EQ(term::TheScreen().GetColor(), colour);
  EXPECT_EQ(term::TheScreen().Row(), 7);
  EXPECT_EQ(term::TheScreen().Col(), 9);
}

// A clerk's station that may not write the program folder (the current
// folder; a child that cannot pass over permissions, root dropping to
// nobody) keeps the certificate in its temporary folder and gives the
// launcher its whole path.
TEST_F(CeisTest, AReadOnlyProgramFolderKeepsTheCertificateInTheTemporaryFolder) {
  Replies({{kTarget, PdfReply(Pdf("nova"))}});
  const std::string program = temp_ / "programa", station = temp_ / "tmp";
  ASSERT_EQ(chmod(temp_.path().c_str(), 0777), 0);  // launched.txt
  ASSERT_EQ(mkdir(program.c_str(), 0555), 0);
  ASSERT_EQ(mkdir(station.c_str(), 0777), 0);
  ASSERT_EQ(chmod(station.c_str(), 0777), 0);
  const int rc = testpeers::RunUnprivileged([&] {
    if (chdir(program.c_str()) != 0) return 90;
    expr::Interpreter::Get().names().SetPublic("XTEMP", Value::Text(station + "/"));
    Run(kCnpj);
    return 0;
  });
  chmod(program.c_str(), 0755);
  ASSERT_EQ(rc, 0);
  EXPECT_EQ(testpeers::ReadFileBytes(station + "/" + kFile), Pdf("nova"));
  EXPECT_FALSE(os::FileExists(program + "/" + kFile));
  EXPECT_EQ(Launched(), station + "/" + kFile + "\n");
}

TEST_F(CeisTest, TheWindowAsksForTheCnpj) {
  on_snapshot_ = [] {};
  Run("112", {term::kKeyF12, term::kKeyEsc});
  ASSERT_EQ(snapshots_.size(), 1u);
  const auto &s = snapshots_[0];
  EXPECT_EQ(s.Text(19, 20, 1), ui::WindowFrame().substr(0, 1));
  EXPECT_EQ(s.Text(21, 50, 1), ui::WindowFrame().substr(4, 1));
  EXPECT_NE(s.rows[19].find(" CONSULTA CONSOLIDADA PJ "), std::string::npos);
  EXPECT_EQ(s.Text(20, 26, 18), "11.2  .   /    -  ");
  EXPECT_EQ(s.Colour(20, 21), "GR+/R");
  EXPECT_NE(
      s.rows[s.screen_rows - 1].find(
          "Informe o CNPJ para fazer a pesquisa consolidada de Pessoa Jurídica do TCU"_cp),
      std::string::npos);
}

TEST_F(CeisTest, OnlyARealPdfReplacesTheOldCertificate) {
  struct Case {
    const char *name;
    std::string reply;
    const char *message;  // UTF-8
  };
  const Case cases[] = {
      {"error reply",
       R"({"status": 404, "body": "{\"mensagem\": \"CNPJ inexistente\"}"})",
       "Sem certidão: a resposta não traz a certidão (HTTP 404)."},
      {"proxy error page",
       R"({"status": 502, "body": "<html>Bad Gateway</html>"})",
       "Sem certidão: a resposta não traz a certidão (HTTP 502)."},
      {"certificate that is not a PDF",
       R"({"status": 200, "body": "{\"certidaoPDF\": \")" +
           net::Base64Encode("<html>") + R"(\"}"})",
       "Sem certidão: a certidão recebida não é um PDF."},
      {"bad Base64", R"({"status": 200, "body": "{\"certidaoPDF\": \"%%%\"}"})",
       "Sem certidão: a certidão recebida não é um PDF."},
      {"gzip bomb", R"({"stream": "gzip_zeros", "size": 67108864})",
       "Sem certidão: resposta do webservice grande demais (mais de 8 "
       "MB)."},
      {"slow reply", R"({"status": 200, "body": "{}", "delay": 4})",
       "Sem certidão: webservice não respondeu a tempo (tempo "
       "esgotado)."},
      // Said as the company look-up says it, not as a missing connection.
      {"redirect loop",
       std::string(R"({"status": 302, "location": ")") + kTarget + R"("})",
       "Sem certidão: webservice redirecionou em círculo "
       "(redirecionamentos demais)."},
  };
  SetTimeout(1);
  testpeers::WriteFileBytes(temp_ / kFile, Pdf("antiga"));
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Replies({{kTarget, c.reply}});
    Run(kCnpj);
    EXPECT_EQ(MessageBar(), base::Utf8ToCp850(c.message));
    EXPECT_EQ(Certificate(), Pdf("antiga"));
    EXPECT_EQ(Launched(), "");
  }
  // Esc fetches nothing.
  size_t asked = Requests().size();
  Run("1122", {term::kKeyEsc});
  EXPECT_EQ(Requests().size(), asked);
  EXPECT_EQ(Certificate(), Pdf("antiga"));

  // Asking twice replaces the file each time; nothing is left beside it.
  SetTimeout(20);
  Replies({{kTarget, PdfReply(Pdf("primeira"))}});
  Run(kCnpj);
  EXPECT_EQ(Certificate(), Pdf("primeira"));
  Replies({{kTarget, PdfReply(Pdf("segunda"))}});
  Run(kCnpj);
  EXPECT_EQ(Certificate(), Pdf("segunda"));
  EXPECT_EQ(Launched(), std::string(kFile) + "\n" + kFile + "\n");
  for (const std::string &f : Files()) {
    EXPECT_EQ(f.find(".new-"), std::string::npos) << f;
  }

  // Server gone: no connection, the file stays.
  server_->Stop();
  Run(kCnpj);
  EXPECT_EQ(MessageBar(), "Sem certidão: sem conexão com o webservice."_cp);
  EXPECT_EQ(Certificate(), Pdf("segunda"));
}

TEST_F(CeisTest, WrongCheckDigitsAreRefused) {
  Replies({{kTarget, PdfReply(Pdf("x"))}});
  // The alert of CGC takes the Enter after the digits; Esc leaves.
  Run("11222333000182", {term::kKeyEnter, term::kKeyEnter, term::kKeyEsc});
  EXPECT_TRUE(Requests().empty());
  EXPECT_EQ(Certificate(), "");
}

}  // namespace
}  // namespace vendarim::companies
