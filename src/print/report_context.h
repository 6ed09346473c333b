#pragma once
// ReportContext: what one printed report holds for its run, and the owner
// of its output.
//
//  - Construction declares the report's own private LL (next row, 100 so
//    that the first line calls the page header), NPAG (page counter, 0) and
//    NMAXPROW (page length) in a frame of its own, so the letterhead and
//    the page headers, which act on these names, see the report's counters
//    and the shared counters come back when the report ends. It then opens
//    the output with RELATORIO(1, , , , 4).
//  - Say/SayData write at a row and column of the printer device
//    (print/device.h); SayData escapes data so it never acts as markup.
//  - Running totals are summed in whole cents, so money adds exactly.
//  - FitsAboveFooter is the page rule of every report that numbers its
//    pages: the lines about to be written must stay above the row of the
//    page's footer "Página n", or the page turns first. Otherwise the
//    footer, written at a row the text has passed, opens a page that holds
//    nothing but the footer, or stands below the sheet and the page keeps
//    no number. A footer that follows the last line directly has the
//    page's last printable row (the page length) as its row.
//  - A report may give its title for the name of the file a kept report
//    takes (print/report_files.h: SetDeclaredTitle), in force from
//    construction to destruction; without one the title is read from the
//    report's pages.
//  - Close() is the closing call (RELATORIO(0, landscape)). The output is
//    closed on every path: a context destroyed without Close() closes it
//    as Close() would when the report returned early, and discards the
//    capture (nothing printed, shown or saved) when an exception unwinds
//    it. The printer device is always back in the front end's hands.
//
// One context per running report; contexts nest like the routines that
// make them (RAII). Not thread-safe: the main thread alone calls it.

#include <exception>
#include <map>
#include <string>
#include <string_view>

#include "base/status.h"
#include "expr/names.h"

namespace vendarim::print {

// Whether `lines` rows written from `row` all stand above `footer_row`.
constexpr bool FitsAboveFooter(int row, int lines, int footer_row) {
  return row + lines <= footer_row;
}

class ReportContext {
 public:
  explicit ReportContext(bool landscape = false, std::string title = "");
  ~ReportContext();
  ReportContext(const ReportContext&) = delete;
  ReportContext& operator=(const ReportContext&) = delete;

  // NSAIDA of the opening call: 0 when the user cancelled (the report may
  // stop early then; the front end discards what it writes).
  int output() const { return output_; }
  bool cancelled() const { return output_ == 0; }

  int ll() const;
  void set_ll(int row);
  int npag() const;
  void set_npag(int page);
  int page_length() const;
  void set_page_length(int rows);
  // MAXPROW(landscape) through the routine registry; the result becomes the
  // page length. Keeps the page length when MAXPROW is not available.
  int MaxProw();

  // Text with markup at (row, col); at the row LL when no row is given.
  void SayAt(int row, int col, std::string_view markup);
  void Say(int col, std::string_view markup) { SayAt(ll(), col, markup); }
  // Data from a table or from outside, escaped.
  void SayDataAt(int row, int col, std::string_view data);
  void SayData(int col, std::string_view data) { SayDataAt(ll(), col, data); }
  // FitsAboveFooter from LL.
  bool Fits(int lines, int footer_row) const {
    return FitsAboveFooter(ll(), lines, footer_row);
  }
  // LL advances by `rows`.
  void Advance(int rows = 1) { set_ll(ll() + rows); }

  // Running totals by name.
  void Add(const std::string& total, double value);
  double Total(const std::string& total) const;
  void ResetTotal(const std::string& total) { cents_.erase(total); }

  // The closing call; a second Close does nothing.
  Status Close();

 private:
  void Discard();

  expr::Names::PrivateFrame frame_;
  bool landscape_;
  int output_ = 0;
  bool closed_ = false;
  int uncaught_ = 0;
  std::string outer_title_;
  std::map<std::string, long long> cents_;
};

}  // namespace vendarim::print
