/*
 * Checks the exact bytes PrinterDevice writes. A table of call sequences is run, each into a new
 * capture file, and the file is compared with the expected bytes. Separate tests check that kFresh
 * refuses an existing file, that CreateFresh lands on the only free name, and that a failed write
 * surfaces at Close.
 */
#include "print/device.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "peers/peer.h"

namespace vendarim::print {
namespace {

using testpeers::ReadFileBytes;
using testpeers::TempDir;

// One case: a name that becomes the test's suffix, the calls to make and the file's expected
// contents.
struct DeviceCase {
  const char* name;
  std::function<void(PrinterDevice&)> ops;
  std::string bytes;
};

class DeviceBytesTest : public ::testing::TestWithParam<DeviceCase> {};

TEST_P(DeviceBytesTest, OperationsGiveExactlyTheseBytes) {
  TempDir dir;
  PrinterDevice device;
  ASSERT_TRUE(
      device.Open(dir / "TEL1.STM", PrinterDevice::OpenMode::kFresh).ok());
  GetParam().ops(device);
  // Close must succeed before the file is read, because the bytes stay buffered until Close
  // flushes them.
  ASSERT_TRUE(device.Close().ok());
  EXPECT_EQ(ReadFileBytes(dir / "TEL1.STM"), GetParam().bytes);
}

using D = PrinterDevice;
INSTANTIATE_TEST_SUITE_P(
    Cases, DeviceBytesTest,
    ::testing::Values(DeviceCase{"TextAtTheOrigin",
                                 [](D& d) { d.Say(0, 0, "ABC"); }, "ABC"},
                      DeviceCase{"BlanksUpToTheColumn",
                                 [](D& d) { d.Say(0, 5, "X"); }, "     X"},
                      DeviceCase{"LaterRowOneCrLfPerRow",
                                 [](D& d) {
                                   // From row 0 to row 2 gives two CR LF pairs, then three blanks
                                   // reach column 3.
                                   d.Say(0, 0, "AB");
                                   d.Say(2, 3, "X");
                                 },
                                 "AB\r\n\r\n   X"},
                      DeviceCase{"SameRowFurtherRightOnlyBlanks",
                                 [](D& d) {
                                   d.Say(0, 3, "A");
                                   d.Say(0, 6, "B");
                                 },
                                 "   A  B"},
                      DeviceCase{"SameRowFurtherLeftBareCarriageReturn",
                                 [](D& d) {
                                   // The markup takes 11 columns, so column 8 lies to the left: a
                                   // bare CR, then eight blanks.
                                   d.Say(0, 0, "[B]ABCD[\\B]");
                                   d.Say(0, 8, "WORD");
                                 },
                                 "[B]ABCD[\\B]\r        WORD"},
                      DeviceCase{"EarlierRowFormFeedThenRowsDown",
                                 [](D& d) {
                                   // Three CR LF pairs reach row 3; going back to row 1 writes FF
                                   // CR and one CR LF, then two blanks.
                                   d.Say(3, 0, "FOOTER");
                                   d.Say(1, 2, "HEAD");
                                 },
                                 "\r\n\r\n\r\nFOOTER\f\r\r\n  HEAD"},
                      DeviceCase{"EarlierRowZeroNoLineEnd",
                                 [](D& d) {
                                   // Going back to row 0 needs only FF CR, with no CR LF after it.
                                   d.Say(1, 0, "A");
                                   d.Say(0, 0, "[*BMP('LOGO.BMP')]");
                                 },
                                 "\r\nA\f\r[*BMP('LOGO.BMP')]"},
                      DeviceCase{"EjectFormFeedCarriageReturnCountersZero",
                                 [](D& d) {
                                   d.Say(2, 4, "A");
                                   // Eject zeroes both counters, so row 1, column 1 costs one CR
                                   // LF and one blank.
                                   d.Eject();
                                   d.Say(1, 1, "B");
                                 },
                                 "\r\n\r\n    A\f\r\r\n B"},
                      DeviceCase{"SetPrcMovesCountersWithoutOutput",
                                 [](D& d) {
                                   d.Say(2, 4, "X");
                                   // SetPrc zeroes the counters without writing, so row 1 gets a
                                   // single CR LF even though the paper is on row 2.
                                   d.SetPrc(0, 0);
                                   d.Say(1, 0, "Y");
                                 },
                                 "\r\n\r\n    X\r\nY"},
                      DeviceCase{"MarkupCountsItsColumns",
                                 [](D& d) {
                                   d.Say(0, 0, "[20CPI]P");
                                   // "[20CPI]P" counts 8 columns, so two blanks reach column 10.
                                   d.Say(0, 10, "Q");
                                 },
                                 "[20CPI]P  Q"},
                      DeviceCase{"DataIsEscapedOneForOne",
                                 [](D& d) {
                                   // Eight data bytes give eight output bytes and leave the column
                                   // at 8, one blank short of 9.
                                   d.SayData(0, 0, "a[B]b\\c\f");
                                   d.Say(0, 9, "[B]Z");
                                 },
                                 "a\x1c"
                                 "B]b\x1f"
                                 "c  [B]Z"},
                      DeviceCase{"RawBytesLeaveTheCounters",
                                 [](D& d) {
                                   // WriteRaw leaves the column at 0, so one blank still comes
                                   // before A.
                                   d.WriteRaw("\x1b@");
                                   d.Say(0, 1, "A");
                                 },
                                 "\x1b@ A"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PrinterDeviceTest, FreshOpenRefusesAnExistingFile) {
  TempDir dir;
  // A file already at that name must come through a kFresh Open untouched.
  testpeers::WriteFileBytes(dir / "TEL7.STM", "other workstation");
  PrinterDevice device;
  Status st = device.Open(dir / "TEL7.STM", PrinterDevice::OpenMode::kFresh);
  EXPECT_EQ(st.code(), StatusCode::kAlreadyExists);
  // Writes after a failed Open are dropped, and Close reports Ok because nothing is open.
  device.Say(0, 0, "mine");
  EXPECT_TRUE(device.Close().ok());
  EXPECT_EQ(ReadFileBytes(dir / "TEL7.STM"), "other workstation");
}

TEST(PrinterDeviceTest, CreateFreshNeverTakesANameInUse) {
  // Nine of ten names are taken by another workstation: every draw must
  // end on the free one, and the others keep their bytes.
  TempDir dir;
  // Names 1 to 10 exist except 4, so 4 is the only free draw; missing it in all 200 draws has a
  // chance of 0.9 to the 200th power, below one in a billion.
  for (int n = 1; n <= 10; ++n) {
    if (n != 4)
      testpeers::WriteFileBytes(dir / ("TEL" + std::to_string(n) + ".STM"),
                                "x");
  }
  for (int round = 0; round < 5; ++round) {
    PrinterDevice device;
    auto path = device.CreateFresh(dir.path() + "/", "TEL", ".STM", 10);
    ASSERT_TRUE(path.ok()) << path.status().ToString();
    EXPECT_EQ(*path, dir / "TEL4.STM");
    device.Say(0, 0, "mine");
    ASSERT_TRUE(device.Close().ok());
    EXPECT_EQ(ReadFileBytes(*path), "mine");
    // Removing the file frees the name again for the next round.
    ASSERT_EQ(::unlink(path->c_str()), 0);
  }
  for (int n = 1; n <= 10; ++n) {
    if (n != 4) {
      EXPECT_EQ(ReadFileBytes(dir / ("TEL" + std::to_string(n) + ".STM")), "x");
    }
  }
}

TEST(PrinterDeviceTest, AFailedWriteIsReportedAtClose) {
  PrinterDevice device;
  // /dev/full accepts the open but fails every write with ENOSPC; the 100 bytes wait in the buffer
  // until Close flushes them, so the error appears only there.
  ASSERT_TRUE(device.Open("/dev/full", PrinterDevice::OpenMode::kDevice).ok());
  device.Say(0, 0, std::string(100, 'x'));
  EXPECT_EQ(device.Close().code(), StatusCode::kIoError);
}

}  // namespace
}  // namespace vendarim::print
