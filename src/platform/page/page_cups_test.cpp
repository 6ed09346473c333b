/*
 * Tests destination listing and job submission against one CUPS scheduler started for the whole
 * suite. The scheduler has four queues: Office as the default, Small with A5 media, Paused stopped
 * and Closed refusing jobs. Each job test writes a file, submits it and waits for the scheduler to
 * complete the job. It then compares the queue's device file and the job attributes the scheduler
 * reports with what was sent.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "page/cups_test_util.h"
#include "page/destinations.h"
#include "page/print_job.h"
#include "peers/peer.h"

namespace vendarim::page {
namespace {

class CupsTest : public ::testing::Test {
 protected:
  // The scheduler and its queues are set up once and shared by every test. The two job tests that
  // succeed use different queues, so neither device file holds the other test's job.
  static void SetUpTestSuite() {
    cups_ = new testing::CupsScheduler();
    ASSERT_TRUE(cups_->Start()) << cups_->error();
    ASSERT_TRUE(cups_->AddQueue("Office"));
    ASSERT_TRUE(cups_->AddQueue("Small", "A5"));
    ASSERT_TRUE(cups_->AddQueue("Paused"));
    ASSERT_TRUE(cups_->AddQueue("Closed"));
    ASSERT_TRUE(cups_->Pause("Paused"));
    ASSERT_TRUE(cups_->Reject("Closed"));
    ASSERT_TRUE(cups_->SetDefault("Office"));
  }
  // Deleting the scheduler object is left to its destructor; the pointer is reset so no later use
  // reaches a deleted object.
  static void TearDownTestSuite() {
    delete cups_;
    cups_ = nullptr;
  }
  static testing::CupsScheduler* cups_;
};
testing::CupsScheduler* CupsTest::cups_ = nullptr;

TEST_F(CupsTest, DestinationsWithDefaultPortStateAndMedia) {
  auto list = ListDestinations();
  ASSERT_TRUE(list.ok()) << list.status().ToString();
  std::map<std::string, Destination> by_name;
  for (const auto& d : *list) by_name[d.name] = d;
  // Exactly the four queues added in setup are expected, keyed by name.
  ASSERT_EQ(by_name.size(), 4u);
  EXPECT_TRUE(by_name["Office"].is_default);
  EXPECT_FALSE(by_name["Small"].is_default);
  // Office's device URI uses the file scheme, so its port is FILE:.
  EXPECT_EQ(by_name["Office"].port, "FILE:");
  EXPECT_TRUE(by_name["Paused"].paused);
  EXPECT_FALSE(by_name["Closed"].accepting);
  EXPECT_TRUE(by_name["Office"].accepting);
  ASSERT_TRUE(by_name["Small"].media_known);
  // 420 points is 420 / 72 * 2540 = 14816.7 hundredths of a millimetre, which rounds to 14817.
  EXPECT_EQ(by_name["Small"].area.width, 14817);  // 420 pt
  EXPECT_GT(by_name["Small"].area.top, 0);
  // Lower-case office still finds Office through the case-insensitive match, and an unknown name
  // gives NotFound.
  EXPECT_EQ(FindDestination("office")->name, "Office");
  EXPECT_EQ(FindDestination("Nowhere").status().code(), StatusCode::kNotFound);
}

TEST_F(CupsTest, RawJobArrivesByteForByteWithOptions) {
  testpeers::TempDir dir;
  // The length is given explicitly because the bytes include a NUL. Without it the string would
  // stop before its last two bytes.
  const std::string bytes = std::string("\x1b@HELLO\r\n\x0c\x00\xff", 12);
  testpeers::WriteFileBytes(dir / "raw.stm", bytes);
  JobOptions options;
  options.copies = 2;
  auto id =
      SubmitJob("Office", dir / "raw.stm", "RAW1", JobFormat::kRaw, options);
  ASSERT_TRUE(id.ok()) << id.status().ToString();
  std::map<std::string, std::string> attrs;
  ASSERT_TRUE(cups_->WaitCompleted(*id, &attrs));
  // The device file must hold the bytes once and unchanged even though two copies were asked for.
  // The copies count is checked in the job attributes instead.
  EXPECT_EQ(testpeers::ReadFileBytes(cups_->DeviceFile("Office")), bytes);
  EXPECT_EQ(attrs["copies"], "2");
  EXPECT_EQ(attrs["document-format-supplied"], "application/vnd.cups-raw");
  EXPECT_EQ(attrs["job-name"], "RAW1");
}

TEST_F(CupsTest, PdfJobCarriesCopiesMediaSidesQuality) {
  testpeers::TempDir dir;
  const std::string pdf =
      "%PDF-1.4\n% a stand-in body the pass-through keeps\n%%EOF\n";
  testpeers::WriteFileBytes(dir / "doc.pdf", pdf);
  JobOptions options;
  options.copies = 3;
  options.media = "iso_a5_148x210mm";
  options.sides = 2;
  // Sides 2 and quality 4 are expected to reach the scheduler as two-sided-long-edge and high.
  options.quality = 4;
  auto id =
      SubmitJob("Small", dir / "doc.pdf", "DOC", JobFormat::kPdf, options);
  ASSERT_TRUE(id.ok()) << id.status().ToString();
  std::map<std::string, std::string> attrs;
  ASSERT_TRUE(cups_->WaitCompleted(*id, &attrs));
  EXPECT_EQ(testpeers::ReadFileBytes(cups_->DeviceFile("Small")), pdf);
  EXPECT_EQ(attrs["copies"], "3");
  EXPECT_EQ(attrs["media"], "iso_a5_148x210mm");
  EXPECT_EQ(attrs["sides"], "two-sided-long-edge");
  EXPECT_EQ(attrs["print-quality"], "high");
  EXPECT_EQ(attrs["document-format-supplied"], "application/pdf");
}

TEST_F(CupsTest, MissingPausedAndRefusingQueuesFail) {
  testpeers::TempDir dir;
  testpeers::WriteFileBytes(dir / "x", "x");
  // A queue the scheduler does not list gives NotFound, while a stopped queue or one refusing jobs
  // gives Unavailable.
  EXPECT_EQ(
      SubmitJob("Nowhere", dir / "x", "x", JobFormat::kRaw, {}).status().code(),
      StatusCode::kNotFound);
  EXPECT_EQ(
      SubmitJob("Paused", dir / "x", "x", JobFormat::kRaw, {}).status().code(),
      StatusCode::kUnavailable);
  EXPECT_EQ(
      SubmitJob("Closed", dir / "x", "x", JobFormat::kRaw, {}).status().code(),
      StatusCode::kUnavailable);
}

}  // namespace
}  // namespace vendarim::page
