// The report texts byte for byte, the caption, the two dialogs and what each
// answer does to the process.
#include "report/error_report.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstddef>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "report/version_record.h"
#include "standin/platform.h"

namespace {

using Orlendi::ReportKind;

// One report: the parts given to the composer and the complete text they must give.
struct ComposeCase {
  ReportKind kind;
  const char* function;
  std::int32_t line;
  const char* errorText;
  const char* expected;
};

// A fatal report ends with a line feed after the error text. A non-fatal one goes on with two
// blank lines and the question, and has no line feed at its end.
TEST(ComposeErrorReport, LaysOutBothKindsWithLineFeedsOnly) {
  const ComposeCase cases[] = {
      {ReportKind::Fatal, "KelvarPlugin_Load", 2929, "alloc error",
       "Fatal error has occured in function KelvarPlugin_Load at line 2929\n\n\nError text: \n -> alloc "
       "error\n"},
      {ReportKind::Fatal, "KelvarPlugin_Load", 2919,
       "Installation error: Tavorin.exe handle couldn't be acquired",
       "Fatal error has occured in function KelvarPlugin_Load at line 2919\n\n\nError text: \n"
       " -> Installation error: Tavorin.exe handle couldn't be acquired\n"},
      {ReportKind::Fatal, "Orlendi::HandleOnPostDataLoad", 2813, "couldn't install, error code: 5",
       "Fatal error has occured in function Orlendi::HandleOnPostDataLoad at line 2813\n\n\nError text: \n"
       " -> couldn't install, error code: 5\n"},
      {ReportKind::NonFatal, "Orlendi::LoadStaticVariables", 931,
       "error when loading variables, error code: 3, 5",
       "An error has occured in function Orlendi::LoadStaticVariables at line 931\n\n\nError text: \n"
       " -> error when loading variables, error code: 3, 5\n\n\nWould you like to exit?"},
      // The line is signed and printed in decimal; an empty error text keeps the layout.
      {ReportKind::NonFatal, "f", -7, "",
       "An error has occured in function f at line -7\n\n\nError text: \n -> \n\n\nWould you like to exit?"},
  };
  for (const ComposeCase& row : cases) {
    EXPECT_EQ(Orlendi::ComposeErrorReport(row.kind, row.function, row.line, row.errorText), row.expected)
        << row.function << " line " << row.line;
    // The composition without the heap gives the same bytes and counts them.
    char fixed[Orlendi::FixedReportTextSize];
    const std::size_t length =
        Orlendi::ComposeErrorReportInto(fixed, row.kind, row.function, row.line, row.errorText);
    // Reading the buffer as a C string also checks the terminator. FixedReportTextSize has to hold
    // the longest row, or its text would be cut and the comparison fail.
    EXPECT_EQ(std::string(fixed), row.expected) << row.function << " line " << row.line;
    EXPECT_EQ(length, std::strlen(row.expected));
  }
}

// A report site carries the function, the line and the start of the error text, and the caller
// adds only the detail. Detail "8" therefore gives "error code: 8".
TEST(ComposeErrorReport, SiteTextIsTheErrorTextWithItsDetail) {
  EXPECT_EQ(Orlendi::ComposeErrorReport(ReportKind::Fatal, Orlendi::ReportSites::VehicleBoostSecondHook, "8"),
            "Fatal error has occured in function Orlendi::HandleOnPostDataLoad at line 2839\n\n\nError text: "
            "\n -> couldn't install, error code: 8\n");
  const std::string text =
      Orlendi::ComposeErrorReport(ReportKind::NonFatal, Orlendi::ReportSites::MissingGameObjects, "3, 5");
  EXPECT_EQ(text, Orlendi::ComposeErrorReport(ReportKind::NonFatal, "Orlendi::LoadStaticVariables", 931,
                                              "error when loading variables, error code: 3, 5"));
}

// A buffer of n bytes keeps at most n - 1 characters and the terminator: size 1 holds only the
// terminator, size 40 keeps 39 characters. A size equal to the text length still loses the last
// character.
TEST(ComposeErrorReportInto, KeepsWhatFitsLikeSnprintf) {
  const std::string whole =
      Orlendi::ComposeErrorReport(ReportKind::Fatal, "KelvarPlugin_Load", 2929, "alloc error");
  struct Row {
    std::size_t size;
    std::size_t kept;
  };
  const Row rows[] = {
      {1, 0}, {2, 1}, {40, 39}, {whole.size(), whole.size() - 1}, {whole.size() + 1, whole.size()}};
  for (const Row& row : rows) {
    std::vector<char> buffer(row.size + 1, '#');  // one guard byte past the span
    const std::size_t length =
        Orlendi::ComposeErrorReportInto(std::span<char>(buffer.data(), row.size), ReportKind::Fatal,
                                        "KelvarPlugin_Load", 2929, "alloc error");
    // The full length is returned even when the text was cut, so a caller can tell from a result
    // not below the buffer size that it did not fit.
    EXPECT_EQ(length, whole.size()) << row.size;
    EXPECT_EQ(std::string(buffer.data()), whole.substr(0, row.kept)) << row.size;
    EXPECT_EQ(buffer[row.size], '#') << row.size;
  }
  // No buffer at all: nothing written, the length still counted.
  EXPECT_EQ(Orlendi::ComposeErrorReportInto({}, ReportKind::Fatal, "KelvarPlugin_Load", 2929, "alloc error"),
            whole.size());
}

TEST(ReportCaption, IsTheDisplayNameAndVersionOfTheRecord) {
  const std::string caption = Orlendi::ReportCaption();
  EXPECT_EQ(caption, std::string(KelvarPlugin_Version.displayName) + " v6.2");
  EXPECT_EQ(caption, "Orlendi v6.2");
  // The name field of the record is padded with NULs to 256 bytes. Copying the whole field instead
  // of the text would leave NULs inside the caption.
  EXPECT_EQ(caption.find('\0'), std::string::npos);
  char fixed[Orlendi::FixedReportCaptionSize];
  EXPECT_EQ(Orlendi::ReportCaptionInto(fixed), caption.size());
  EXPECT_EQ(std::string(fixed), caption);
}

struct FormatCase {
  std::vector<std::uint8_t> codes;
  const char* expected;
};

// Codes are written as numbers without leading zeros, so 10 becomes "A" and not a line feed
// character. A zero still gives "0", and an empty list gives its own marker text.
TEST(FormatErrorCodes, WritesUpperCaseHexJoinedByCommas) {
  const FormatCase cases[] = {
      {{}, "!!!ERROR!!!"},
      {{3, 5}, "3, 5"},
      {{10}, "A"},
      {{0x1F}, "1F"},
      {{0}, "0"},
      {{0xFF}, "FF"},
      {{0x10}, "10"},
      {{3, 4, 5, 6, 7}, "3, 4, 5, 6, 7"},
      {{0xAB, 0x0A, 0}, "AB, A, 0"},
  };
  for (const FormatCase& row : cases) {
    EXPECT_EQ(Orlendi::FormatErrorCodes(row.codes), row.expected) << "expected " << row.expected;
  }
}

class ReportDialog : public testing::Test {
 protected:
  void SetUp() override { Standin::AttachPlatform(GetModuleHandleA(nullptr)); }
};

TEST_F(ReportDialog, FatalShowsOkBoxThenEndsTheProcessWithCodeZero) {
  const std::string text =
      Orlendi::ComposeErrorReport(ReportKind::Fatal, "KelvarPlugin_Load", 2929, "alloc error");
  Orlendi::ShowFatalReport(text);
  const auto boxes = Standin::MessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, text);
  EXPECT_EQ(boxes[0].caption, "Orlendi v6.2");
  EXPECT_EQ(boxes[0].style, 0x00010000u);  // MB_OK | MB_SETFOREGROUND, no icon
  const auto ends = Standin::Terminations();
  ASSERT_EQ(ends.size(), 1u);
  EXPECT_TRUE(ends[0].currentProcess);
  EXPECT_EQ(ends[0].exitCode, 0u);
}

// The callback counts the boxes at the moment of termination. With the two steps the other way
// round it would find 0.
TEST_F(ReportDialog, FatalEndsTheProcessOnlyAfterTheBoxIsClosed) {
  // The box is shown first: by the time the process ends, it has been answered.
  std::size_t boxesAtEnd = 0;
  Standin::OnTerminate([&](unsigned) { boxesAtEnd = Standin::MessageBoxes().size(); });
  Orlendi::ShowFatalReport("x");
  EXPECT_EQ(boxesAtEnd, 1u);
}

// What the box returns, and whether that must end the process.
struct AnswerCase {
  int answer;
  bool ends;
};

// MessageBox returns 0 when it fails, so that row shows that a question which could not be shown
// does not end the process.
TEST_F(ReportDialog, QuestionEndsTheProcessOnlyOnYes) {
  const AnswerCase cases[] = {{IDYES, true}, {IDNO, false}, {IDCANCEL, false}, {0, false}};
  const std::string text = Orlendi::ComposeErrorReport(ReportKind::NonFatal, "Orlendi::LoadStaticVariables",
                                                       931, "error when loading variables, error code: 3, 5");
  // Running totals, because the recorded lists grow through the whole loop: after the four rows
  // there are 4 boxes and still only 1 termination.
  std::size_t boxes = 0;
  std::size_t ends = 0;
  for (const AnswerCase& row : cases) {
    Standin::QueueMessageBoxAnswer(row.answer);
    Orlendi::AskExitOnReport(text);
    const auto shown = Standin::MessageBoxes();
    ASSERT_EQ(shown.size(), ++boxes);
    EXPECT_EQ(shown.back().text, text);
    EXPECT_EQ(shown.back().caption, "Orlendi v6.2");
    EXPECT_EQ(shown.back().style, 0x00010004u);  // MB_YESNO | MB_SETFOREGROUND, no icon
    if (row.ends) ++ends;
    const auto terminations = Standin::Terminations();
    // Checked for each row, so an end of the process after No, Cancel or 0 would raise the count
    // above the expected 1.
    ASSERT_EQ(terminations.size(), ends) << "answer " << row.answer;
    if (row.ends) {
      EXPECT_TRUE(terminations.back().currentProcess);
      EXPECT_EQ(terminations.back().exitCode, 0u);
    }
  }
}

// Covers both dialog functions in one run, which works because the recorded termination lets the
// second report follow the fatal one.
TEST_F(ReportDialog, EveryReportHasTheSameCaption) {
  Orlendi::ShowFatalReport("a");
  Orlendi::AskExitOnReport("b");
  const auto boxes = Standin::MessageBoxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].caption, boxes[1].caption);
  EXPECT_EQ(boxes[0].caption, Orlendi::ReportCaption());
}

}  // namespace
